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
  // The caret steps TTextLayout offers, with the same meaning.
  int SnapToGrapheme(int APos) const;
  int NextGrapheme(int APos) const;
  int PreviousGrapheme(int APos) const;
  int NextWordStart(int APos) const;
  int PreviousWordStart(int APos) const;
  TTextRange WordAt(int APos) const;

 private:
  QTextBoundaryFinder& Graphemes() const;
  QTextBoundaryFinder& Words() const;
  QString FText;
  mutable std::optional<QTextBoundaryFinder> FGraphemes, FWords;
};

}  // namespace fmx
