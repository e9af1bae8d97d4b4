#pragma once
// Grapheme and word boundaries of a laid-out text (UTF-16 positions), for the text layouts'
// caret work. The finders are made on first use, so a text that is only measured pays none.
#include <QString>
#include <QTextBoundaryFinder>
#include <optional>

#include "platform/fmx/TextLayout.h"

namespace fmx {

class TQtTextBoundaries {
 public:
  TQtTextBoundaries() = default;
  explicit TQtTextBoundaries(const QString& AText) : FText(AText) {}
  int Length() const { return int(FText.size()); }
  bool IsGraphemeBoundary(int APos) const;
  // APos clamped to the text and moved back to the grapheme boundary at or before it.
  int SnapToGrapheme(int APos) const;
  int NextGrapheme(int APos) const;      // the text's length at the end
  int PreviousGrapheme(int APos) const;  // 0 at the start
  // The start of the first word after APos, or -1 when no word starts after it.
  int NextWordStart(int APos) const;
  // The start of the last word before APos, or -1 when no word starts before it.
  int PreviousWordStart(int APos) const;
  // The word holding APos (or ending at it); an empty range at APos outside words.
  TTextRange WordAt(int APos) const;

 private:
  QTextBoundaryFinder& Graphemes() const;
  QTextBoundaryFinder& Words() const;
  QString FText;
  mutable std::optional<QTextBoundaryFinder> FGraphemes, FWords;
};

}  // namespace fmx
