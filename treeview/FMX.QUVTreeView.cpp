/*
 * Registers the tree view class for form loading and measures node text. Mark-up is measured whole
 * through HTMLDrawEx, while long plain text is first cut by FitText to about what its box can
 * show. The style adoption methods copy the brushes and colours of the current FMX style into the
 * column, group and node appearances. The pictures for check boxes and radio buttons are taken
 * from real controls with their animations stopped. FixStroke gives an invisible canvas stroke the
 * brush of the fill.
 */
#include "treeview/FMX.QUVTreeView.h"

#include <algorithm>
#include <cmath>

#include "controls/FMX.QUVHTMLEngine.h"
#include "platform/fmx/Animation.h"
#include "platform/fmx/StdCtrls.h"
#include "platform/rtl/ClassRegistry.h"

namespace {

// Form loading finds the tree view by name.
const bool GClassesRegistered = [] {
  rtl::RegisterClass<TQUVFMXTreeView>();
  return true;
}();

size_t Utf8Length(unsigned char ALead) {
  // The lead byte gives the length of its UTF-8 sequence; ASCII, continuation bytes and bytes 0x80
  // to 0xBF count as one.
  return ALead < 0x80 ? 1 : ALead >= 0xF0 ? 4 : ALead >= 0xE0 ? 3 : ALead >= 0xC0 ? 2 : 1;
}

}  // namespace

// At most as many lines as the box is high, and per line (or, wrapped, in all) at most as many
// characters as fit the box's width at the narrowest advance.
std::string TQUVFMXTreeView::FitText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ABox,
                                     bool AWordWrap) {
  // The narrowest advance among the sampled glyphs, floored at 1, makes the counts upper bounds
  // and keeps the divisions finite. Example: a 100 by 40 box with line height 16 and advance 4
  // gives lines = ceil(40 / 16) + 1 = 4 and perLine = ceil(100 / 4) + 1 = 26. Wrapped text is then
  // cut at 104 characters, and each newline counts as one.
  const double lineHeight = std::max(1.0f, ACanvas.TextHeight("Wg"));
  double advance = ACanvas.TextWidth(" ");
  for (const char* narrow : {"i", "l", ".", "'"}) advance = std::min(advance, double(ACanvas.TextWidth(narrow)));
  advance = std::max(advance, 1.0);
  const size_t lines = size_t(std::ceil(std::max(ABox.Height(), 0.0f) / lineHeight)) + 1;
  const size_t perLine = size_t(std::ceil(std::max(ABox.Width(), 0.0f) / advance)) + 1;
  const size_t total = AWordWrap ? lines * perLine : SIZE_MAX;
  std::string fitted;
  size_t line = 0, inLine = 0, chars = 0;
  for (size_t i = 0; i < AText.size() && chars < total;) {
    // Each character is copied as its whole UTF-8 sequence; the length is clamped at the end of
    // the text, so a cut-off sequence is not read past.
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(AText[i])), AText.size() - i);
    if (AText[i] == '\n') {
      if (++line >= lines) break;
      inLine = 0;
    } else if (!AWordWrap && inLine >= perLine) {
      // The rest of this line lies beyond the box.
      i = AText.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    } else {
      ++inLine;
    }
    fitted.append(AText, i, n);
    ++chars;
    i += n;
  }
  return fitted;
}

TQUVFMXTreeView::TQUVFMXTreeView(rtl::TComponent* AOwner) : TQUVFMXTreeViewPublished(AOwner) {
  Fill().SetKind(fmx::TBrushKind::Solid);
  Stroke().SetKind(fmx::TBrushKind::Solid);
}

TQUVFMXTreeView::~TQUVFMXTreeView() { Destroying(); }

std::string TQUVFMXTreeView::GetVersion() { return GetVersionNumber(1, 0, 2, 4); }

fmx::TRectF TQUVFMXTreeView::CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ARect,
                                           bool AWordWrap) {
  fmx::TRectF r = ARect;
  // Empty text measures as a zero-size rectangle at the top-left corner.
  if (AText.empty()) return {r.Left, r.Top, r.Left, r.Top};
  // Mark-up is measured whole, as it is drawn; only plain text is cut to its box.
  const bool markUp = IsMarkUp(AText);
  // Only plain text longer than kMeasureWhole is cut before it is measured.
  const bool cut = !markUp && AText.size() > kMeasureWhole;
  if (markUp) {
    std::string anchor, strip, focus;
    float width = 0, height = 0;
    int32_t links = 0, mouseLink = 0;
    fmx::TRectF hover;
    HTMLDrawEx(ACanvas, AText, r, -1, -1, -1, -1, 0, false, true, false, false, false, AWordWrap, 0, 0, 0, 0,
               anchor, strip, focus, width, height, links, mouseLink, hover, 0, BitmapContainer(),
               AbsoluteOpacity(), false);
    r = {r.Left, r.Top, r.Left + width, r.Top + height};
  } else {
    std::string fitted;
    if (cut) fitted = FitText(ACanvas, AText, ARect, AWordWrap);
    ACanvas.MeasureText(r, cut ? fitted : AText, AWordWrap, {}, fmx::TTextAlign::Leading, fmx::TTextAlign::Leading);
  }
  // A text cut to its box fills the box at least; it takes no more than the box.
  if (cut) r.Bottom = std::min(r.Bottom, ARect.Bottom);
  return r;
}

// ---- Style adoption

void TQUVFMXTreeView::ApplyFMXStyle() {
  // FBlockUpdateNodeList stays set for the whole base-class style pass, which runs inside
  // ChangeInUpdate.
  TQUVFMXTreeViewFlagGuard block(FBlockUpdateNodeList);
  ChangeInUpdate(false, [this] { TQUVFMXTreeViewPublished::ApplyFMXStyle(); });
}

void TQUVFMXTreeView::ApplyHeaderFill(const fmx::TBrush& AFill) {
  TQUVFMXTreeViewPublished::ApplyHeaderFill(AFill);
  ColumnsAppearance()->TopFill() = AFill;
  ColumnsAppearance()->BottomFill() = AFill;
  GroupsAppearance()->TopFill() = AFill;
  GroupsAppearance()->BottomFill() = AFill;
}

void TQUVFMXTreeView::ApplyBackgroundFill(const fmx::TBrush& AFill) {
  TQUVFMXTreeViewPublished::ApplyBackgroundFill(AFill);
  // The stroke also takes the fill here, and a later ApplyBackgroundStroke replaces it.
  Fill() = AFill;
  Stroke() = AFill;
}

void TQUVFMXTreeView::ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) {
  TQUVFMXTreeViewPublished::ApplyBackgroundStroke(AStroke);
  Stroke() = AStroke;
  ColumnsAppearance()->TopStroke() = AStroke;
  ColumnsAppearance()->BottomStroke() = AStroke;
  GroupsAppearance()->TopStroke() = AStroke;
  GroupsAppearance()->BottomStroke() = AStroke;
}

void TQUVFMXTreeView::ApplySelectionFill(const fmx::TBrush& AFill) {
  TQUVFMXTreeViewPublished::ApplySelectionFill(AFill);
  NodesAppearance()->SelectedFill() = AFill;
}

void TQUVFMXTreeView::ApplyLineFill(const fmx::TBrush& AFill) {
  TQUVFMXTreeViewPublished::ApplyLineFill(AFill);
  NodesAppearance()->ExtendedFill() = AFill;
  // The cast copies only the TBrush part, so the stroke's own settings stay as they are.
  static_cast<fmx::TBrush&>(NodesAppearance()->ExtendedStroke()) = AFill;
}

void TQUVFMXTreeView::ApplyTextColor(fmx::TAlphaColor AColor) {
  TQUVFMXTreeViewPublished::ApplyTextColor(AColor);
  ColumnsAppearance()->SetTopFontColor(AColor);
  ColumnsAppearance()->SetBottomFontColor(AColor);
  GroupsAppearance()->SetTopFontColor(AColor);
  GroupsAppearance()->SetBottomFontColor(AColor);
}

void TQUVFMXTreeView::ApplyCustomStyle() {
  TQUVFMXTreeViewPublished::ApplyCustomStyle();
  CreateCheckBoxBitmaps();
  CreateRadioButtonBitmaps();
}

void TQUVFMXTreeView::ApplyDefaultStyle() {
  ChangeInUpdate(false, [this] {
    TQUVFMXTreeViewColumnsAppearance& c = *ColumnsAppearance();
    TQUVFMXTreeViewGroupsAppearance& g = *GroupsAppearance();
    // The colours are set first and the kinds after. The header and group fills end with kind
    // None, so their white is not painted.
    Fill().SetColor(0xFFFFFFFF);
    Stroke().SetColor(0xFFA9A9A9);
    for (fmx::TBrush* fill : {&c.TopFill(), &c.BottomFill(), &g.TopFill(), &g.BottomFill()}) fill->SetColor(0xFFFFFFFF);
    for (fmx::TBrush* stroke : std::initializer_list<fmx::TBrush*>{&c.TopStroke(), &c.BottomStroke(), &g.TopStroke(),
                                                                   &g.BottomStroke()})
      stroke->SetColor(0xFFA9A9A9);
    c.SetTopFontColor(0xFF808080);
    c.SetBottomFontColor(0xFF808080);
    g.SetTopFontColor(0xFF808080);
    g.SetBottomFontColor(0xFF808080);
    Fill().SetKind(fmx::TBrushKind::Solid);
    Stroke().SetKind(fmx::TBrushKind::Solid);
    for (fmx::TBrush* fill : {&c.TopFill(), &c.BottomFill(), &g.TopFill(), &g.BottomFill()})
      fill->SetKind(fmx::TBrushKind::None);
    for (fmx::TBrush* stroke : std::initializer_list<fmx::TBrush*>{&c.TopStroke(), &c.BottomStroke(), &g.TopStroke(),
                                                                   &g.BottomStroke()})
      stroke->SetKind(fmx::TBrushKind::Solid);
  });
}

// ---- Check box and radio button pictures

void TQUVFMXTreeView::TurnOffAnimation(fmx::TFmxObject* AObject) {
  // With every animation's duration at zero, a state set just before MakeScreenshot shows in its
  // final form.
  if (!AObject) return;
  if (auto* animation = dynamic_cast<fmx::TAnimation*>(AObject)) animation->SetDuration(0);
  for (fmx::TFmxObject* child : AObject->ChildList()) TurnOffAnimation(child);
}

template <class TControlClass>
void TQUVFMXTreeView::CaptureCheckPictures(std::unique_ptr<fmx::TBitmap>& AUnChecked,
                                           std::unique_ptr<fmx::TBitmap>& AChecked,
                                           std::unique_ptr<fmx::TBitmap>& AUnCheckedFocus,
                                           std::unique_ptr<fmx::TBitmap>& ACheckedFocus) {
  // The control has no owner and is freed by the unique pointer. It is square, has no text, and is
  // parented to the view only while the pictures are taken.
  auto control = std::make_unique<TControlClass>(nullptr);
  control->SetWidth(control->Height());
  control->SetText("");
  control->SetParent(this);
  control->SetIsChecked(false);
  TurnOffAnimation(control.get());
  // The focused look is painted without the focus, so no OnExit or OnEnter fires anywhere.
  for (bool focused : {false, true}) {
    control->SetFocusedLook(focused);
    control->SetIsChecked(false);
    (focused ? AUnCheckedFocus : AUnChecked) = control->MakeScreenshot();
    control->SetIsChecked(true);
    (focused ? ACheckedFocus : AChecked) = control->MakeScreenshot();
  }
  control->SetParent(nullptr);
}

void TQUVFMXTreeView::CreateCheckBoxBitmaps() {
  CaptureCheckPictures<fmx::TCheckBox>(FUnCheckedChk, FCheckedChk, FUnCheckedFocusChk, FCheckedFocusChk);
}

void TQUVFMXTreeView::CreateRadioButtonBitmaps() {
  CaptureCheckPictures<fmx::TRadioButton>(FUnCheckedRd, FCheckedRd, FUnCheckedFocusRd, FCheckedFocusRd);
}

void TQUVFMXTreeView::FixStroke(fmx::TCanvas& ACanvas) {
  const fmx::TStrokeBrush& stroke = ACanvas.Stroke();
  const bool visible = stroke.Color() != 0x00000000 && stroke.Kind() != fmx::TBrushKind::None;
  // A stroke with a visible colour and kind is kept, and so is any stroke over a gradient fill.
  // Otherwise the stroke takes the fill's brush, so the edges match the fill.
  if (visible || ACanvas.Fill().Kind() == fmx::TBrushKind::Gradient) return;
  static_cast<fmx::TBrush&>(ACanvas.Stroke()) = ACanvas.Fill();
}
