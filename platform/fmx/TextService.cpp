/*
 * Keeps the committed text as UTF-16 units and converts to and from UTF-8 through QString at each
 * boundary, so every position is an index into those units. Edits, caret moves and selections
 * clamp their positions to the text, then report to the platform input method through
 * StateChanged. Input-method events pass commits to the owning control through IMECommit, then
 * store the new marked text and its cursor and tell the owner through IMEStateUpdated.
 */
#include "platform/fmx/TextService.h"

#include <QString>
#include <algorithm>

#include "platform/fmx/QtTextInput.h"

namespace fmx {

namespace {
std::u16string ToUnits(const std::string& AText) {
  return QString::fromUtf8(AText.data(), qsizetype(AText.size())).toStdU16String();
}
std::string Utf8(std::u16string_view AUnits) {
  return QString::fromUtf16(AUnits.data(), qsizetype(AUnits.size())).toUtf8().toStdString();
}
}  // namespace

std::string TTextService::Text() const { return Utf8(FText); }

void TTextService::SetText(const std::string& AValue) {
  FText = ToUnits(AValue);
  // Example: with a caret at 8, a new five-unit text puts the caret at 5.
  FCaret = std::min(FCaret, Length());
  FAnchor = std::min(FAnchor, Length());
  StateChanged();
}

std::string TTextService::TextIn(TTextRange R) const {
  // The end is never before the start. Example: Pos 3 with Length -2 gives from 3 and to 3, an
  // empty text.
  const int from = std::clamp(R.Pos, 0, Length()), to = std::clamp(R.End(), from, Length());
  return Utf8(std::u16string_view(FText).substr(size_t(from), size_t(to - from)));
}

void TTextService::Replace(TTextRange R, const std::string& AText) {
  const int from = std::clamp(R.Pos, 0, Length()), to = std::clamp(R.End(), from, Length());
  const std::u16string inserted = ToUnits(AText);
  FText.replace(size_t(from), size_t(to - from), inserted);
  // Example: replacing [2,5) with "xy" leaves caret and anchor both at 4.
  FCaret = FAnchor = from + int(inserted.size());
  StateChanged();
}

void TTextService::SetCaretPosition(int APos) {
  FCaret = FAnchor = std::clamp(APos, 0, Length());
  StateChanged();
}

void TTextService::ExtendSelection(int APos) {
  FCaret = std::clamp(APos, 0, Length());
  StateChanged();
}

void TTextService::Select(TTextRange R) {
  FAnchor = std::clamp(R.Pos, 0, Length());
  // A negative length leaves the caret at the anchor.
  FCaret = std::clamp(R.End(), FAnchor, Length());
  StateChanged();
}

TTextRange TTextService::Selection() const {
  // The anchor lies after the caret when a selection was made leftward. Example: anchor 7 and
  // caret 3 give {3, 4}.
  return {std::min(FAnchor, FCaret), std::abs(FCaret - FAnchor)};
}

std::string TTextService::MarkedText() const { return Utf8(FMarked); }

std::string TTextService::CombinedText() const {
  std::u16string combined = FText;
  combined.insert(size_t(FCaret), FMarked);
  return Utf8(combined);
}

void TTextService::InputMethodEvent(const std::string& ACommit, int AReplaceStart,
                                    int AReplaceLength, const std::string& AMarked,
                                    int AMarkedCursor) {
  if (!ACommit.empty() || AReplaceLength > 0) {
    // The range counts from the caret. Example: caret 5 with start -2 and length 2 gives {3, 2}.
    TTextRange replace = AReplaceLength > 0 || AReplaceStart != 0
                             ? TTextRange{FCaret + AReplaceStart, AReplaceLength}
                             : Selection();
    // The marked text is cleared before IMECommit, so the owner inserts while no composition is
    // shown.
    FMarked.clear();
    FMarkedCursor = 0;
    FOwner.IMECommit(ACommit, replace);
  }
  const std::u16string marked = ToUnits(AMarked);
  // Compares the clamped cursor, so a repeated state reports nothing; a commit always reports,
  // since it ended a composition.
  if (marked != FMarked || std::clamp(AMarkedCursor, 0, int(marked.size())) != FMarkedCursor ||
      !ACommit.empty()) {
    FMarked = marked;
    FMarkedCursor = std::clamp(AMarkedCursor, 0, int(FMarked.size()));
    StateChanged();
    FOwner.IMEStateUpdated();
  }
}

void TTextService::FinishComposition() {
  if (!IsComposing()) return;
  const std::string text = MarkedText();
  // Commits over the selection (0 and 0), and the empty marked text ends the composition.
  InputMethodEvent(text, 0, 0, "", 0);
}

void TTextService::SetImeMode(TImeMode AValue) {
  FImeMode = AValue;
  StateChanged();
}

void TTextService::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  StateChanged();
}

void TTextService::StateChanged() const { InputMethodStateChanged(); }

}  // namespace fmx
