/*
 * Answers caret and word questions on a fixed text with Qt's boundary finders, which are made on
 * first use and kept in mutable members so the const queries can move them. Every public method
 * clamps its position to 0..Length() first. Each call sets the finder's position itself, so no
 * call depends on where an earlier one left it.
 */
#include "platform/fmx/QtTextBoundaries.h"

#include <algorithm>

namespace fmx {

QTextBoundaryFinder& TQtTextBoundaries::Graphemes() const {
  if (!FGraphemes) FGraphemes.emplace(QTextBoundaryFinder::Grapheme, FText);
  return *FGraphemes;
}

QTextBoundaryFinder& TQtTextBoundaries::Words() const {
  if (!FWords) FWords.emplace(QTextBoundaryFinder::Word, FText);
  return *FWords;
}

bool TQtTextBoundaries::IsGraphemeBoundary(int APos) const {
  Graphemes().setPosition(std::clamp(APos, 0, Length()));
  return Graphemes().isAtBoundary();
}

int TQtTextBoundaries::SnapToGrapheme(int APos) const {
  APos = std::clamp(APos, 0, Length());
  QTextBoundaryFinder& g = Graphemes();
  g.setPosition(APos);
  if (g.isAtBoundary()) return APos;
  // toPreviousBoundary gives -1 when no boundary lies before; the max turns that into 0.
  return std::max(int(g.toPreviousBoundary()), 0);
}

int TQtTextBoundaries::NextGrapheme(int APos) const {
  QTextBoundaryFinder& g = Graphemes();
  g.setPosition(std::clamp(APos, 0, Length()));
  const qsizetype next = g.toNextBoundary();
  // At the end of the text there is no next boundary (-1), so the result stays at Length().
  return next < 0 ? Length() : int(next);
}

int TQtTextBoundaries::PreviousGrapheme(int APos) const {
  QTextBoundaryFinder& g = Graphemes();
  g.setPosition(std::clamp(APos, 0, Length()));
  return std::max(int(g.toPreviousBoundary()), 0);
}

namespace {
// The first word start after (or before) APos, or -1.
int WordStartFrom(QTextBoundaryFinder& AWords, int APos, bool AForward) {
  AWords.setPosition(APos);
  // Steps from boundary to boundary, passing over word ends and other breaks, until the finder
  // reports a start of an item.
  for (qsizetype p = AForward ? AWords.toNextBoundary() : AWords.toPreviousBoundary(); p >= 0;
       p = AForward ? AWords.toNextBoundary() : AWords.toPreviousBoundary())
    if (AWords.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return int(p);
  return -1;
}
}  // namespace

int TQtTextBoundaries::NextWordStart(int APos) const {
  return WordStartFrom(Words(), std::clamp(APos, 0, Length()), true);
}

int TQtTextBoundaries::PreviousWordStart(int APos) const {
  return WordStartFrom(Words(), std::clamp(APos, 0, Length()), false);
}

TTextRange TQtTextBoundaries::WordAt(int APos) const {
  APos = std::clamp(APos, 0, Length());
  QTextBoundaryFinder& w = Words();
  w.setPosition(APos);
  // A position already at a word's start is that start; otherwise the nearest earlier start is
  // used, which is -1 before the first word or in an empty text.
  int start = (w.isAtBoundary() && (w.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
                  ? APos
                  : PreviousWordStart(APos);
  if (start < 0) return {APos, 0};
  w.setPosition(start);
  // The first end after the start closes the word. If that end lies before APos, APos is in a gap
  // after the word, and the result is an empty range at APos.
  for (qsizetype p = w.toNextBoundary(); p >= 0; p = w.toNextBoundary())
    if (w.boundaryReasons() & QTextBoundaryFinder::EndOfItem)
      return p >= APos ? TTextRange{start, int(p) - start} : TTextRange{APos, 0};
  return {APos, 0};
}

}  // namespace fmx
