#pragma once
// The control kit's base: TQUVFMXBaseControl, a styled control with its own fill and frame that
// can take its colours from the platform style (IQUVFMXAdaptToStyle), the shape base
// TQUVFMXBaseShape, the bitmap and component helpers, and the small routines the kit shares.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Words.h"

// A control whose look can follow the platform style; the toolbar pushes its own setting to
// every child that has this interface.
class IQUVFMXAdaptToStyle {
 public:
  virtual bool GetAdaptToStyle() const = 0;
  virtual void SetAdaptToStyle(bool Value) = 0;

 protected:
  ~IQUVFMXAdaptToStyle() = default;
};

class TQUVFMXBaseControl : public fmx::TStyledControl, public IQUVFMXAdaptToStyle {
  QUV_CLASS(TQUVFMXBaseControl, fmx::TStyledControl)
 public:
  explicit TQUVFMXBaseControl(rtl::TComponent* AOwner);

  // From another base control: AdaptToStyle, fill, stroke and the four frame values; any other
  // source goes to the inherited Assign.
  void Assign(rtl::TPersistent* Source) override;

  bool GetAdaptToStyle() const override;
  // Stores the value; without a style object of its own the control adapts (or returns to its
  // defaults) at once, otherwise the style is looked up and applied again.
  void SetAdaptToStyle(bool Value) override;
  bool AdaptToStyle() const { return GetAdaptToStyle(); }

  fmx::TBrush& Fill() { return FFill; }
  void SetFill(const fmx::TBrush& AValue);
  // A plain brush: thickness, cap, dash and join are the control's own values below.
  fmx::TBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TBrush& AValue);
  float StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(float AValue);
  // A form file writes the thickness only when it is not 1.
  bool IsStrokeThicknessStored() const { return FStrokeThickness != 1.0f; }
  fmx::TStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(fmx::TStrokeCap AValue);
  fmx::TStrokeDash StrokeDash() const { return FStrokeDash; }
  void SetStrokeDash(fmx::TStrokeDash AValue);
  fmx::TStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(fmx::TStrokeJoin AValue);

  // Readers of the platform style. Each takes the style root (nullptr: none) and returns a
  // new object, or its documented default when the element is missing or of another class.
  // They need no control, so the kit's controls on other platform bases call them too.
  static std::unique_ptr<fmx::TBrush> GetStyleBackgroundFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TStrokeBrush> GetStyleBackgroundStroke(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleEditFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TStrokeBrush> GetStyleEditStroke(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleHeaderFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TStrokeBrush> GetStyleHeaderStroke(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleSelectionFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleAlternativeSelectionFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleAlternativeBackgroundFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TStrokeBrush> GetStyleAlternativeBackgroundStroke(
      fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleFocusFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleLineFill(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TFont> GetStyleTextFont(fmx::TFmxObject* AStyle);
  static fmx::TAlphaColor GetStyleTextColor(fmx::TFmxObject* AStyle);
  static std::unique_ptr<fmx::TBrush> GetStyleAlternateBackgroundFill(fmx::TFmxObject* AStyle);
  // The style's descriptor is titled "transparent", in any letter case.
  static bool IsTransparentStyle(fmx::TFmxObject* AStyle);

 protected:
  virtual void StrokeChanged();
  virtual void FillChanged();
  // Runs each time no style object is found for the control.
  virtual void ApplyCustomStyle() {}
  // Reads the platform style into the Apply... operations when AdaptToStyle is on and the
  // control is in a scene; otherwise a control that was adapted returns to its defaults.
  virtual void ApplyFMXStyle();
  // Last of ApplyFMXStyle's hand-overs: the whole style.
  virtual void ApplyMiscStyle(fmx::TFmxObject* AStyle) { (void)AStyle; }
  virtual fmx::TRectF GetDrawRect() const { return LocalRect(); }
  virtual bool CanApplyStyle() const { return GetAdaptToStyle(); }
  // The control leaves the adapted state.
  virtual void ApplyDefaultStyle() {}
  virtual void ApplyBackgroundFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) { (void)AStroke; }
  virtual void ApplyTransparentStyle() {}
  virtual void ApplyHeaderFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyHeaderStroke(const fmx::TStrokeBrush& AStroke) { (void)AStroke; }
  virtual void ApplySelectionFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyFocusFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyLineFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyTextFont(const fmx::TFont& AFont) { (void)AFont; }
  virtual void ApplyTextColor(fmx::TAlphaColor AColor) { (void)AColor; }
  virtual void ApplyAlternateBackgroundFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyAlternativeBackgroundFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void ApplyAlternativeBackgroundStroke(const fmx::TStrokeBrush& AStroke) { (void)AStroke; }
  virtual void ApplyAlternativeSelectionFill(const fmx::TBrush& AFill) { (void)AFill; }
  virtual void HideDesigntimeElements() {}
  // Last step of ApplyStyle.
  virtual void Update() {}

  // A style object was found for the control at its last look-up.
  bool UsesStyle() const { return FUsesStyle; }
  // The look comes from the platform style right now.
  bool AdaptedToStyle() const { return FAdaptedToStyle; }

  void Loaded() override;
  void Paint() override;
  void SetNewScene(fmx::IScene* AScene) override;
  void ApplyStyle() override;
  void DoStyleChanged() override;
  fmx::TFmxObject* GetStyleObject() override;

 private:
  bool FUsesStyle = false;
  bool FAdaptedToStyle = false;
  fmx::TStrokeJoin FStrokeJoin = fmx::TStrokeJoin::Miter;
  float FStrokeThickness = 1;
  fmx::TStrokeCap FStrokeCap = fmx::TStrokeCap::Flat;
  fmx::TStrokeDash FStrokeDash = fmx::TStrokeDash::Solid;
  fmx::TBrush FFill{fmx::TBrushKind::None, fmx::TAlphaColors::White};
  fmx::TBrush FStroke{fmx::TBrushKind::None, fmx::TAlphaColors::Silver};
  bool FAdaptToStyle = false;
};

// The kit's shape base: the shape's stroke values as properties of their own.
class TQUVFMXBaseShape : public fmx::TShape {
  QUV_CLASS(TQUVFMXBaseShape, fmx::TShape)
 public:
  using fmx::TShape::TShape;
  float StrokeThickness() { return Stroke().Thickness(); }
  void SetStrokeThickness(float AValue) { Stroke().SetThickness(AValue); }
  fmx::TStrokeCap StrokeCap() { return Stroke().Cap(); }
  void SetStrokeCap(fmx::TStrokeCap AValue) { Stroke().SetCap(AValue); }
  fmx::TStrokeDash StrokeDash() { return Stroke().Dash(); }
  void SetStrokeDash(fmx::TStrokeDash AValue) { Stroke().SetDash(AValue); }
  fmx::TStrokeJoin StrokeJoin() { return Stroke().Join(); }
  void SetStrokeJoin(fmx::TStrokeJoin AValue) { Stroke().SetJoin(AValue); }
};

struct TQUVFMXBitmapHelper {
  // Loads ABitmap from the program's resource of that name; without one the bitmap stays as
  // it was.
  static void LoadFromResource(fmx::TBitmap& ABitmap, std::string_view AResourceName);
};

struct TQUVFMXComponentHelper {
  // "major.minor.release.build", as every kit component reports its Version.
  static std::string GetVersionNumber(uint8_t AMaj, uint8_t AMin, uint8_t ARel, uint8_t ABld);
};

// The rectangle AText takes with the canvas's current font, laid out from the top-left corner
// of ABox (by default (0, 0, 10000, 10000)).
fmx::TRectF CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, bool AWordWrap);
fmx::TRectF CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, bool AWordWrap,
                          const fmx::TRectF& ABox);

// Replaces AList by the system's font family names, sorted ignoring ASCII case.
void GetFonts(std::vector<std::string>& AList);


// Whether the program carries a resource of that name. Every library's resources are searched
// as one table, so no module needs to be named.
bool FindRCData(std::string_view AName);
// A stream over the program's resource of that name, or nullptr; the caller owns it.
using rtl::GetResourceStream;
