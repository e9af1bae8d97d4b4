/*
 * A label control that sends marked-up text through HTMLDrawEx and leaves plain text to the
 * inherited text shape. Every engine call starts with PrepareCanvas loading the label's font, fill
 * and stroke. Measure then runs the engine in measure-only mode for the size and the stripped
 * text. HTMLDrawOn measures first, shifts the rectangle by the text alignment, and runs the engine
 * a second time to draw or to find the anchor under a point. When no canvas is being painted, a 1
 * x 1 bitmap canvas stands in, and the property setters repaint only on a real change.
 */
#include "controls/FMX.QUVHTMLText.h"

#include <cmath>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLEngine.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Registers the class when the module is initialized; the flag only gives the lambda a place to
// run.
const bool GClassRegistered = [] {
  rtl::RegisterClass<TQUVFMXHTMLText>();
  return true;
}();

// A 1 x 1 bitmap whose canvas measures and hit-tests outside painting.
class TScratchCanvas {
 public:
  // BeginScene in the constructor and EndScene in the destructor make the canvas usable for
  // exactly the object's lifetime; copying is deleted so each scene is ended once.
  TScratchCanvas() : FBitmap(1, 1) { FBitmap.Canvas().BeginScene(); }
  ~TScratchCanvas() { FBitmap.Canvas().EndScene(); }
  TScratchCanvas(const TScratchCanvas&) = delete;
  TScratchCanvas& operator=(const TScratchCanvas&) = delete;
  TCanvas& Canvas() { return FBitmap.Canvas(); }

 private:
  TBitmap FBitmap;
};

}  // namespace

TQUVFMXHTMLText::TQUVFMXHTMLText(rtl::TComponent* AOwner) : TText(AOwner) {
  // Keeps the text shape's own colour in step with FFill; the call after it copies the starting
  // colour, since the handler only fires on later changes.
  FFill.OnChanged = [this] { SetColor(FFill.Color()); };
  SetColor(FFill.Color());
  // A label dropped on a form at design time shows its class name, but one read while its owner
  // loads keeps its streamed text.
  if (ComponentState().Contains(rtl::csDesigning) &&
      !(AOwner && AOwner->ComponentState().Contains(rtl::csLoading)))
    SetText(ClassName());
}

bool TQUVFMXHTMLText::IsHTML() const {
  // DisplayHTML on forces the plain path, so even text full of tags is drawn as it stands.
  if (FDisplayHTML) return false;
  const std::string& text = Text();
  return text.find("</") != std::string::npos || text.find("/>") != std::string::npos ||
         rtl::ContainsText(text, "<BR>");
}

// The engine takes these three as its starting font and colours and restores them when it ends.
void TQUVFMXHTMLText::PrepareCanvas(TCanvas& ACanvas) {
  ACanvas.SetFont(Font());
  ACanvas.SetFill(FFill);
  ACanvas.SetStroke(FStroke);
}

TQUVFMXHTMLText::TMeasured TQUVFMXHTMLText::Measure(TCanvas& ACanvas, const TRectF& ARect) {
  TMeasured m;
  std::string anchor, focus;
  int32_t links = 0, mouseLink = -1;
  TRectF hover;
  // The point is -1, -1, no focus or hover link, ACheckAnchor off and ACheckOnly on, so the engine
  // only lays out and returns the size into m.Width and m.Height and the text without tags into
  // m.Strip.
  HTMLDrawEx(ACanvas, Text(), ARect, -1, -1, -1, -1, FShadowOffset, false, true, false, false,
             false, WordWrap(), FURLColor, 0, 0, FShadowColor, anchor, m.Strip, focus, m.Width,
             m.Height, links, mouseLink, hover, 0, FBitmapContainer, AbsoluteOpacity(),
             FURLUnderline);
  return m;
}

TQUVFMXHTMLText::TMeasured TQUVFMXHTMLText::Measure(const TRectF& ARect) {
  TScratchCanvas scratch;
  // Prepared like the paint canvas, so a measurement taken outside painting uses the label's font.
  PrepareCanvas(scratch.Canvas());
  return Measure(scratch.Canvas(), ARect);
}

void TQUVFMXHTMLText::HTMLDrawOn(TCanvas& ACanvas, bool TestAnchor, float X, float Y,
                                 std::string& Anchor) {
  // Restores the canvas's font, fill and stroke after PrepareCanvas has changed them.
  TCanvasStateGuard guard(ACanvas);
  PrepareCanvas(ACanvas);
  TRectF r = LocalRect();
  // Measured on the same canvas and rectangle that are drawn on, so the alignment below works from
  // the size that will be drawn.
  const TMeasured size = Measure(ACanvas, r);
  // Leading gives 0, Center half the free space, Trailing all of it; with a rectangle 40 high and
  // text 16 high, Center moves the top down by 12 and Trailing by 24. Text larger than the
  // rectangle gives a negative shift, moving it up or left.
  auto shift = [](TTextAlign AAlign, float ASpace) {
    if (AAlign == TTextAlign::Center) return ASpace / 2;
    return AAlign == TTextAlign::Trailing ? ASpace : 0.0f;
  };
  r.Top += shift(TextSettings().VertAlign(), r.Height() - size.Height);
  r.Left += shift(TextSettings().HorzAlign(), r.Width() - size.Width);
  std::string strip, focus;
  float width = 0, height = 0;
  int32_t links = 0, mouseLink = -1;
  TRectF hover;
  // The engine takes whole-number coordinates, so X and Y are rounded to the nearest integer; with
  // TestAnchor off, ACheckOnly off means the engine draws.
  HTMLDrawEx(ACanvas, Text(), r, int32_t(std::nearbyint(X)), int32_t(std::nearbyint(Y)), -1, -1,
             FShadowOffset, TestAnchor, false, false, false, false, WordWrap(), FURLColor, 0, 0,
             FShadowColor, Anchor, strip, focus, width, height, links, mouseLink, hover, 0,
             FBitmapContainer, AbsoluteOpacity(), FURLUnderline);
}

void TQUVFMXHTMLText::HTMLDraw(bool TestAnchor, float X, float Y, std::string& Anchor) {
  // A canvas exists while the label is being painted; otherwise a scratch canvas is used, which
  // draws nothing visible but can still hit-test.
  if (TCanvas* canvas = Canvas()) {
    HTMLDrawOn(*canvas, TestAnchor, X, Y, Anchor);
    return;
  }
  TScratchCanvas scratch;
  HTMLDrawOn(scratch.Canvas(), TestAnchor, X, Y, Anchor);
}

std::string TQUVFMXHTMLText::AnchorAt(float X, float Y) {
  std::string anchor;
  HTMLDraw(true, X, Y, anchor);
  return anchor;
}

float TQUVFMXHTMLText::GetTextWidth() {
  // Marked-up text is laid out by the engine in the local rectangle, so wrapping counts; plain
  // text is measured as one string with the label's font.
  if (IsHTML()) return Measure(LocalRect()).Width;
  TScratchCanvas scratch;
  PrepareCanvas(scratch.Canvas());
  return scratch.Canvas().TextWidth(Text());
}

float TQUVFMXHTMLText::GetTextHeight() {
  if (IsHTML()) return Measure(LocalRect()).Height;
  TScratchCanvas scratch;
  PrepareCanvas(scratch.Canvas());
  return scratch.Canvas().TextHeight(Text());
}

std::string TQUVFMXHTMLText::GetStrippedHTMLText() {
  return IsHTML() ? Measure(LocalRect()).Strip : Text();
}

void TQUVFMXHTMLText::SetBounds(float X, float Y, float AWidth, float AHeight) {
  if (AutoSize() && IsHTML()) {
    // Laid out in the width asked for, so that wrapped text wraps where the caller expects.
    const TMeasured size = Measure(TRectF(0, 0, AWidth, AHeight));
    AWidth = size.Width;
    AHeight = size.Height;
  }
  // With AutoSize on and mark-up present, the measured size has replaced the requested one before
  // the base class applies it.
  TText::SetBounds(X, Y, AWidth, AHeight);
}

void TQUVFMXHTMLText::SetText(const std::string& AValue) {
  TText::SetText(AValue);
  Repaint();
}

void TQUVFMXHTMLText::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TText::MouseDown(Button, Shift, X, Y);
  // Plain-text labels have no anchors, so the click goes only to the base class.
  if (!IsHTML()) return;
  const std::string anchor = AnchorAt(X, Y);
  // An empty reference means the point is over no anchor; the event also needs a handler.
  if (!anchor.empty() && OnAnchorClick) OnAnchorClick(this, anchor);
}

void TQUVFMXHTMLText::MouseMove(TShiftState Shift, float X, float Y) {
  TText::MouseMove(Shift, X, Y);
  // Each mouse move runs a full hit-test pass of the engine to choose between the hand and the
  // default cursor.
  if (IsHTML()) SetCursor(AnchorAt(X, Y).empty() ? crDefault : crHandPoint);
}

void TQUVFMXHTMLText::Paint() {
  if (!IsHTML()) {
    TText::Paint();
    return;
  }
  std::string anchor;
  HTMLDraw(false, -1, -1, anchor);
}

void TQUVFMXHTMLText::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TText::Notification(AComponent, AOperation);
  // Forgets the container when it is freed, so the engine is no longer handed a pointer to it.
  if (AOperation == rtl::opRemove && AComponent == FBitmapContainer) FBitmapContainer = nullptr;
}

void TQUVFMXHTMLText::SetAdaptToStyle(bool Value) {
  FAdaptToStyle = Value;
  if (Value)
    ApplyFMXStyle();
  else
    ApplyDefaultStyle();
}

void TQUVFMXHTMLText::ApplyFMXStyle() {
  // FAdaptedToStyle records that the style colour was applied, so turning the option off, or
  // leaving the scene, restores black once and not on every later call.
  if (FAdaptToStyle && Scene()) {
    if (TFmxObject* style = TStyleManager::StyleForScene(Scene()))
      FFill.SetColor(TQUVFMXBaseControl::GetStyleTextColor(style));
    FAdaptedToStyle = true;
  } else if (FAdaptedToStyle) {
    ApplyDefaultStyle();
    FAdaptedToStyle = false;
  }
  Repaint();
}

void TQUVFMXHTMLText::ApplyDefaultStyle() { FFill = TBrush(TBrushKind::Solid, TAlphaColors::Black); }

void TQUVFMXHTMLText::SetFill(const TBrush& AValue) { FFill = AValue; }

void TQUVFMXHTMLText::SetStroke(const TStrokeBrush& AValue) { FStroke = AValue; }

void TQUVFMXHTMLText::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  if (FBitmapContainer == AValue) return;
  // The free notice moves from the old container to the new one, so Notification hears only about
  // the container in use.
  if (FBitmapContainer) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  if (FBitmapContainer) FBitmapContainer->FreeNotification(this);
  Repaint();
}

void TQUVFMXHTMLText::SetURLColor(TAlphaColor AValue) {
  if (FURLColor == AValue) return;
  FURLColor = AValue;
  Repaint();
}

void TQUVFMXHTMLText::SetShadowOffset(int32_t AValue) {
  if (FShadowOffset == AValue) return;
  FShadowOffset = AValue;
  Repaint();
}

void TQUVFMXHTMLText::SetShadowColor(TAlphaColor AValue) {
  if (FShadowColor == AValue) return;
  FShadowColor = AValue;
  Repaint();
}

void TQUVFMXHTMLText::SetDisplayHTML(bool AValue) {
  if (FDisplayHTML == AValue) return;
  FDisplayHTML = AValue;
  Repaint();
}

void TQUVFMXHTMLText::SetURLUnderline(bool AValue) {
  if (FURLUnderline == AValue) return;
  FURLUnderline = AValue;
  Repaint();
}

std::string TQUVFMXHTMLText::Version() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 5, 3, 2);
}
