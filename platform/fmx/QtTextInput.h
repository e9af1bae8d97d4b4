#pragma once
// Internal to platform/fmx: the bridge between Qt's input method and the text service of
// the form's focused control (ITextInput): answers Qt's queries, applies its events, and
// tells Qt when the focused text changed.
#include <QEvent>

namespace fmx {

class TCustomForm;
class ITextInput;

// The focused control of AForm when it takes text, else nullptr.
ITextInput* FocusedTextInput(TCustomForm& AForm);
// Handles an input-method event or query sent to AForm's window; false for any other event.
bool HandleInputMethodEvent(TCustomForm& AForm, QEvent* AEvent);
// The focused text, caret or hints changed: Qt asks again.
void InputMethodStateChanged();
// The focus moved to another control: Qt forgets the old composition and asks again.
void InputMethodFocusChanged();

}  // namespace fmx
