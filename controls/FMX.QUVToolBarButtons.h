#pragma once
// The elements a toolbar carries: the element base (state, style adaptation, the two notices
// to the bar), the button with a marked-up caption, small and large pictures and a drop-down
// popup, the full button with its drop-down arrow, and the separator.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Controls.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Popup.h"

class TQUVFMXBitmap;
class TQUVFMXBitmapContainer;
class TQUVFMXHTMLText;

enum TQUVFMXToolBarElementState : uint8_t { esNormal, esLarge };
enum TQUVFMXToolBarButtonDropDownKind : uint8_t { ddkNormal, ddkDropDown, ddkDropDownButton };
enum TQUVFMXToolBarButtonDropDownPosition : uint8_t { ddpRight, ddpBottom };

// The integer part of a float size, kept a float (no cast that could overflow).
inline float QUVIntPart(float AValue) { return std::trunc(AValue); }

// Runs AApply on each style-changed message meant for AControl's scene (not one that names
// another scene, nor one that names a style book the scene does not use), while it lives.
class TQUVFMXToolBarStyleWatch {
 public:
  TQUVFMXToolBarStyleWatch(fmx::TControl& AControl, std::function<void()> AApply);
  ~TQUVFMXToolBarStyleWatch();
  TQUVFMXToolBarStyleWatch(const TQUVFMXToolBarStyleWatch&) = delete;
  TQUVFMXToolBarStyleWatch& operator=(const TQUVFMXToolBarStyleWatch&) = delete;

 private:
  int FId;
};

class TQUVFMXCustomToolBarElement : public fmx::TControl, public IQUVFMXAdaptToStyle {
  QUV_CLASS(TQUVFMXCustomToolBarElement, fmx::TControl)
 public:
  explicit TQUVFMXCustomToolBarElement(rtl::TComponent* AOwner);

  // From another element: the state, without rescaling.
  void Assign(rtl::TPersistent* Source) override;
  bool GetAdaptToStyle() const override { return FAdaptToStyle; }
  void SetAdaptToStyle(bool Value) override;
  bool AdaptToStyle() const { return FAdaptToStyle; }
  // Whether a toolbar's Assign copies the element.
  bool CanCopy() const { return FCanCopy; }
  void SetCanCopy(bool AValue) { FCanCopy = AValue; }
  TQUVFMXToolBarElementState State() const { return FState; }
  void SetState(TQUVFMXToolBarElementState Value);
  void SetVisible(bool AValue) override;

  // Set by the toolbar: a change of size, matrix or visibility, and a request to hide or show
  // the element.
  fmx::TNotifyEvent OnUpdateToolBar, OnUpdateToolBarControl;
  // Clears both notices: the element no longer belongs to a bar.
  void DetachFromToolBar() {
    OnUpdateToolBar = nullptr;
    OnUpdateToolBarControl = nullptr;
  }

 protected:
  virtual void ApplyBackgroundFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) { (void)AStroke; }
  virtual void ApplySelectionFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyTextColor(fmx::TAlphaColor AColor) { (void)AColor; }
  virtual void ApplyFMXStyle();
  virtual void ApplyDefaultStyle() {}
  virtual void UpdateState() {}
  virtual void UpdateToolBar();
  virtual void UpdateToolBarControl();
  void Loaded() override;
  void DoMatrixChanged() override;
  void Resize() override;

  // The factor of the last state change: 1.25 to esLarge, 0.8 back.
  float StateFactor() const { return FState == esLarge ? 1.25f : 0.8f; }
  // A size after a state change: the integer part of AValue x factor; back in esNormal the
  // size it had there when nothing changed it meanwhile.
  struct TStateSize {
    float Normal = 0, Large = 0;
    bool Known = false;
    float Scaled(float AValue, TQUVFMXToolBarElementState AState, float AFactor, bool ACut);
  };

 private:
  TQUVFMXToolBarStyleWatch FStyleWatch{*this, [this] { ApplyFMXStyle(); }};
  bool FAdaptedToStyle = false;
  bool FCanCopy = true;
  TQUVFMXToolBarElementState FState = esNormal;
  bool FAdaptToStyle = false;
};

class TQUVFMXDefaultToolBarButton;

class TQUVFMXToolBarButtonAppearance : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXToolBarButtonAppearance, rtl::TPersistent)
 public:
  explicit TQUVFMXToolBarButtonAppearance(TQUVFMXDefaultToolBarButton* AOwner);
  // From another button appearance: the nine brushes, radii, corners, corner type, the show
  // flags and Transparent.
  void Assign(rtl::TPersistent* Source) override;

  fmx::TBrush& NormalFill() { return FNormalFill; }
  fmx::TBrush& HoverFill() { return FHoverFill; }
  fmx::TBrush& DownFill() { return FDownFill; }
  fmx::TBrush& DisabledFill() { return FDisabledFill; }
  fmx::TStrokeBrush& NormalStroke() { return FNormalStroke; }
  fmx::TStrokeBrush& HoverStroke() { return FHoverStroke; }
  fmx::TStrokeBrush& DownStroke() { return FDownStroke; }
  fmx::TStrokeBrush& DisabledStroke() { return FDisabledStroke; }
  fmx::TStrokeBrush& InnerStroke() { return FInnerStroke; }
  void SetNormalFill(const fmx::TBrush& AValue) { FNormalFill = AValue; }
  void SetHoverFill(const fmx::TBrush& AValue) { FHoverFill = AValue; }
  void SetDownFill(const fmx::TBrush& AValue) { FDownFill = AValue; }
  void SetDisabledFill(const fmx::TBrush& AValue) { FDisabledFill = AValue; }
  void SetNormalStroke(const fmx::TStrokeBrush& AValue) { FNormalStroke = AValue; }
  void SetHoverStroke(const fmx::TStrokeBrush& AValue) { FHoverStroke = AValue; }
  void SetDownStroke(const fmx::TStrokeBrush& AValue) { FDownStroke = AValue; }
  void SetDisabledStroke(const fmx::TStrokeBrush& AValue) { FDisabledStroke = AValue; }
  void SetInnerStroke(const fmx::TStrokeBrush& AValue) { FInnerStroke = AValue; }

  fmx::TCornerType CornerType() const { return FCornerType; }
  virtual void SetCornerType(fmx::TCornerType AValue);
  fmx::TCorners Corners() const { return FCorners; }
  virtual void SetCorners(fmx::TCorners AValue);
  float XRadius() const { return FXRadius; }
  virtual void SetXRadius(float AValue);
  float YRadius() const { return FYRadius; }
  virtual void SetYRadius(float AValue);
  bool IsXRadiusStored() const { return FXRadius != 3; }
  bool IsYRadiusStored() const { return FYRadius != 3; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue);
  bool ShowFill() const { return FShowFill; }
  void SetShowFill(bool AValue);
  bool ShowStroke() const { return FShowStroke; }
  void SetShowStroke(bool AValue);
  bool ShowInnerStroke() const { return FShowInnerStroke; }
  void SetShowInnerStroke(bool AValue);

  // The normal, hover and down gradients of a new appearance.
  static fmx::TGradient NormalGradient();
  static fmx::TGradient HoverGradient();
  static fmx::TGradient DownGradient();

 private:
  void SetFlag(bool& AField, bool AValue);
  void Changed();
  TQUVFMXDefaultToolBarButton* FOwner;
  fmx::TStrokeBrush FHoverStroke, FDownStroke;
  fmx::TBrush FDownFill, FNormalFill;
  fmx::TStrokeBrush FNormalStroke;
  fmx::TBrush FDisabledFill;
  fmx::TStrokeBrush FDisabledStroke;
  fmx::TBrush FHoverFill;
  fmx::TCornerType FCornerType = fmx::TCornerType::Round;
  fmx::TCorners FCorners = fmx::AllCorners;
  float FXRadius = 3, FYRadius = 3;
  bool FTransparent = false, FShowInnerStroke = true;
  fmx::TStrokeBrush FInnerStroke;
  bool FShowFill = true, FShowStroke = true;
};

class TQUVFMXDefaultToolBarButton : public TQUVFMXCustomToolBarElement {
  QUV_CLASS(TQUVFMXDefaultToolBarButton, TQUVFMXCustomToolBarElement)
 public:
  explicit TQUVFMXDefaultToolBarButton(rtl::TComponent* AOwner);
  ~TQUVFMXDefaultToolBarButton() override;

  // From another such button: state, appearance, container, pictures and names, caption,
  // drop-down size.
  void Assign(rtl::TPersistent* Source) override;
  void SetName(const std::string& AName) override;

  TQUVFMXToolBarButtonAppearance& Appearance() { return FAppearance; }
  void SetAppearance(TQUVFMXToolBarButtonAppearance* AValue) { FAppearance.Assign(AValue); }
  fmx::TFont& Font();
  fmx::TAlphaColor FontColor() const;
  void SetFontColor(fmx::TAlphaColor AValue);
  const std::string& Text() const;
  // Also shows the caption exactly when it is not empty.
  void SetText(const std::string& AValue);
  bool TextVisible() const;
  void SetTextVisible(bool AValue);
  fmx::TBitmap& Bitmap();
  void SetBitmap(const fmx::TBitmap& AValue);
  fmx::TBitmap& BitmapLarge();
  void SetBitmapLarge(const fmx::TBitmap& AValue);
  bool BitmapVisible() const;
  void SetBitmapVisible(bool AValue);
  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  const std::string& BitmapName() const;
  void SetBitmapName(const std::string& AValue);
  const std::string& BitmapNameLarge() const;
  void SetBitmapNameLarge(const std::string& AValue);
  float DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(float AValue);
  float DropDownHeight() const { return FDropDownHeight; }
  void SetDropDownHeight(float AValue);
  fmx::TControl* DropDownControl() const { return FDropDownControl; }
  // At run time the control moves into the popup and fills it; in the designer the drop-down
  // takes its size.
  void SetDropDownControl(fmx::TControl* AValue);
  fmx::TPlacement PopupPlacement() const { return FPopupPlacement; }
  void SetPopupPlacement(fmx::TPlacement AValue) { FPopupPlacement = AValue; }
  bool CloseOnSelection() const { return FCloseOnSelection; }
  void SetCloseOnSelection(bool AValue) { FCloseOnSelection = AValue; }
  // Drawn pressed without the mouse.
  bool DownState() const { return FDownState; }
  void SetDownState(bool AValue);
  bool IsDown() const { return FDown; }
  bool IsHover() const { return FHover; }

  // The image of the current state, the caption and the popup.
  TQUVFMXBitmap* GetBitmapControl() const;
  TQUVFMXHTMLText* GetTextControl() const { return FHtmlText; }
  fmx::TPopup* GetPopupControl() const { return FPopup; }
  // Opens the popup below the button (nothing when open or outside a form).
  virtual void DropDown();
  virtual void CloseDropDown();

  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void DoMouseLeave() override;

  fmx::TNotifyEvent OnBeforeDropDown, OnDropDown, OnCloseDropDown;

 protected:
  virtual bool CanChangeText() const { return true; }
  virtual void AppearanceChanged() {}
  void Loaded() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  void Paint() override;
  void ApplyBackgroundFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) override;
  void ApplySelectionFill(const fmx::TBrush& AFill) override;
  void ApplyTextColor(fmx::TAlphaColor AColor) override;
  void ApplyDefaultStyle() override;
  void UpdateState() override;
  // The drop-down frames the popup in light grey.
  void SetPopupBorder(bool AValue) { FPopupBorder = AValue; }
  bool IsComponentLoading() const { return ComponentState().Contains(rtl::csLoading); }

 private:
  friend class TQUVFMXToolBarButtonAppearance;
  friend class TQUVFMXCustomToolBar;  // clones without name captions
  void BitmapChanged();
  bool ValidBitmap() const;
  void PopupPaint(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect);

  fmx::TPopup* FPopup;
  fmx::TPlacement FPopupPlacement = fmx::TPlacement::Bottom;
  TQUVFMXBitmap* FBmp;
  TQUVFMXBitmap* FBmpLarge;
  TQUVFMXHTMLText* FHtmlText;
  float FDropDownHeight = 135, FDropDownWidth = 135, FSaveOpacity = 1;
  bool FDown = false, FHover = false, FPrevHover = false;
  TQUVFMXToolBarButtonAppearance FAppearance{this};
  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;
  bool FApplyName = true;
  fmx::TControl* FDropDownControl = nullptr;
  bool FCloseOnSelection = true, FPopupBorder = false, FDownState = false;
  TStateSize FWidthSize, FHeightSize, FFontSize, FDropDownWidthSize, FDropDownHeightSize;
};

// The drop-down arrow of a full button.
class TQUVFMXToolBarDropDownButton : public TQUVFMXDefaultToolBarButton {
  QUV_CLASS(TQUVFMXToolBarDropDownButton, TQUVFMXDefaultToolBarButton)
 public:
  using TQUVFMXDefaultToolBarButton::TQUVFMXDefaultToolBarButton;
};

class TQUVFMXCustomToolBarButton : public TQUVFMXDefaultToolBarButton {
  QUV_CLASS(TQUVFMXCustomToolBarButton, TQUVFMXDefaultToolBarButton)
 public:
  explicit TQUVFMXCustomToolBarButton(rtl::TComponent* AOwner);

  // Adds the drop-down kind and position, the options-menu text and Hidden.
  void Assign(rtl::TPersistent* Source) override;
  void SetAdaptToStyle(bool Value) override;
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;

  TQUVFMXToolBarButtonDropDownKind DropDownKind() const { return FDropDownKind; }
  void SetDropDownKind(TQUVFMXToolBarButtonDropDownKind AValue);
  TQUVFMXToolBarButtonDropDownPosition DropDownPosition() const { return FDropDownPosition; }
  void SetDropDownPosition(TQUVFMXToolBarButtonDropDownPosition AValue);
  // Hides the button from its toolbar or shows it again.
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AValue);
  const std::string& AutoOptionsMenuText() const { return FAutoOptionsMenuText; }
  void SetAutoOptionsMenuText(const std::string& AValue) { FAutoOptionsMenuText = AValue; }
  TQUVFMXToolBarDropDownButton* GetDropDownButtonControl() const { return FDropDownButton; }

 protected:
  virtual void UpdateDropDownButton();
  void AppearanceChanged() override;
  void ApplyBackgroundFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) override;
  void ApplySelectionFill(const fmx::TBrush& AFill) override;
  void ApplyTextColor(fmx::TAlphaColor AColor) override;

 private:
  TQUVFMXToolBarDropDownButton* FDropDownButton;
  TQUVFMXToolBarButtonDropDownKind FDropDownKind = ddkNormal;
  TQUVFMXToolBarButtonDropDownPosition FDropDownPosition = ddpRight;
  bool FHidden = false;
  std::string FAutoOptionsMenuText;
};

class TQUVFMXToolBarButton : public TQUVFMXCustomToolBarButton {
  QUV_CLASS(TQUVFMXToolBarButton, TQUVFMXCustomToolBarButton)
 public:
  using TQUVFMXCustomToolBarButton::TQUVFMXCustomToolBarButton;
};

class TQUVFMXCustomToolBarSeparator;

class TQUVFMXCustomToolBarSeparatorAppearance : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXCustomToolBarSeparatorAppearance, rtl::TPersistent)
 public:
  explicit TQUVFMXCustomToolBarSeparatorAppearance(TQUVFMXCustomToolBarSeparator* AOwner);
  void Assign(rtl::TPersistent* Source) override;
  fmx::TStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TStrokeBrush& AValue) { FStroke = AValue; }

 private:
  TQUVFMXCustomToolBarSeparator* FOwner;
  fmx::TStrokeBrush FStroke{fmx::TBrushKind::Solid, 0xFF808080};
};

class TQUVFMXToolBarSeparatorAppearance : public TQUVFMXCustomToolBarSeparatorAppearance {
  QUV_CLASS(TQUVFMXToolBarSeparatorAppearance, TQUVFMXCustomToolBarSeparatorAppearance)
 public:
  using TQUVFMXCustomToolBarSeparatorAppearance::TQUVFMXCustomToolBarSeparatorAppearance;
};

class TQUVFMXCustomToolBarSeparator : public TQUVFMXCustomToolBarElement {
  QUV_CLASS(TQUVFMXCustomToolBarSeparator, TQUVFMXCustomToolBarElement)
 public:
  explicit TQUVFMXCustomToolBarSeparator(rtl::TComponent* AOwner);
  // Adds the appearance.
  void Assign(rtl::TPersistent* Source) override;
  TQUVFMXToolBarSeparatorAppearance& Appearance() { return FAppearance; }
  void SetAppearance(TQUVFMXToolBarSeparatorAppearance* AValue) { FAppearance.Assign(AValue); }

 protected:
  void Paint() override;
  void UpdateState() override;

 private:
  TQUVFMXToolBarSeparatorAppearance FAppearance{this};
  TStateSize FHeightSize;
};

class TQUVFMXToolBarSeparator : public TQUVFMXCustomToolBarSeparator {
  QUV_CLASS(TQUVFMXToolBarSeparator, TQUVFMXCustomToolBarSeparator)
 public:
  using TQUVFMXCustomToolBarSeparator::TQUVFMXCustomToolBarSeparator;
};
