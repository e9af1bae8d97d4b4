/*
 * Applies the platform style to the base control. ApplyFMXStyle runs from Loaded, SetNewScene,
 * DoStyleChanged, ApplyStyle and SetAdaptToStyle. It reads the scene's style through the static
 * readers and passes each result to a virtual Apply... hook that a descendant overrides. Each
 * reader finds a named child under a named style resource and accepts only the element classes it
 * lists; otherwise it returns a new default (a white solid fill or a dark gray solid stroke).
 * GetStyleObject records whether a style object was found, and SetAdaptToStyle uses that to choose
 * between applying the style at once and looking it up again. Paint draws the control's own fill
 * and frame, and the shared helpers come last.
 */
#include "controls/FMX.QUVBaseControl.h"

#include <algorithm>
#include <cmath>

#include "platform/fmx/FontList.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// The element of a style: a style resource found by name, then its child found by name.
TFmxObject* StyleElement(TFmxObject* AStyle, std::string_view AResource, std::string_view AChild) {
  if (!AStyle) return nullptr;
  TFmxObject* resource = AStyle->FindStyleResource(AResource);
  // The child is searched inside the found resource only, so a missing resource and a missing
  // child both give nullptr, and the reader then falls back to its default.
  return resource ? resource->FindStyleResource(AChild) : nullptr;
}

std::unique_ptr<TBrush> DefaultFill() {
  return std::make_unique<TBrush>(TBrushKind::Solid, TAlphaColors::White);
}

std::unique_ptr<TStrokeBrush> DefaultStroke() {
  return std::make_unique<TStrokeBrush>(TBrushKind::Solid, TAlphaColors::Darkgray);
}

// A style object drawn into a stretched bitmap brush, a little beyond the bitmap's edges so
// that its own border does not show.
std::unique_ptr<TBrush> RenderedBrush(TStyleObject& AObject) {
  // The brush starts from the default fill, so every value except kind, wrap mode and bitmap keeps
  // its default.
  auto brush = DefaultFill();
  brush->SetKind(TBrushKind::Bitmap);
  brush->SetWrapMode(TWrapMode::TileStretch);
  // The picture is a fixed 200 by 200 bitmap; TileStretch scales it to whatever area the brush
  // fills.
  TBitmap bitmap(200, 200);
  TCanvas& canvas = bitmap.Canvas();
  if (canvas.BeginScene()) {
    // This draws into (-10, -10, 210, 210), ten pixels past each side, so the object's outer edge
    // lies outside the bitmap.
    AObject.DrawToCanvas(canvas, TRectF(-10, -10, bitmap.Width() + 10, bitmap.Height() + 10), 1);
    canvas.EndScene();
  }
  brush->SetBitmap(bitmap);
  return brush;
}

// What a reader takes from its element.
enum TElementKind : uint8_t { ekRectangle, ekButtonStyleObject, ekStyleObject, ekBrushObject };
using TElementKinds = rtl::TSet<TElementKind>;

std::unique_ptr<TBrush> ReadFill(TFmxObject* AStyle, std::string_view AResource,
                                 std::string_view AChild, TElementKinds AAccepted) {
  // Classes are tested in a fixed order: rectangle, brush object, then button style object or
  // style object. For the header fill ({ekRectangle, ekButtonStyleObject}), a TRectangle gives a
  // copy of its Fill, a TButtonStyleObject is rendered to a bitmap, and any other class gets the
  // white default.
  TFmxObject* element = StyleElement(AStyle, AResource, AChild);
  if (!element) return DefaultFill();
  if (AAccepted.Contains(ekRectangle) && element->Is<TRectangle>())
    return std::make_unique<TBrush>(static_cast<TRectangle*>(element)->Fill());
  if (AAccepted.Contains(ekBrushObject) && element->Is<TBrushObject>())
    return std::make_unique<TBrush>(static_cast<TBrushObject*>(element)->Brush());
  if ((AAccepted.Contains(ekButtonStyleObject) && element->Is<TButtonStyleObject>()) ||
      (AAccepted.Contains(ekStyleObject) && element->Is<TStyleObject>()))
    return RenderedBrush(*static_cast<TStyleObject*>(element));
  // The element exists but is not of an accepted class.
  return DefaultFill();
}

std::unique_ptr<TStrokeBrush> ReadStroke(TFmxObject* AStyle, std::string_view AResource,
                                         std::string_view AChild, TElementKinds AAccepted) {
  TFmxObject* element = StyleElement(AStyle, AResource, AChild);
  if (!element) return DefaultStroke();
  if (AAccepted.Contains(ekRectangle) && element->Is<TRectangle>())
    return std::make_unique<TStrokeBrush>(static_cast<TRectangle*>(element)->Stroke());
  if (AAccepted.Contains(ekBrushObject) && element->Is<TBrushObject>()) {
    // A brush object holds a plain brush, so it is assigned into a new default stroke instead of
    // being copied as a stroke.
    auto stroke = DefaultStroke();
    *stroke = static_cast<TBrushObject*>(element)->Brush();
    return stroke;
  }
  return DefaultStroke();
}

TText* HeaderText(TFmxObject* AStyle) {
  // The header's text element is the source of both the text colour and the text font.
  TFmxObject* element = StyleElement(AStyle, "headeritemstyle", "text");
  return element && element->Is<TText>() ? static_cast<TText*>(element) : nullptr;
}

// Form loading finds the kit's base classes by name.
const bool GClassesRegistered = [] {
  // This runs once, when this file's statics are initialized.
  rtl::RegisterClass<TQUVFMXBaseControl>();
  rtl::RegisterClass<TQUVFMXBaseShape>();
  return true;
}();

}  // namespace

// ---- TQUVFMXBaseControl

TQUVFMXBaseControl::TQUVFMXBaseControl(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  // Every change to a brush, including assignment through SetFill or SetStroke, reaches these
  // virtual hooks, which repaint by default.
  FFill.OnChanged = [this] { FillChanged(); };
  FStroke.OnChanged = [this] { StrokeChanged(); };
}

void TQUVFMXBaseControl::Assign(rtl::TPersistent* Source) {
  // A source of any other class, including nullptr, goes to the inherited Assign.
  auto* source = dynamic_cast<TQUVFMXBaseControl*>(Source);
  if (!source) {
    TStyledControl::Assign(Source);
    return;
  }
  // The flag is copied directly instead of through SetAdaptToStyle, so the style is not re-applied
  // here.
  FAdaptToStyle = source->GetAdaptToStyle();
  FFill = source->FFill;
  FStroke = source->FStroke;
  FStrokeCap = source->FStrokeCap;
  FStrokeThickness = source->FStrokeThickness;
  FStrokeDash = source->FStrokeDash;
  FStrokeJoin = source->FStrokeJoin;
  // The frame values have no change callback, so this repaint covers them.
  Repaint();
}

bool TQUVFMXBaseControl::GetAdaptToStyle() const { return FAdaptToStyle; }

void TQUVFMXBaseControl::SetAdaptToStyle(bool Value) {
  // Nothing is skipped when the value is unchanged; the style is applied or looked up again each
  // time.
  FAdaptToStyle = Value;
  if (!FUsesStyle) {
    ApplyFMXStyle();
  } else {
    // This forces a new look-up of the control's style object.
    NeedStyleLookup();
    ApplyStyleLookup();
  }
}

void TQUVFMXBaseControl::SetFill(const TBrush& AValue) {
  // Fill() returns the member itself, so SetFill(Fill()) would otherwise assign the brush to
  // itself.
  if (&AValue == &FFill) return;
  FFill = AValue;  // reports the change, which repaints
}

void TQUVFMXBaseControl::SetStroke(const TBrush& AValue) {
  if (&AValue == &FStroke) return;
  // Assigning the brush fires OnChanged, which reaches StrokeChanged, so no explicit repaint is
  // needed.
  FStroke = AValue;
}

void TQUVFMXBaseControl::SetStrokeThickness(float AValue) {
  // The comparison is exact, so only an identical value skips the repaint.
  if (FStrokeThickness == AValue) return;
  FStrokeThickness = AValue;
  Repaint();
}

void TQUVFMXBaseControl::SetStrokeCap(TStrokeCap AValue) {
  if (FStrokeCap == AValue) return;
  FStrokeCap = AValue;
  Repaint();
}

void TQUVFMXBaseControl::SetStrokeDash(TStrokeDash AValue) {
  if (FStrokeDash == AValue) return;
  FStrokeDash = AValue;
  Repaint();
}

void TQUVFMXBaseControl::SetStrokeJoin(TStrokeJoin AValue) {
  if (FStrokeJoin == AValue) return;
  FStrokeJoin = AValue;
  Repaint();
}

void TQUVFMXBaseControl::StrokeChanged() { Repaint(); }

void TQUVFMXBaseControl::FillChanged() { Repaint(); }

void TQUVFMXBaseControl::ApplyFMXStyle() {
  // CanApplyStyle defaults to AdaptToStyle; a scene is needed to find the style.
  if (CanApplyStyle() && Scene()) {
    // The base's own readers, whatever a descendant declares under the same names.
    using Base = TQUVFMXBaseControl;
    // When the scene has no style, nothing is applied, but the control still counts as adapted
    // below.
    if (TFmxObject* style = TStyleManager::StyleForScene(Scene())) {
      // Each reader returns a new object that is destroyed at the end of its statement, so a hook
      // must copy anything it keeps.
      ApplyHeaderFill(*Base::GetStyleHeaderFill(style));
      ApplyHeaderStroke(*Base::GetStyleHeaderStroke(style));
      ApplyBackgroundFill(*Base::GetStyleBackgroundFill(style));
      ApplyBackgroundStroke(*Base::GetStyleBackgroundStroke(style));
      ApplyAlternativeBackgroundFill(*Base::GetStyleAlternativeBackgroundFill(style));
      ApplyAlternativeBackgroundStroke(*Base::GetStyleAlternativeBackgroundStroke(style));
      ApplySelectionFill(*Base::GetStyleSelectionFill(style));
      ApplyAlternativeSelectionFill(*Base::GetStyleAlternativeSelectionFill(style));
      ApplyLineFill(*Base::GetStyleLineFill(style));
      ApplyFocusFill(*Base::GetStyleFocusFill(style));
      ApplyAlternateBackgroundFill(*Base::GetStyleAlternateBackgroundFill(style));
      ApplyTextColor(Base::GetStyleTextColor(style));
      ApplyTextFont(*Base::GetStyleTextFont(style));
      // This runs after all brush hooks, so the transparent adjustments can override them.
      if (Base::IsTransparentStyle(style)) ApplyTransparentStyle();
      ApplyMiscStyle(style);
    }
    FAdaptedToStyle = true;
  } else if (FAdaptedToStyle) {
    ApplyDefaultStyle();
    FAdaptedToStyle = false;
  }
  Repaint();
}

void TQUVFMXBaseControl::Loaded() {
  TStyledControl::Loaded();
  ApplyFMXStyle();
}

void TQUVFMXBaseControl::SetNewScene(IScene* AScene) {
  TStyledControl::SetNewScene(AScene);
  ApplyFMXStyle();
}

void TQUVFMXBaseControl::DoStyleChanged() {
  TStyledControl::DoStyleChanged();
  ApplyFMXStyle();
}

void TQUVFMXBaseControl::ApplyStyle() {
  TStyledControl::ApplyStyle();
  // Design-time elements are hidden before the style is read, and Update runs after it.
  HideDesigntimeElements();
  ApplyFMXStyle();
  Update();
}

TFmxObject* TQUVFMXBaseControl::GetStyleObject() {
  if (TFmxObject* object = TStyledControl::GetStyleObject()) {
    // The flag is refreshed on every look-up, and SetAdaptToStyle depends on it.
    FUsesStyle = true;
    return object;
  }
  FUsesStyle = false;
  // ApplyCustomStyle runs on every look-up that finds no style object, not only the first.
  ApplyCustomStyle();
  return nullptr;
}

void TQUVFMXBaseControl::Paint() {
  // The inherited paint runs first, so the control's fill and frame are drawn over it.
  TStyledControl::Paint();
  TCanvas& canvas = *Canvas();
  TCanvasStateGuard guard(canvas);
  canvas.SetFill(FFill);
  // The whole stroke brush is copied first, then the four values the control keeps are set on it.
  canvas.Stroke() = FStroke;
  canvas.Stroke().SetThickness(FStrokeThickness);
  canvas.Stroke().SetCap(FStrokeCap);
  canvas.Stroke().SetDash(FStrokeDash);
  canvas.Stroke().SetJoin(FStrokeJoin);
  // Whole-pixel edges, then half a pixel in: a one-pixel frame covers whole pixels.
  TRectF r = GetDrawRect();
  // For example, a rectangle of (0.3, 0, 100.7, 50) becomes (0.5, 0.5, 99.5, 49.5).
  r = TRectF(std::trunc(r.Left) + 0.5f, std::trunc(r.Top) + 0.5f, std::trunc(r.Right) - 0.5f,
             std::trunc(r.Bottom) - 0.5f);
  // With zero radii the corners stay square even though the corner type is Round. The fill is
  // drawn before the frame, so the frame lies on top.
  canvas.FillRect(r, 0, 0, AllCorners, AbsoluteOpacity(), TCornerType::Round);
  canvas.DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), TCornerType::Round);
}

// ---- Style readers

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleHeaderFill(TFmxObject* AStyle) {
  // The header fill is taken from headeritemstyle's background, either as a rectangle or as a
  // rendered button style object.
  return ReadFill(AStyle, "headeritemstyle", "background", {ekRectangle, ekButtonStyleObject});
}

std::unique_ptr<TStrokeBrush> TQUVFMXBaseControl::GetStyleHeaderStroke(TFmxObject* AStyle) {
  // Only a rectangle yields a header stroke; any other class gets the dark gray default.
  return ReadStroke(AStyle, "headeritemstyle", "background", {ekRectangle});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleBackgroundFill(TFmxObject* AStyle) {
  return ReadFill(AStyle, "gridstyle", "background", {ekRectangle, ekStyleObject});
}

std::unique_ptr<TStrokeBrush> TQUVFMXBaseControl::GetStyleBackgroundStroke(TFmxObject* AStyle) {
  return ReadStroke(AStyle, "gridstyle", "background", {ekRectangle});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleAlternativeBackgroundFill(TFmxObject* AStyle) {
  return ReadFill(AStyle, "memostyle", "background", {ekRectangle, ekStyleObject});
}

std::unique_ptr<TStrokeBrush> TQUVFMXBaseControl::GetStyleAlternativeBackgroundStroke(
    TFmxObject* AStyle) {
  // This reads memostyle's foreground, not its background, and only as a brush object.
  return ReadStroke(AStyle, "memostyle", "foreground", {ekBrushObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleSelectionFill(TFmxObject* AStyle) {
  return ReadFill(AStyle, "gridstyle", "selection", {ekRectangle, ekBrushObject, ekStyleObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleAlternativeSelectionFill(TFmxObject* AStyle) {
  return ReadFill(AStyle, "memostyle", "selection", {ekRectangle, ekBrushObject, ekStyleObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleLineFill(TFmxObject* AStyle) {
  // A rectangle is not accepted for the line fill.
  return ReadFill(AStyle, "gridstyle", "linefill", {ekBrushObject, ekStyleObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleFocusFill(TFmxObject* AStyle) {
  return ReadFill(AStyle, "gridstyle", "focus", {ekRectangle, ekStyleObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleAlternateBackgroundFill(TFmxObject* AStyle) {
  // Only a brush object yields the alternating row fill.
  return ReadFill(AStyle, "gridstyle", "alternatingrowbackground", {ekBrushObject});
}

std::unique_ptr<TBrush> TQUVFMXBaseControl::GetStyleEditFill(TFmxObject* AStyle) {
  // ApplyFMXStyle does not pass the edit readers to any hook; callers use them directly.
  return ReadFill(AStyle, "editstyle", "background", {ekRectangle, ekStyleObject});
}

std::unique_ptr<TStrokeBrush> TQUVFMXBaseControl::GetStyleEditStroke(TFmxObject* AStyle) {
  return ReadStroke(AStyle, "editstyle", "background", {ekRectangle});
}

TAlphaColor TQUVFMXBaseControl::GetStyleTextColor(TFmxObject* AStyle) {
  TText* text = HeaderText(AStyle);
  // The colour falls back to black when the header text element is missing.
  return text ? text->TextSettings().FontColor() : TAlphaColors::Black;
}

std::unique_ptr<TFont> TQUVFMXBaseControl::GetStyleTextFont(TFmxObject* AStyle) {
  TText* text = HeaderText(AStyle);
  return text ? std::make_unique<TFont>(text->TextSettings().Font()) : std::make_unique<TFont>();
}

bool TQUVFMXBaseControl::IsTransparentStyle(TFmxObject* AStyle) {
  TStyleDescription* description = TStyleManager::FindStyleDescriptor(AStyle);
  // A style without a descriptor is never transparent.
  return description && rtl::LowerCase(description->Title()) == "transparent";
}

// ---- Helpers and routines

void TQUVFMXBitmapHelper::LoadFromResource(TBitmap& ABitmap, std::string_view AResourceName) {
  // The stream lives only for this statement.
  if (auto stream = GetResourceStream(AResourceName)) ABitmap.LoadFromStream(stream.get());
}

std::string TQUVFMXComponentHelper::GetVersionNumber(uint8_t AMaj, uint8_t AMin, uint8_t ARel,
                                                     uint8_t ABld) {
  const uint32_t packed = MakeLong(MakeWord(ABld, ARel), MakeWord(AMin, AMaj));
  const uint16_t high = Hiword(packed), low = LoWord(packed);
  return rtl::IntToStr(high >> 8) + "." + rtl::IntToStr(high & 0xFF) + "." +
         rtl::IntToStr(low >> 8) + "." + rtl::IntToStr(low & 0xFF);
}

TRectF CalculateText(TCanvas& ACanvas, const std::string& AText, bool AWordWrap) {
  // The 10000 by 10000 box gives the text room to lay out without being limited by the box.
  return CalculateText(ACanvas, AText, AWordWrap, TRectF(0, 0, 10000, 10000));
}

TRectF CalculateText(TCanvas& ACanvas, const std::string& AText, bool AWordWrap,
                     const TRectF& ABox) {
  TRectF r = ABox;
  // MeasureText adjusts r in place; leading alignment on both axes keeps the top-left corner of
  // ABox.
  ACanvas.MeasureText(r, AText, AWordWrap, {}, TTextAlign::Leading, TTextAlign::Leading);
  return r;
}

void GetFonts(std::vector<std::string>& AList) {
  AList = GetFontFamilies();
  // A stable sort keeps names that differ only in letter case in the order the system listed them.
  std::stable_sort(AList.begin(), AList.end(), [](const std::string& A, const std::string& B) {
    return rtl::UpperCase(A) < rtl::UpperCase(B);
  });
}

// A null result from the runtime lookup means no resource of that name.
bool FindRCData(std::string_view AName) { return rtl::FindRCData(AName) != nullptr; }
