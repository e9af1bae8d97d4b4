/*
 * Connects Qt's input method to the text service of the focused control. Queries are answered from
 * the service's UTF-16 units, caret, anchor, selection and settings. Input-method events go to the
 * service as a committed string, a replacement range, a preedit string and a caret inside that
 * preedit. The two notification functions push changes back to Qt and do nothing when no
 * QGuiApplication exists.
 */
#include "platform/fmx/QtTextInput.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include "platform/fmx/Forms.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/TextService.h"

namespace fmx {

namespace {

// Alphabet and Default have no Qt equivalent and add no hint. Password fields also turn off
// prediction and mark the text as hidden and sensitive.
Qt::InputMethodHints HintsOf(const TTextService& S) {
  Qt::InputMethodHints hints = Qt::ImhNone;
  switch (S.KeyboardType()) {
    case TVirtualKeyboardType::NumberPad: hints |= Qt::ImhDigitsOnly; break;
    case TVirtualKeyboardType::DecimalNumberPad:
    case TVirtualKeyboardType::NumbersAndPunctuation: hints |= Qt::ImhFormattedNumbersOnly; break;
    case TVirtualKeyboardType::PhonePad:
    case TVirtualKeyboardType::NamePhonePad: hints |= Qt::ImhDialableCharactersOnly; break;
    case TVirtualKeyboardType::URL: hints |= Qt::ImhUrlCharactersOnly; break;
    case TVirtualKeyboardType::EmailAddress: hints |= Qt::ImhEmailCharactersOnly; break;
    case TVirtualKeyboardType::Alphabet:
    case TVirtualKeyboardType::Default: break;
  }
  if (S.Password()) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  if (S.MultiLine()) hints |= Qt::ImhMultiLine;
  return hints;
}

Qt::EnterKeyType EnterKeyOf(TReturnKeyType T) {
  switch (T) {
    case TReturnKeyType::Done: return Qt::EnterKeyDone;
    case TReturnKeyType::Go: return Qt::EnterKeyGo;
    case TReturnKeyType::Next: return Qt::EnterKeyNext;
    case TReturnKeyType::Search: return Qt::EnterKeySearch;
    case TReturnKeyType::Send: return Qt::EnterKeySend;
    case TReturnKeyType::Default: break;
  }
  return Qt::EnterKeyDefault;
}

// The queries that Answer handles; HandleInputMethodEvent fills in only those from this list that
// Qt asked for.
constexpr Qt::InputMethodQuery kAnswered[] = {
    Qt::ImEnabled,        Qt::ImCursorRectangle,  Qt::ImSurroundingText, Qt::ImCursorPosition,
    Qt::ImAnchorPosition, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor,
    Qt::ImHints,          Qt::ImEnterKeyType,     Qt::ImReadOnly};

QVariant Answer(ITextInput* AInput, Qt::InputMethodQuery AQuery) {
  // ImEnabled is answered even when no text control has the focus, so Qt learns that input is off;
  // every other query gets an empty QVariant in that case.
  if (AQuery == Qt::ImEnabled) return AInput && AInput->GetTextService().InputMethodEnabled();
  if (!AInput) return {};
  TTextService& s = AInput->GetTextService();
  // The caret, anchor and selection positions are used as indexes into this UTF-16 copy.
  const QString text = QString::fromStdU16String(s.Units());
  switch (AQuery) {
    case Qt::ImCursorRectangle: return ToQRectF(AInput->GetCaretRect());
    case Qt::ImSurroundingText: return text;
    case Qt::ImCursorPosition: return s.CaretPosition();
    case Qt::ImAnchorPosition: return s.SelectionAnchor();
    case Qt::ImCurrentSelection: return text.mid(s.Selection().Pos, s.Selection().Length);
    case Qt::ImTextBeforeCursor: return text.left(s.CaretPosition());
    case Qt::ImTextAfterCursor: return text.mid(s.CaretPosition());
    case Qt::ImHints: return int(HintsOf(s));
    case Qt::ImEnterKeyType: return int(EnterKeyOf(s.ReturnKeyType()));
    case Qt::ImReadOnly: return s.ReadOnly();
    default: return {};
  }
}

}  // namespace

ITextInput* FocusedTextInput(TCustomForm& AForm) {
  return AForm.Focused() ? dynamic_cast<ITextInput*>(AForm.Focused()) : nullptr;
}

bool HandleInputMethodEvent(TCustomForm& AForm, QEvent* AEvent) {
  if (AEvent->type() == QEvent::InputMethodQuery) {
    auto* q = static_cast<QInputMethodQueryEvent*>(AEvent);
    ITextInput* input = FocusedTextInput(AForm);
    for (Qt::InputMethodQuery query : kAnswered)
      if (q->queries() & query) q->setValue(query, Answer(input, query));
    // The query is accepted even with nothing focused, and the values it cannot answer are left
    // empty.
    q->accept();
    return true;
  }
  if (AEvent->type() != QEvent::InputMethod) return false;
  auto* e = static_cast<QInputMethodEvent*>(AEvent);
  ITextInput* input = FocusedTextInput(AForm);
  // With no enabled text input the event is ignored but still reported as handled, so it does not
  // go on to QWindow's default handling.
  if (!input || !input->GetTextService().InputMethodEnabled()) {
    e->ignore();
    return true;
  }
  // Without a Cursor attribute the caret sits after the preedit, so a 3-unit preedit puts it at 3.
  // When there are several Cursor attributes, the last one wins.
  int cursor = int(e->preeditString().size());
  for (const QInputMethodEvent::Attribute& a : e->attributes())
    if (a.type == QInputMethodEvent::Cursor) cursor = a.start;
  input->GetTextService().InputMethodEvent(FromQString(e->commitString()), int(e->replacementStart()),
                                           int(e->replacementLength()),
                                           FromQString(e->preeditString()), cursor);
  e->accept();
  return true;
}

void InputMethodStateChanged() {
  // Only the input-related queries are refreshed here; a change of focus asks for all of them.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput | Qt::ImEnabled | Qt::ImHints);
}

void InputMethodFocusChanged() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // reset drops any composition left over from the old control before Qt asks the new one for
  // everything.
  QGuiApplication::inputMethod()->reset();
  QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

}  // namespace fmx
