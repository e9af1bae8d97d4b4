#include "platform/fmx/QtText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "platform/fmx/QtBridge.h"

namespace fmx {
namespace {

const QString kEllipsis = QString(QChar(0x2026));

QString Trimmed(const QFontMetricsF& AMetrics, const QString& AText, qreal AWidth,
                TTextTrimming ATrimming) {
  if (AMetrics.horizontalAdvance(AText) <= AWidth) return AText;
  if (ATrimming == TTextTrimming::Character)
    return AMetrics.elidedText(AText, Qt::ElideRight, AWidth);
  // Word trimming: the longest text left after dropping whole words from the end (with the
  // blanks around the cut) that fits with the ellipsis. Each shorter candidate is a prefix of
  // the one before, so their widths fall and a binary search finds it: a long text costs a
  // few measurements instead of one per word.
  struct TCandidate {
    qsizetype Start, Length;
  };
  std::vector<TCandidate> candidates;
  qsizetype start = 0, end = AText.size();
  for (;;) {
    const qsizetype blank = end > start ? AText.lastIndexOf(QChar(' '), end - 1) : -1;
    if (blank <= start) break;
    qsizetype first = start, last = blank;
    while (first < last && AText[first].isSpace()) ++first;
    while (last > first && AText[last - 1].isSpace()) --last;
    if (last == first) break;
    candidates.push_back({first, last - first});
    start = first;
    end = last;
  }
  auto textOf = [&](size_t i) { return AText.mid(candidates[i].Start, candidates[i].Length) + kEllipsis; };
  size_t lo = 0, hi = candidates.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (AMetrics.horizontalAdvance(textOf(mid)) <= AWidth)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < candidates.size() ? textOf(lo) : AMetrics.elidedText(AText, Qt::ElideRight, AWidth);
}

}  // namespace

qreal AlignOffset(TTextAlign AAlign, qreal ASpace, bool ARightToLeft) {
  if (ARightToLeft && AAlign != TTextAlign::Center)
    AAlign = AAlign == TTextAlign::Leading ? TTextAlign::Trailing : TTextAlign::Leading;
  switch (AAlign) {
    case TTextAlign::Leading: return 0;
    case TTextAlign::Center: return ASpace / 2;
    case TTextAlign::Trailing: return ASpace;
  }
  return 0;
}

TQtTextBlock LayoutText(const TFont& AFont, const std::string& AText, const TQtTextParams& P) {
  TQtTextBlock block;
  block.Font = ToQFont(AFont);
  QFontMetricsF metrics(block.Font, MeasureDevice());
  block.Ascent = metrics.ascent();

  QString text = ToQString(AText);
  // Control characters other than line breaks and tabs take no room and draw nothing (Qt
  // would draw a missing-glyph box).
  text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t'; });
  text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  text.replace(QChar('\n'), QChar::LineSeparator);
  text.replace(QChar('\r'), QChar::LineSeparator);

  QTextLayout layout(text, block.Font, MeasureDevice());
  QTextOption option;
  option.setWrapMode(P.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  const qreal boxWidth = P.Box.Width();
  struct TRaw {
    QString Text;
    qreal Width, Height;
  };
  std::vector<TRaw> raw;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(P.WordWrap ? std::max<qreal>(boxWidth, 0) : 1e9);
    QString s = text.mid(line.textStart(), line.textLength());
    bool explicitBreak = s.endsWith(QChar::LineSeparator);
    if (explicitBreak) s.chop(1);
    bool lastLine = line.textStart() + line.textLength() >= text.size();
    // A line broken by wrapping does not count its trailing blanks; any other line does.
    qreal width = (explicitBreak || lastLine) ? metrics.horizontalAdvance(s) : line.naturalTextWidth();
    raw.push_back({s, width, line.height()});
  }
  layout.endLayout();

  if (P.Trimming != TTextTrimming::None) {
    if (P.WordWrap) {
      // Keep the lines that fit the height (at least one); the last kept one takes the rest.
      qreal h = 0;
      size_t keep = 0;
      while (keep < raw.size() && (keep == 0 || h + raw[keep].Height <= P.Box.Height())) {
        h += raw[keep].Height;
        ++keep;
      }
      if (keep < raw.size()) {
        QString rest = raw[keep - 1].Text;
        for (size_t i = keep; i < raw.size(); ++i) rest += QChar(' ') + raw[i].Text;
        raw.resize(keep);
        raw.back().Text = Trimmed(metrics, rest, boxWidth, P.Trimming);
        raw.back().Width = metrics.horizontalAdvance(raw.back().Text);
      }
    }
    for (TRaw& r : raw) {
      if (r.Width <= boxWidth) continue;
      r.Text = Trimmed(metrics, r.Text, boxWidth, P.Trimming);
      r.Width = metrics.horizontalAdvance(r.Text);
    }
  }

  qreal total = 0;
  for (const TRaw& r : raw) total += r.Height;
  qreal y = P.Box.Top + AlignOffset(P.VertAlign, P.Box.Height() - total, false);
  const qreal top = y;
  qreal left = P.Box.Left, right = P.Box.Left;
  for (const TRaw& r : raw) {
    qreal x = P.Box.Left + AlignOffset(P.HorzAlign, boxWidth - r.Width, P.RightToLeft);
    if (block.Lines.empty() || x < left) left = x;
    if (block.Lines.empty() || x + r.Width > right) right = x + r.Width;
    block.Lines.push_back({r.Text, QPointF(x, y), r.Width});
    y += r.Height;
  }
  block.Bounds = TRectF(float(left), float(top), float(right), float(top + total));
  return block;
}

void DrawTextBlock(QPainter& APainter, const TQtTextBlock& ABlock) {
  APainter.setFont(ABlock.Font);
  for (const TQtTextLine& line : ABlock.Lines)
    if (!line.Text.isEmpty())
      APainter.drawText(QPointF(line.TopLeft.x(), line.TopLeft.y() + ABlock.Ascent), line.Text);
}

}  // namespace fmx
