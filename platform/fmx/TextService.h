#pragma once
// The text service of a control that takes text (ITextInput): the committed text, the caret
// and the selection anchor, and the input method's composition (the marked text shown at
// the caret until it is committed). The focused control's service answers the platform's
// input method through the form's window. Positions count UTF-16 units; texts are UTF-8.
#include <cstdint>
#include <string>

#include "platform/fmx/TextLayout.h"
#include "platform/fmx/Types.h"

namespace fmx {

class TTextService;

enum class TImeMode : uint8_t { imDontCare, imDisable, imClose, imOpen };
enum class TVirtualKeyboardType : uint8_t {
  Default, NumbersAndPunctuation, NumberPad, PhonePad, Alphabet, URL, NamePhonePad,
  EmailAddress, DecimalNumberPad
};
enum class TReturnKeyType : uint8_t { Default, Done, Go, Next, Search, Send };

// What a control that takes text offers its service and the input method.
class ITextInput {
 public:
  virtual ~ITextInput() = default;
  virtual TTextService& GetTextService() = 0;
  // The caret's box in scene coordinates (the input method places its candidates beside it).
  virtual TRectF GetCaretRect() = 0;
  // The input method commits AText in place of AReplace (committed-text positions); the
  // control inserts it as typed text.
  virtual void IMECommit(const std::string& AText, TTextRange AReplace) = 0;
  // The composition changed (begun, edited or ended).
  virtual void IMEStateUpdated() = 0;
};

class TTextService {
 public:
  explicit TTextService(ITextInput& AOwner) : FOwner(AOwner) {}

  // ---- Committed text
  std::string Text() const;
  void SetText(const std::string& AValue);  // caret and anchor stay, clamped to the text
  int Length() const { return int(FText.size()); }
  std::string TextIn(TTextRange ARange) const;
  // Replaces ARange (clamped) by AText; caret and anchor go behind the inserted text.
  void Replace(TTextRange ARange, const std::string& AText);

  // ---- Caret and selection (the selection runs between the anchor and the caret)
  int CaretPosition() const { return FCaret; }
  void SetCaretPosition(int APos);  // the anchor follows
  int SelectionAnchor() const { return FAnchor; }
  // Moves the caret to APos and keeps the anchor (a selection from the anchor to APos).
  void ExtendSelection(int APos);
  void Select(TTextRange ARange);  // anchor at the start, caret at the end
  TTextRange Selection() const;
  bool HasSelection() const { return FAnchor != FCaret; }

  // ---- Composition
  bool IsComposing() const { return !FMarked.empty(); }
  std::string MarkedText() const;
  int MarkedCursor() const { return FMarkedCursor; }  // inside the marked text
  // The committed text with the marked text at the caret, and the caret inside it.
  std::string CombinedText() const;
  int CombinedCaret() const { return FCaret + FMarkedCursor; }
  // One input-method event: a commit in place of the range AReplaceStart (from the caret)
  // and AReplaceLength (0 and 0: the selection), then the new marked text. The owner
  // inserts the commit and hears of the new composition.
  void InputMethodEvent(const std::string& ACommit, int AReplaceStart, int AReplaceLength,
                        const std::string& AMarked, int AMarkedCursor);
  // Commits what is being composed, as the input method would (on leaving the control).
  void FinishComposition();

  // ---- Hints for the input method
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode AValue);
  TVirtualKeyboardType KeyboardType() const { return FKeyboardType; }
  void SetKeyboardType(TVirtualKeyboardType AValue) { FKeyboardType = AValue; }
  TReturnKeyType ReturnKeyType() const { return FReturnKeyType; }
  void SetReturnKeyType(TReturnKeyType AValue) { FReturnKeyType = AValue; }
  bool Password() const { return FPassword; }
  void SetPassword(bool AValue) { FPassword = AValue; }
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool AValue) { FMultiLine = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  // Whether the input method may compose here.
  bool InputMethodEnabled() const {
    return FImeMode != TImeMode::imDisable && !FPassword && !FReadOnly;
  }

  // The committed text's UTF-16 units (the platform bridge reads them).
  const std::u16string& Units() const { return FText; }

 private:
  void StateChanged() const;
  ITextInput& FOwner;
  std::u16string FText, FMarked;
  int FCaret = 0, FAnchor = 0, FMarkedCursor = 0;
  TImeMode FImeMode = TImeMode::imDontCare;
  TVirtualKeyboardType FKeyboardType = TVirtualKeyboardType::Default;
  TReturnKeyType FReturnKeyType = TReturnKeyType::Default;
  bool FPassword = false, FMultiLine = false, FReadOnly = false;
};

}  // namespace fmx
