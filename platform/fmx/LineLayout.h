#pragma once
// TLineLayout: one line of text (no wrap; line breaks and the other control characters take
// no room) in one font, for a single-line edit over long texts. The line is measured in
// pieces that end after a space where they can, each laid out on its own: a change of the
// text measures again only the pieces it touches, a position's x is a search over the
// pieces' lefts, and a piece's x values are worked out when first asked for. Positions count
// UTF-16 units; the caret operations return grapheme boundaries, as TTextLayout's do.
#include <memory>
#include <string>

#include "platform/fmx/Graphics.h"
#include "platform/fmx/TextLayout.h"

namespace fmx {

class TLineLayout {
 public:
  TLineLayout();
  TLineLayout(TLineLayout&&) noexcept;
  TLineLayout& operator=(TLineLayout&&) noexcept;
  ~TLineLayout();

  const std::u16string& Units() const;
  // Measures again only what differs from the text held.
  void SetText(const std::u16string& AUnits);
  void SetFont(const TFont& AValue);
  int Length() const { return int(Units().size()); }

  // The x of a position from the line's start.
  float PositionX(int APos) const;
  // The first position whose x is at least X (the length when none is).
  int PositionAtX(float X) const;
  int SnapToGrapheme(int APos) const;
  int NextGrapheme(int APos) const;
  int PreviousGrapheme(int APos) const;
  int NextWordStart(int APos) const;
  int PreviousWordStart(int APos) const;
  TTextRange WordAt(int APos) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace fmx
