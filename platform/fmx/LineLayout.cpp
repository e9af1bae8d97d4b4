/*
 * Holds one line's text in two forms: the units as given and a Qt copy with control characters
 * swapped one for one, so both use the same positions. The line is cut into pieces, each measured
 * by its own QTextLayout; the pieces' lefts are running sums of widths, so a position's x is a
 * binary search plus a lookup in the piece's own x table. SetText finds the changed span by common
 * prefix and suffix and re-splits only the pieces around it, shifting later pieces. Grapheme and
 * word boundaries are built on demand and dropped on every text change.
 */
#include "platform/fmx/LineLayout.h"

#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtTextBoundaries.h"

namespace fmx {

namespace {

// A piece ends after a space once it holds kMinPiece units, and at kMaxPiece (on a grapheme
// boundary) without one: short enough to lay out in microseconds, long enough that a search
// over the pieces stays short.
constexpr int kMinPiece = 32, kMaxPiece = 128;

struct TPiece {
  int Start = 0, Length = 0;
  double Left = 0;  // x of the piece's start
  float Width = 0;
  // Empty until XOf fills it; still valid after a shift, since its values are relative to the
  // piece's start.
  mutable std::vector<float> X;  // x of each position inside, from the piece's start
  int End() const { return Start + Length; }
};

// Control characters other than tab become U+200B, a zero-width space, one unit for one, so no
// offsets move.
char16_t LaidUnit(char16_t C) { return C < 0x20 && C != u'\t' ? char16_t(0x200B) : C; }

}  // namespace

struct TLineLayout::TImpl {
  std::u16string Units;
  QString Laid;  // the units with the control characters made zero-width
  TFont Font;
  QFont QtFont = ToQFont(TFont());
  std::vector<TPiece> Pieces;
  std::optional<TQtTextBoundaries> Bounds;

  const TQtTextBoundaries& Boundaries() {
    if (!Bounds) Bounds.emplace(Laid);
    return *Bounds;
  }

  void LayOut(QTextLayout& ALayout, const TPiece& P) const {
    ALayout.setText(Laid.mid(P.Start, P.Length));
    ALayout.setFont(QtFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    ALayout.setTextOption(option);
    ALayout.beginLayout();
    ALayout.createLine().setLineWidth(1e9);
    ALayout.endLayout();
  }

  TPiece Measured(int AStart, int ALength) const {
    TPiece p;
    p.Start = AStart;
    p.Length = ALength;
    QTextLayout layout;
    LayOut(layout, p);
    p.Width = float(layout.lineAt(0).horizontalAdvance());
    return p;
  }

  // Length + 1 entries, positions 0 through Length, so the piece's end has an x too.
  const std::vector<float>& XOf(const TPiece& P) const {
    if (!P.X.empty()) return P.X;
    QTextLayout layout;
    LayOut(layout, P);
    const QTextLine line = layout.lineAt(0);
    P.X.resize(size_t(P.Length) + 1);
    for (int i = 0; i <= P.Length; ++i) P.X[size_t(i)] = float(line.cursorToX(i));
    return P.X;
  }

  // Splits [AFrom, ATo) of the held text into measured pieces.
  void Split(int AFrom, int ATo, std::vector<TPiece>& AOut) {
    const TQtTextBoundaries& b = Boundaries();
    for (int start = AFrom; start < ATo;) {
      int end = ATo;
      // Only a span longer than kMaxPiece is cut; the search runs back from start + 128 to start +
      // 32 for a boundary just after a space, e.g. a space at 99 ends the piece at 100.
      if (ATo - start > kMaxPiece) {
        end = 0;
        for (int p = start + kMaxPiece; p >= start + kMinPiece && !end; --p)
          if (Laid[p - 1] == u' ' && b.IsGraphemeBoundary(p)) end = p;
        if (!end) end = b.SnapToGrapheme(start + kMaxPiece);
        // If snapping falls back to the start, the piece takes at least one whole grapheme, so the
        // loop always advances.
        if (end <= start) end = b.NextGrapheme(start);
      }
      AOut.push_back(Measured(start, end - start));
      start = end;
    }
  }

  void PlaceFrom(size_t AIndex) {
    // Starts from the right edge of the piece before, so pieces before AIndex keep their lefts.
    double left = AIndex > 0 ? Pieces[AIndex - 1].Left + Pieces[AIndex - 1].Width : 0;
    for (size_t i = AIndex; i < Pieces.size(); ++i) {
      Pieces[i].Left = left;
      left += Pieces[i].Width;
    }
  }

  // The index of the piece holding APos (the last piece at the end).
  size_t PieceAt(int APos) const {
    auto it = std::upper_bound(Pieces.begin(), Pieces.end(), APos,
                               [](int P, const TPiece& Piece) { return P < Piece.Start; });
    // A position on a boundary belongs to the later piece: with starts 0, 100, 180, position 100
    // gives piece 1 and the text's end gives piece 2.
    return it == Pieces.begin() ? 0 : size_t(it - Pieces.begin()) - 1;
  }

  void MeasureAll() {
    Pieces.clear();
    // An empty text yields no pieces.
    Split(0, int(Units.size()), Pieces);
    PlaceFrom(0);
  }
};

TLineLayout::TLineLayout() : FImpl(std::make_unique<TImpl>()) {}

TLineLayout::TLineLayout(TLineLayout&&) noexcept = default;
TLineLayout& TLineLayout::operator=(TLineLayout&&) noexcept = default;
TLineLayout::~TLineLayout() = default;

const std::u16string& TLineLayout::Units() const { return FImpl->Units; }

void TLineLayout::SetFont(const TFont& AValue) {
  if (AValue == FImpl->Font) return;
  FImpl->Font = AValue;
  FImpl->QtFont = ToQFont(AValue);
  FImpl->MeasureAll();
}

void TLineLayout::SetText(const std::u16string& AUnits) {
  TImpl& m = *FImpl;
  if (AUnits == m.Units) return;
  // The changed part: old [from, oldEnd) became new [from, newEnd).
  const size_t shorter = std::min(m.Units.size(), AUnits.size());
  const size_t from =
      size_t(std::mismatch(m.Units.begin(), m.Units.begin() + ptrdiff_t(shorter), AUnits.begin()).first -
             m.Units.begin());
  size_t tail = 0;
  while (tail < shorter - from && m.Units.rbegin()[ptrdiff_t(tail)] == AUnits.rbegin()[ptrdiff_t(tail)]) ++tail;
  const int oldEnd = int(m.Units.size() - tail), delta = int(AUnits.size()) - int(m.Units.size());
  QString inserted = QString::fromUtf16(AUnits.data() + from, qsizetype(AUnits.size() - tail - from));
  for (QChar& c : inserted) c = QChar(LaidUnit(c.unicode()));
  m.Laid.replace(qsizetype(from), qsizetype(size_t(oldEnd) - from), inserted);
  m.Units = AUnits;
  m.Bounds.reset();
  // With no old pieces or no new text there is nothing to patch.
  if (m.Pieces.empty() || AUnits.empty()) {
    m.MeasureAll();
    return;
  }
  // The pieces the change touches, and one on either side (a mark may join the character
  // before it, a space end a piece anew), are measured again.
  const size_t first = m.PieceAt(int(from)) > 0 ? m.PieceAt(int(from)) - 1 : 0;
  const size_t last = std::min(m.PieceAt(oldEnd) + 1, m.Pieces.size() - 1);
  // The end is a position in the new text, hence shifted by delta; the start lies before the
  // change and needs no shift.
  const int start = m.Pieces[first].Start, end = m.Pieces[last].End() + delta;
  std::vector<TPiece> fresh;
  m.Split(start, end, fresh);
  // Pieces past last are shifted before the erase, while their indices still hold.
  for (size_t i = last + 1; i < m.Pieces.size(); ++i) m.Pieces[i].Start += delta;
  m.Pieces.erase(m.Pieces.begin() + ptrdiff_t(first), m.Pieces.begin() + ptrdiff_t(last) + 1);
  m.Pieces.insert(m.Pieces.begin() + ptrdiff_t(first), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
  m.PlaceFrom(first);
}

// The position is clamped to 0..Length; the end reads the last piece's final x entry.
float TLineLayout::PositionX(int APos) const {
  const TImpl& m = *FImpl;
  if (m.Pieces.empty()) return 0;
  APos = std::clamp(APos, 0, Length());
  const TPiece& p = m.Pieces[m.PieceAt(APos)];
  return float(p.Left + m.XOf(p)[size_t(APos - p.Start)]);
}

int TLineLayout::PositionAtX(float X) const {
  const TImpl& m = *FImpl;
  // Finds the first piece whose right edge reaches X; an X past the last piece, or an empty line,
  // gives Length, and a negative X gives 0.
  auto it = std::lower_bound(m.Pieces.begin(), m.Pieces.end(), double(X),
                             [](const TPiece& P, double AX) { return P.Left + P.Width < AX; });
  if (it == m.Pieces.end()) return Length();
  const std::vector<float>& x = m.XOf(*it);
  const float inside = float(double(X) - it->Left);
  const int index = int(std::lower_bound(x.begin(), x.end(), inside) - x.begin());
  // The min keeps the result inside the piece when rounding leaves every x below the offset.
  return it->Start + std::min(index, it->Length);
}

// FImpl is a pointer, so these const methods may still build the cached boundaries.
int TLineLayout::SnapToGrapheme(int APos) const { return FImpl->Boundaries().SnapToGrapheme(APos); }
int TLineLayout::NextGrapheme(int APos) const { return FImpl->Boundaries().NextGrapheme(APos); }
int TLineLayout::PreviousGrapheme(int APos) const { return FImpl->Boundaries().PreviousGrapheme(APos); }
int TLineLayout::NextWordStart(int APos) const { return FImpl->Boundaries().NextWordStart(APos); }
int TLineLayout::PreviousWordStart(int APos) const { return FImpl->Boundaries().PreviousWordStart(APos); }
TTextRange TLineLayout::WordAt(int APos) const { return FImpl->Boundaries().WordAt(APos); }

}  // namespace fmx
