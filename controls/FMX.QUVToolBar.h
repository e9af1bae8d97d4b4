#pragma once
// TQUVFMXCustomToolBar: a bar that lays its child controls out in one row, sizes itself to
// them, draws a framed background with a drag grip by which the user moves it, pushes its
// state (small or large) and style adaptation down to its elements, and offers an options
// menu in which the user hides and shows single controls. TQUVFMXToolBar is the published form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVToolBarButtons.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Controls.h"
#include "platform/fmx/Menus.h"

class TQUVFMXCustomToolBar;

using TQUVFMXToolBarCustomizeOptionsMenu =
    std::function<void(fmx::TFmxObject* Sender, fmx::TPopupMenu* APopupMenu)>;
using TQUVFMXToolBarCustomizeOptionsMenuItem =
    std::function<void(fmx::TFmxObject* Sender, fmx::TControl* AControl, fmx::TMenuItem* AMenuItem)>;
using TQUVFMXToolBarCanShowOptionsMenuItem =
    std::function<void(fmx::TFmxObject* Sender, fmx::TControl* AControl, bool& ACanShowItem)>;
using TQUVFMXToolBarOptionsMenuItemClick = std::function<void(
    fmx::TFmxObject* Sender, fmx::TControl* AControl, fmx::TMenuItem* AMenuItem, bool& AExecuteDefaultAction)>;

class TQUVFMXCustomToolBarAppearance : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXCustomToolBarAppearance, rtl::TPersistent)
 public:
  explicit TQUVFMXCustomToolBarAppearance(TQUVFMXCustomToolBar* AOwner);
  // From another appearance: both brushes, both spacings, the grip colour and flag, without
  // any further effect.
  void Assign(rtl::TPersistent* Source) override;
  fmx::TBrush& Fill() { return FFill; }
  void SetFill(const fmx::TBrush& AValue) { FFill = AValue; }
  fmx::TStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TStrokeBrush& AValue) { FStroke = AValue; }
  float HorizontalSpacing() const { return FHorizontalSpacing; }
  void SetHorizontalSpacing(float AValue);
  float VerticalSpacing() const { return FVerticalSpacing; }
  void SetVerticalSpacing(float AValue);
  bool IsHorizontalSpacingStored() const { return FHorizontalSpacing != 3; }
  bool IsVerticalSpacingStored() const { return FVerticalSpacing != 3; }
  bool DragGrip() const { return FDragGrip; }
  void SetDragGrip(bool AValue);
  fmx::TAlphaColor DragGripColor() const { return FDragGripColor; }
  void SetDragGripColor(fmx::TAlphaColor AValue);

  // The gradient of a new appearance: white at the top to light grey at the bottom.
  static fmx::TBrush DefaultFill();

 private:
  TQUVFMXCustomToolBar* FOwner;
  fmx::TBrush FFill;
  fmx::TStrokeBrush FStroke;
  float FVerticalSpacing = 3, FHorizontalSpacing = 3;
  fmx::TAlphaColor FDragGripColor = 0xFF565656;
  bool FDragGrip = true;
};

class TQUVFMXToolBarAppearance : public TQUVFMXCustomToolBarAppearance {
  QUV_CLASS(TQUVFMXToolBarAppearance, TQUVFMXCustomToolBarAppearance)
 public:
  using TQUVFMXCustomToolBarAppearance::TQUVFMXCustomToolBarAppearance;
};

class TQUVFMXCustomToolBarOptionsMenu : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXCustomToolBarOptionsMenu, rtl::TPersistent)
 public:
  explicit TQUVFMXCustomToolBarOptionsMenu(TQUVFMXCustomToolBar* AOwner) : FOwner(AOwner) {}
  // From another options menu: the five values (the options button stays as it is).
  void Assign(rtl::TPersistent* Source) override;
  bool ShowItemText() const { return FShowItemText; }
  void SetShowItemText(bool AValue) { FShowItemText = AValue; }
  bool ShowItemBitmap() const { return FShowItemBitmap; }
  void SetShowItemBitmap(bool AValue) { FShowItemBitmap = AValue; }
  // Shows or hides the options button.
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool AValue);
  float ItemBitmapWidth() const { return FItemBitmapWidth; }
  void SetItemBitmapWidth(float AValue) { FItemBitmapWidth = AValue; }
  bool IsItemBitmapWidthStored() const { return FItemBitmapWidth != 50; }
  bool AutoItemBitmapWidth() const { return FAutoItemBitmapWidth; }
  void SetAutoItemBitmapWidth(bool AValue) { FAutoItemBitmapWidth = AValue; }

 private:
  TQUVFMXCustomToolBar* FOwner;
  bool FShowItemText = true, FShowItemBitmap = true, FShowButton = true;
  float FItemBitmapWidth = 50;
  bool FAutoItemBitmapWidth = true;
};

class TQUVFMXToolBarOptionsMenu : public TQUVFMXCustomToolBarOptionsMenu {
  QUV_CLASS(TQUVFMXToolBarOptionsMenu, TQUVFMXCustomToolBarOptionsMenu)
 public:
  using TQUVFMXCustomToolBarOptionsMenu::TQUVFMXCustomToolBarOptionsMenu;
};

// The record of one control hidden through the bar, with its picture taken when it was hidden.
class TQUVFMXToolBarControl : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXToolBarControl, rtl::TPersistent)
 public:
  int32_t ControlIndex() const { return FControlIndex; }
  void SetControlIndex(int32_t AValue) { FControlIndex = AValue; }
  fmx::TControl* Control() const { return FControl; }
  void SetControl(fmx::TControl* AValue) { FControl = AValue; }
  fmx::TBitmap& Bitmap() { return FBitmap; }

 private:
  int32_t FControlIndex = 0;
  fmx::TControl* FControl = nullptr;
  fmx::TBitmap FBitmap;
};

// One entry of the built options menu.
class TQUVFMXToolBarOptionMenuItem : public fmx::TMenuItem {
  QUV_CLASS(TQUVFMXToolBarOptionMenuItem, fmx::TMenuItem)
 public:
  using fmx::TMenuItem::TMenuItem;
  // The bar's control the entry stands for (none once that control is gone).
  fmx::TControl* Control() const { return FControl; }
  void SetControl(fmx::TControl* AValue) { FControl = AValue; }
  float GlyphWidth() const { return FGlyphWidth; }

 protected:
  void ApplyStyle() override;

 private:
  friend class TQUVFMXCustomToolBar;
  fmx::TControl* FControl = nullptr;
  float FGlyphWidth = 0;
  bool FCalculate = false;
};

class TQUVFMXCustomToolBar : public fmx::TControl, public IQUVFMXAdaptToStyle {
  QUV_CLASS(TQUVFMXCustomToolBar, fmx::TControl)
 public:
  explicit TQUVFMXCustomToolBar(rtl::TComponent* AOwner);
  ~TQUVFMXCustomToolBar() override;

  // From another toolbar: AutoSize, AutoAlign, the appearance, and a clone of every child
  // control but buttons whose CanCopy is off; the bar owns the clones.
  void Assign(rtl::TPersistent* Source) override;

  bool GetAdaptToStyle() const override { return FAdaptToStyle; }
  void SetAdaptToStyle(bool Value) override;
  bool AdaptToStyle() const { return FAdaptToStyle; }
  std::string Version() const { return GetVersion(); }
  void SetVersion(const std::string& AValue) { (void)AValue; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);
  bool AutoAlign() const { return FAutoAlign; }
  void SetAutoAlign(bool AValue);
  TQUVFMXToolBarAppearance& Appearance() { return FAppearance; }
  void SetAppearance(TQUVFMXToolBarAppearance* AValue) { FAppearance.Assign(AValue); }
  TQUVFMXToolBarOptionsMenu& OptionsMenu() { return FOptionsMenu; }
  void SetOptionsMenu(TQUVFMXToolBarOptionsMenu* AValue) { FOptionsMenu.Assign(AValue); }
  fmx::TPopupMenu* CustomOptionsMenu() const { return FCustomOptionsMenu; }
  void SetCustomOptionsMenu(fmx::TPopupMenu* AValue);
  TQUVFMXToolBarElementState State() const { return FState; }
  // Also sets the state of every element, shown or hidden through the bar.
  void SetState(TQUVFMXToolBarElementState Value);
  // Also sets TabStop of every child control.
  void SetTabStop(bool AValue);
  void SetVisible(bool AValue) override;

  // Each adds with the layout blocked and lays the bar out once; an index below 0 or past the
  // last child appends.
  fmx::TControl* AddControl(fmx::TControl* AControl, int AIndex = -1);
  fmx::TControl* AddControlClass(const rtl::TClass& AControlClass, int AIndex = -1);
  // A width or height of -1 keeps the button's own.
  TQUVFMXToolBarButton* AddButton(float AWidth, float AHeight, const std::string& AResource,
                                  const std::string& AResourceLarge, const std::string& AText,
                                  int AIndex = -1);
  fmx::TControl* AddSeparator(int AIndex = -1);
  fmx::TControl* AddFontNamePicker(int AIndex = -1);
  fmx::TControl* AddFontSizePicker(int AIndex = -1);
  fmx::TControl* AddColorPicker(int AIndex = -1);
  fmx::TControl* AddBitmapPicker(int AIndex = -1);

  TQUVFMXToolBarButton* GetOptionsMenuButtonControl() const { return FOptionsMenuButton; }
  fmx::TPopupMenu* GetOptionsMenu() const { return FAutoOptionsMenu; }
  TQUVFMXToolBarControl* GetHiddenControl(fmx::TControl* AControl) const;
  // The number of hidden controls ordered before AControl by ControlIndex; all of them when
  // AControl is not hidden.
  int GetHiddenControlCount(fmx::TControl* AControl) const;
  int HiddenControlCount() const { return int(FHiddenControls.size()); }
  // Widest check mark and glyph of the last built options menu.
  float TotalOptionsMenuWidth() const { return FTotalOptionsMenuWidth; }
  // The grip's hit and drawn rectangles (local).
  fmx::TRectF DragGripHitRect() const;
  fmx::TRectF DragGripRect() const;

  // The layout; UpdateToolBar is the same as the elements' notice.
  void UpdateControls();
  void UpdateToolBar(fmx::TFmxObject* Sender) { (void)Sender; UpdateControls(); }
  // Hides a shown control, shows a hidden one at the place it had among the shown ones.
  void UpdateToolBarControl(fmx::TFmxObject* Sender);
  // Pops up the custom menu, or builds the options menu and pops it up when it has an item.
  virtual void ShowOptionsMenu(float X, float Y);
  virtual void InitializeOptionsMenu();

  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void DoMouseLeave() override;

  fmx::TNotifyEvent OnOptionsMenuButtonClick, OnUpdateDockPanel;
  TQUVFMXToolBarCanShowOptionsMenuItem OnOptionsMenuItemCanShow;
  TQUVFMXToolBarCustomizeOptionsMenu OnOptionsMenuCustomize;
  TQUVFMXToolBarCustomizeOptionsMenuItem OnOptionsMenuItemCustomize, OnOptionsMenuItemApplyStyle;
  TQUVFMXToolBarOptionsMenuItemClick OnOptionsMenuItemClick;

 protected:
  virtual void ApplyFMXStyle();
  virtual void ApplyDefaultStyle();
  virtual std::string GetVersion() const;
  virtual void UpdateDockPanel();
  virtual void DoCustomizeOptionsMenu();
  virtual void DoCustomizeOptionsMenuItem(fmx::TControl* AControl, fmx::TMenuItem* AMenuItem);
  virtual void DoCanShowOptionsMenuItem(fmx::TControl* AControl, bool& ACanShowItem);
  virtual void DrawDragGrip(fmx::TCanvas& ACanvas);
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  void DoInsertObject(int AIndex, fmx::TFmxObject* AObject) override;
  void DoRemoveObject(fmx::TFmxObject* AObject) override;
  void DoMatrixChanged() override;
  void DoRealign() override;
  void Resize() override;
  void Paint() override;

 private:
  // Sets a flag for its life and gives back the flag's value before, also when an exception
  // passes.
  class TFlagScope {
   public:
    explicit TFlagScope(bool& AFlag) : FFlag(AFlag), FSaved(AFlag) { FFlag = true; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

   private:
    bool& FFlag;
    bool FSaved;
  };
  template <class T>
  T* AddOwned(int AIndex) {
    return static_cast<T*>(AddControl(new T(this), AIndex));
  }
  void OptionsButtonClick();
  void OptionsMenuItemStyle(fmx::TFmxObject* Sender);
  void OptionsMenuItemClick(fmx::TFmxObject* Sender);
  void RemoveHiddenControl(rtl::TComponent* AControl);
  // A bitmap of the control's picture, taken with the layout blocked.
  std::unique_ptr<fmx::TBitmap> Screenshot(fmx::TControl& AControl);
  // The bar rectangle on whole pixels, moved inward by half a pixel.
  fmx::TRectF BarRect() const;
  float GripScale() const { return FState == esLarge ? 1.75f : 1.0f; }

  TQUVFMXToolBarStyleWatch FStyleWatch{*this, [this] { ApplyFMXStyle(); }};
  bool FAdaptedToStyle = false;
  bool FInsideDrag = false, FDragGripMoving = false, FDragGripDown = false;
  fmx::TPointF FDragGripDownPt;
  float FTotalOptionsMenuWidth = 0;
  std::vector<std::unique_ptr<TQUVFMXToolBarControl>> FHiddenControls;
  bool FBlockUpdate = false;
  bool FAutoSize = true;
  TQUVFMXToolBarAppearance FAppearance{this};
  bool FAutoAlign = true;
  TQUVFMXToolBarButton* FOptionsMenuButton = nullptr;
  fmx::TPopupMenu* FAutoOptionsMenu = nullptr;
  TQUVFMXToolBarOptionsMenu FOptionsMenu{this};
  fmx::TPopupMenu* FCustomOptionsMenu = nullptr;
  TQUVFMXToolBarElementState FState = esNormal;
  bool FAdaptToStyle = false;
  fmx::TControl* FHiding = nullptr;  // leaves the children as a hidden control
};

class TQUVFMXToolBar : public TQUVFMXCustomToolBar {
  QUV_CLASS(TQUVFMXToolBar, TQUVFMXCustomToolBar)
 public:
  using TQUVFMXCustomToolBar::TQUVFMXCustomToolBar;
};
