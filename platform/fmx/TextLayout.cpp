/*
 * Lays text out through Qt for caret work, and leaves drawing and box measuring to the canvas's
 * own layout routines. Cache() builds a shared TTextLayoutCache keyed on text, font, wrap flag and
 * wrap width. The cache holds the rewritten UTF-16 string and its boundaries at once, but shapes
 * lines only when Lines() is first asked for. Hit testing, caret boxes and range boxes all place
 * each line through LineOrigin, which applies the alignments to the line's visible width and to
 * the whole text's height. TTextWidths measures one-line texts with font metrics and hands texts
 * of several lines to a full layout.
 */
#include "platform/fmx/TextLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtText.h"
#include "platform/fmx/QtTextBoundaries.h"

namespace fmx {

// The Qt layout of one text in one font (and wrap width), with its boundaries. Line breaks
// become Qt's line separator; a carriage return before a line feed and the other control
// characters take no room. Each keeps its place, so positions stay the text's own. The lines
// are laid out on first use, so boundary work alone costs no shaping.
struct TTextLayoutCache {
  std::string Text;
  TFont Font;
  bool WordWrap = false;
  float WrapWidth = 0;
  // The text after LaidOut. It has exactly as many units as the text's UTF-16 form, so its indices
  // are caret positions.
  QString Laid;
  TQtTextBoundaries Boundaries;
  const QTextLayout& Lines() const;
  // Calls Lines() first because FHeight is only set when the lines are laid out.
  float Height() const {
    Lines();
    return FHeight;
  }

 private:
  // Empty until Lines() first runs; mutable so that const queries can fill it.
  mutable std::optional<QTextLayout> FLayout;
  mutable float FHeight = 0;
};

namespace {

// Swaps characters one for one, never inserting or removing. Example: "a\r\nb" becomes a, a
// character that takes no room, a line separator, then b. The pair still holds two positions but
// breaks the line once. Tabs stay as they are.
QString LaidOut(const QString& AText) {
  QString s = AText;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
      s[i] = QChar(0x200B);
    else if (c == u'\n' || c == u'\r')
      s[i] = QChar::LineSeparator;
    else if (c < 0x20 && c != u'\t')
      s[i] = QChar(0x200B);
  }
  return s;
}

// The end of a line before its closing break (with the carriage return before it).
int VisibleEnd(const QString& AText, const QTextLine& ALine) {
  // Example: a line "ab" closed by CR LF spans textStart to textStart+4. The end steps back over
  // the separator and the room-less character to textStart+2. A line that wraps without a break
  // keeps its full end.
  int end = ALine.textStart() + ALine.textLength();
  if (end > ALine.textStart() && AText[end - 1] == QChar::LineSeparator) {
    --end;
    if (end > ALine.textStart() && AText[end - 1] == QChar(0x200B)) --end;
  }
  return end;
}

constexpr qreal kFarOut = 1e6;

}  // namespace

TRectF TTextLayout::TextRect() const {
  // Measures with the same options RenderLayout passes to FillText, so the rectangle matches what
  // is drawn rather than the cached Qt layout.
  TRectF box(FTopLeft, FMaxSize.Width, FMaxSize.Height);
  return LayoutText(FFont, FText, {box, FWordWrap, FHorizontalAlign, FVerticalAlign, FTrimming, false})
      .Bounds;
}

void TTextLayout::RenderLayout(TCanvas& ACanvas) const {
  // The guard restores the canvas state on return, which is how fill, font and clip are kept.
  TCanvasStateGuard guard(ACanvas);
  // A text that does not fit (untrimmed, or taller than the box) is cut at the box.
  auto span = [](float AStart, float ASize) {
    // Example: an X of 10 and a width of 100 clip to 10..110, while a width of 65535 or more clips
    // to -1e6..1e6.
    return ASize >= MaxLayoutSize ? std::pair(float(-kFarOut), float(kFarOut)) : std::pair(AStart, AStart + ASize);
  };
  const auto [left, right] = span(FTopLeft.X, FMaxSize.Width);
  const auto [top, bottom] = span(FTopLeft.Y, FMaxSize.Height);
  ACanvas.IntersectClipRect(TRectF(left, top, right, bottom));
  ACanvas.SetFont(FFont);
  ACanvas.SetFill(TBrush(TBrushKind::Solid, FColor));
  ACanvas.FillText(TRectF(FTopLeft, FMaxSize.Width, FMaxSize.Height), FText, FWordWrap, FOpacity,
                   {}, FHorizontalAlign, FVerticalAlign, FTrimming);
}

const QTextLayout& TTextLayoutCache::Lines() const {
  if (FLayout) return *FLayout;
  // Shapes Laid, not FText, so Qt's cursor indices stay the text's positions.
  QTextLayout& layout = FLayout.emplace(Laid, ToQFont(Font));
  layout.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Unwrapped lines get a very large width, so only the separators end them.
    line.setLineWidth(WordWrap ? WrapWidth : 1e9);
    // Stacks lines downward from y = 0, so line.y() is measured from the text's top and y ends as
    // the total height.
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  FHeight = float(y);
  return layout;
}

const TTextLayoutCache& TTextLayout::Cache() const {
  // The wrap width keys the cache only when wrapping, so unwrapped layouts in boxes of any width
  // share one cache; a negative width counts as 0.
  const float wrapWidth = FWordWrap ? std::max(FMaxSize.Width, 0.0f) : 0;
  if (FCache && FCache->Text == FText && FCache->Font == FFont && FCache->WordWrap == FWordWrap &&
      FCache->WrapWidth == wrapWidth)
    return *FCache;
  // A change builds a new cache object instead of editing the old one, which copies of this layout
  // may still hold.
  auto c = std::make_shared<TTextLayoutCache>();
  c->Text = FText;
  c->Font = FFont;
  c->WordWrap = FWordWrap;
  c->WrapWidth = wrapWidth;
  c->Laid = LaidOut(ToQString(FText));
  c->Boundaries = TQtTextBoundaries(c->Laid);
  FCache = std::move(c);
  return *FCache;
}

namespace {

// The offset of a line's start against the layout's origin, by the alignments.
QPointF LineOrigin(const TTextLayoutCache& C, const QTextLine& ALine, TPointF ATopLeft, TSizeF ABox,
                   TTextAlign AHorz, TTextAlign AVert, bool ALast) {
  // A line ending at a break, or the last line, is measured from its start to its visible end, so
  // a trailing separator adds no width; a wrapped line uses Qt's natural width.
  const bool explicitEnd = VisibleEnd(C.Laid, ALine) != ALine.textStart() + ALine.textLength();
  const qreal width = (explicitEnd || ALast)
                          ? ALine.cursorToX(VisibleEnd(C.Laid, ALine)) - ALine.cursorToX(ALine.textStart())
                          : ALine.naturalTextWidth();
  // The vertical offset comes from the whole text's height, so it is the same for every line.
  return QPointF(ATopLeft.X + AlignOffset(AHorz, ABox.Width - width, false),
                 ATopLeft.Y + AlignOffset(AVert, ABox.Height - C.Height(), false));
}

int LineIndexOf(const QTextLayout& ALayout, int APos) {
  const int n = ALayout.lineCount();
  for (int i = 0; i < n; ++i) {
    QTextLine line = ALayout.lineAt(i);
    if (APos < line.textStart() + line.textLength()) return i;
  }
  return n - 1;
}

}  // namespace

int TTextLayout::Length() const { return int(Cache().Laid.size()); }

int TTextLayout::PositionAtPoint(TPointF P) const {
  const TTextLayoutCache& c = Cache();
  const int n = c.Lines().lineCount();
  if (n == 0) return 0;
  // Only this origin's y is used, and y is the same for every line.
  QPointF origin = LineOrigin(c, c.Lines().lineAt(0), FTopLeft, FMaxSize, FHorizontalAlign,
                              FVerticalAlign, n == 1);
  // A point below every line takes the last line; a point above the first line takes the first,
  // since that line's bottom already lies below it.
  int index = n - 1;
  for (int i = 0; i < n; ++i) {
    QTextLine line = c.Lines().lineAt(i);
    if (P.Y < origin.y() + line.y() + line.height()) {
      index = i;
      break;
    }
  }
  QTextLine line = c.Lines().lineAt(index);
  // Recomputed for the chosen line, because its horizontal offset depends on that line's width.
  origin = LineOrigin(c, line, FTopLeft, FMaxSize, FHorizontalAlign, FVerticalAlign, index == n - 1);
  // Qt's fixed-point x overflows far out; nothing lies that far anyway.
  const qreal x = std::clamp<qreal>(P.X - origin.x(), -kFarOut, kFarOut);
  int pos = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
  // Keeps a click past a line's end before its closing break, not after the separator.
  pos = std::clamp(pos, line.textStart(), VisibleEnd(c.Laid, line));
  return SnapToGrapheme(pos);
}

TRectF TTextLayout::CaretRect(int APos) const {
  const TTextLayoutCache& c = Cache();
  const int n = c.Lines().lineCount();
  // With no lines, the caret box is zero-sized at TopLeft.
  if (n == 0) return TRectF(FTopLeft.X, FTopLeft.Y, FTopLeft.X, FTopLeft.Y);
  APos = std::clamp(APos, 0, int(c.Laid.size()));
  const int index = LineIndexOf(c.Lines(), APos);
  QTextLine line = c.Lines().lineAt(index);
  QPointF origin = LineOrigin(c, line, FTopLeft, FMaxSize, FHorizontalAlign, FVerticalAlign, index == n - 1);
  const float x = float(origin.x() + line.cursorToX(APos));
  const float top = float(origin.y() + line.y());
  return TRectF(x, top, x, top + float(line.height()));
}

std::vector<TRectF> TTextLayout::RegionForRange(TTextRange R) const {
  std::vector<TRectF> boxes;
  const TTextLayoutCache& c = Cache();
  const int n = c.Lines().lineCount();
  // A range that covers part of a grapheme covers all of it. Example: [0,1) over a surrogate pair
  // at 0..2 snaps its end to 0, which is short of 1, so the end becomes 2.
  const int from = SnapToGrapheme(R.Pos);
  int to = SnapToGrapheme(R.End());
  if (to < R.End()) to = NextGrapheme(to);
  for (int i = 0; i < n; ++i) {
    QTextLine line = c.Lines().lineAt(i);
    const int start = line.textStart(), end = start + line.textLength();
    const int a = std::max(from, start), b = std::min(to, end);
    // Skips lines that the range does not touch.
    if (a >= b) continue;
    QPointF origin = LineOrigin(c, line, FTopLeft, FMaxSize, FHorizontalAlign, FVerticalAlign, i == n - 1);
    const int visibleEnd = VisibleEnd(c.Laid, line);
    // Positions past the visible end clamp to it, so a selected line break adds no width. min and
    // max put the box left to right whatever order cursorToX gives the two x values in.
    const qreal x1 = line.cursorToX(std::min(a, visibleEnd)), x2 = line.cursorToX(std::min(b, visibleEnd));
    const float top = float(origin.y() + line.y());
    boxes.emplace_back(float(origin.x() + std::min(x1, x2)), top, float(origin.x() + std::max(x1, x2)),
                       top + float(line.height()));
  }
  return boxes;
}

// Grapheme and word queries read only the cached boundaries and never call Lines(), so they cost
// no shaping.
int TTextLayout::SnapToGrapheme(int APos) const { return Cache().Boundaries.SnapToGrapheme(APos); }
int TTextLayout::NextGrapheme(int APos) const { return Cache().Boundaries.NextGrapheme(APos); }
int TTextLayout::PreviousGrapheme(int APos) const { return Cache().Boundaries.PreviousGrapheme(APos); }
int TTextLayout::NextWordStart(int APos) const { return Cache().Boundaries.NextWordStart(APos); }
int TTextLayout::PreviousWordStart(int APos) const { return Cache().Boundaries.PreviousWordStart(APos); }
TTextRange TTextLayout::WordAt(int APos) const { return Cache().Boundaries.WordAt(APos); }

// ---- TTextWidths

struct TTextWidths::TImpl {
  // Keeps the font for the multi-line path, and metrics measured against MeasureDevice for the
  // one-line path.
  explicit TImpl(const TFont& AFont) : Font(AFont), Metrics(ToQFont(AFont), MeasureDevice()) {}
  TFont Font;
  QFontMetricsF Metrics;
};

TTextWidths::TTextWidths(const TFont& AFont) : FImpl(std::make_unique<TImpl>(AFont)) {}

TTextWidths::~TTextWidths() = default;

float TTextWidths::Width(const std::string& AText) const {
  // Several lines take the full layout; one line measures as the layout measures its last.
  if (AText.find_first_of("\r\n") != std::string::npos) {
    TTextLayout layout;
    layout.SetFont(FImpl->Font);
    layout.SetText(AText);
    return layout.TextWidth();
  }
  QString text = ToQString(AText);
  // Drops the control characters that LaidOut makes take no room, so one line measures as the
  // layout measures it.
  text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
  return float(FImpl->Metrics.horizontalAdvance(text));
}

}  // namespace fmx
