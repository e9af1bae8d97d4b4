// The single-line edit's parts beyond its text: the buttons container, the data-binding
// observers and typed values, gestures and the selection handles, the "caretcolor" and
// "font" style parts, and the spell-check operations on the word at the caret.
#include <gtest/gtest.h>

#include <functional>

#include "controls/FMX.QUVCustomEdit.h"
#include "controls/FMX.QUVEdit.h"
#include "controls/FMX.QUVIPEdit.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/SelectionPoint.h"
#include "platform/fmx/StdCtrls.h"
#include "tests/controls/EditTestSupport.h"
#include "tests/controls/StyleTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;

// The style's caret colour is pure red, so RedAround can pick out the caret and the selection bars
// against the text.
constexpr TAlphaColor kCaretColor = 0xFFFF0000;
// The handles are placed 2 x kGrip above the line top and below the line bottom, so the position
// checks use this size.
constexpr float kGrip = 4;

// Whether the caret's red shows around x (an edge at a fraction of a pixel shares its colour
// with the next pixel).
bool RedAround(const TBitmap& B, float X, int Y) {
  // Checks the pixel before, at and after int(X), since a fractional edge may blend into either
  // neighbour.
  for (int x = int(X) - 1; x <= int(X) + 1; ++x) {
    const TAlphaColor p = B.Pixel(x, Y);
    // Counts a pixel as red when its red channel exceeds its green channel by more than 100. Pure
    // red gives 255 - 0; white and black give 0.
    if (int((p >> 16) & 0xFF) - int((p >> 8) & 0xFF) > 100) return true;
  }
  return false;
}

// An edit link whose answers a test sets, writing down what it is told.
class TFakeEditLink : public rtl::IEditLinkObserver {
 public:
  bool Active() const override { return true; }
  // Records each call in Log. Edit copies Allow into Editing, so a refusal leaves the link not
  // editing.
  bool Edit() override {
    Log += "edit ";
    Editing = Allow;
    return Allow;
  }
  bool IsEditing() const override { return Editing; }
  void Modified() override { Log += "modified "; }
  void Update() override { Log += "update "; }
  void Reset() override {
    Log += "reset ";
    Editing = false;
  }
  // Rejects 'x' only, so typing "x" shows the edit checking each character with the link before it
  // asks to edit.
  bool IsValidChar(char32_t AChar) const override { return AChar != 'x'; }
  bool IsReadOnly() const override { return ReadOnly; }
  bool Allow = true, Editing = false, ReadOnly = false;
  std::string Log;
};

// Counts the value notifications, so a case can compare the counts taken before and after each
// key.
class TFakeControlValue : public rtl::IControlValueObserver {
 public:
  bool Active() const override { return true; }
  void ValueModified() override { ++Modified; }
  void ValueUpdate() override { ++Updates; }
  int Modified = 0, Updates = 0;
};

class EditPartsTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    // The style parts are added to "editstyle" before the edit is created, so the edit's style
    // lookup finds buttons, caretcolor and both selection points.
    TFmxObject* style = Book->Style()->FindStyleResource("editstyle");
    AddStyleChild<TLayout>(*style, "buttons")->SetAlign(TAlignLayout::Right);
    AddStyleChild<TColorObject>(*style, "caretcolor")->SetColor(kCaretColor);
    for (const char* name : {"leftselectionpoint", "rightselectionpoint"}) {
      auto* point = AddStyleChild<TSelectionPoint>(*style, name);
      point->SetGripSize(kGrip);
      // The selection handles start hidden; only a touch selection shows them.
      point->SetVisible(false);
    }
    Book->StyleChanged();
    Edit = new TQUVFMXCustomEdit(&Form);
    Edit->SetPosition({10, 10});
    Form.AddObject(Edit);
    Edit->ApplyStyleLookup();
  }
  void Focus() {
    Edit->SetFocus();
    // Entering the edit can make a selection (the "entering" case below relies on this), so the
    // selection is reset to start each case from a bare caret.
    Edit->ResetSelection();
  }
  TQUVFMXCustomEdit* Edit = nullptr;
};

TEST_F(EditPartsTest, EditButtonsGoIntoTheContainerAndNarrowTheText) {
  const TRectF before = Edit->ContentRect();
  auto* button = new TEditButton(&Form);
  int clicks = 0;
  button->OnClick = [&](TFmxObject*) { ++clicks; };
  Edit->AddObject(button);
  // An edit button is moved into the buttons container instead of becoming a direct child, and
  // gets the arrow cursor.
  EXPECT_EQ(button->Parent(), Edit->ButtonsContent());
  EXPECT_EQ(button->Cursor(), crArrow);
  ASSERT_EQ(Edit->ItemsCount(), 1);
  EXPECT_EQ(Edit->Items(0), button);
  // The right-aligned container is 22 wide (78..100) for one button, and the text area shrinks by
  // the same 22.
  EXPECT_EQ(Edit->ButtonsContent()->BoundsRect(), TRectF(78, 0, 100, 22));
  EXPECT_EQ(Edit->ContentRect(), TRectF(before.Left, before.Top, before.Right - 22, before.Bottom));
  // Adding a button that is already in the container does not add it a second time.
  Edit->AddObject(button);  // already there: stays one
  EXPECT_EQ(Edit->ItemsCount(), 1);
  auto* second = new TEditButton(&Form);
  // Inserting at index 0 makes the new button first; the text area now loses 44.
  Edit->InsertObject(0, second);
  EXPECT_EQ(Edit->Items(0), second);
  EXPECT_EQ(Edit->ContentRect().Right, before.Right - 44);
  // Any other object stays the edit's own child.
  auto* label = new TLabel(&Form);
  Edit->AddObject(label);
  EXPECT_EQ(label->Parent(), Edit);
  // The container takes no mouse itself; its buttons do (the first one rightmost).
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10 + 67, 21);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + 67, 21);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Edit->IsFocused());  // the button leaves the focus alone
  // A button that goes gives its room back.
  delete second;
  delete button;
  EXPECT_EQ(Edit->ItemsCount(), 0);
  EXPECT_EQ(Edit->ContentRect(), before);
}

TEST_F(EditPartsTest, ObserversGuardEveryEditAndHearOfEveryTakenValue) {
  auto link = std::make_shared<TFakeEditLink>();
  auto value = std::make_shared<TFakeControlValue>();
  // An observer ID the edit does not support is refused with an exception.
  EXPECT_THROW(Edit->Observers().AddObserver(2, value), rtl::EObserverException);
  Edit->Observers().AddObserver(rtl::TObserverMapping::EditLinkID, link);
  Edit->Observers().AddObserver(rtl::TObserverMapping::ControlValueID, value);
  Focus();
  // Typing asks the link to edit and then reports the change to both the link and the value
  // observer.
  Type("a");
  EXPECT_EQ(Edit->Text(), "a");
  EXPECT_EQ(link->Log, "edit modified ");
  EXPECT_GT(value->Modified, 0);
  // A refusing link: nothing typed, deleted or pasted, and the link is reset.
  link->Allow = false;
  link->Log.clear();
  Type("b");
  Press(vk::Back);
  Clip->Text = "pasted";
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), "a");
  EXPECT_EQ(link->Log, "edit reset edit reset edit reset ");
  link->Allow = true;
  link->Log.clear();
  // A character the link rejects is dropped before any edit request is made.
  Type("x");  // not valid for the link
  EXPECT_EQ(Edit->Text(), "a");
  EXPECT_EQ(link->Log, "");
  // Return makes the link update and the value update; Escape resets the link and selects all;
  // Ctrl+Z resets the link and also raises a value update.
  struct TStep {
    uint16_t Key;
    TShiftState Shift;
    std::string Log;
    int Updates;
  } steps[] = {
      {vk::Return, {}, "update ", 1},
      {vk::Escape, {}, "reset ", 0},
      {vk::KeyA + ('Z' - 'A'), {ssCtrl}, "reset ", 1},
  };
  for (const TStep& s : steps) {
    link->Log.clear();
    const int updates = value->Updates;
    Press(s.Key, s.Shift);
    EXPECT_EQ(link->Log, s.Log) << s.Key;
    EXPECT_EQ(value->Updates - updates, s.Updates) << s.Key;
  }
  // The text is "a", so selecting all gives a length of 1.
  EXPECT_EQ(Edit->SelLength(), 1);  // Escape selected all
  // A composition tells of a modification without asking to edit.
  link->Log.clear();
  // Composition text only raises a modified notice. The second call clears the composition before
  // the focus is taken away.
  Edit->GetTextService().InputMethodEvent("", 0, 0, "k", 1);
  EXPECT_EQ(link->Log, "modified ");
  Edit->GetTextService().InputMethodEvent("", 0, 0, "", 0);
  link->Log.clear();
  // Losing the focus makes the link update.
  Form.SetFocused(nullptr);
  EXPECT_EQ(link->Log, "update ");
  // The typed edit can refuse every observer.
  auto* typed = new TQUVFMXEdit(&Form);
  EXPECT_TRUE(typed->Observers().CanObserve(rtl::TObserverMapping::EditLinkID));
  // With SetCanEditObserve(false) the typed edit refuses both the edit-link and the control-value
  // IDs.
  typed->SetCanEditObserve(false);
  EXPECT_FALSE(typed->Observers().CanObserve(rtl::TObserverMapping::EditLinkID));
  EXPECT_FALSE(typed->Observers().CanObserve(rtl::TObserverMapping::ControlValueID));
}

TEST_F(EditPartsTest, ReadOnlyLinkMakesTheEditReadOnlyWhileOn) {
  for (const bool ownReadOnly : {false, true}) {
    auto* edit = new TQUVFMXCustomEdit(&Form);
    edit->SetReadOnly(ownReadOnly);
    auto link = std::make_shared<TFakeEditLink>();
    link->ReadOnly = true;
    edit->Observers().AddObserver(rtl::TObserverMapping::EditLinkID, link);
    // Adding the link installs OnObserverToggle on it; the case then calls that handler by hand.
    ASSERT_TRUE(link->OnObserverToggle);
    // While the toggle is on, a read-only link forces the edit read-only. Turning it off restores
    // the edit's own setting, for both values of that setting.
    link->OnObserverToggle(*link, true);
    EXPECT_TRUE(edit->ReadOnly());
    link->OnObserverToggle(*link, false);
    EXPECT_EQ(edit->ReadOnly(), ownReadOnly);
    delete edit;
  }
}

TEST_F(EditPartsTest, DataIsTheTextAndANotifyEventBecomesOnChange) {
  Edit->SetText("abc");
  EXPECT_EQ(Edit->GetData().AsString(), "abc");
  // A non-string value is shown as its text form, and an empty value clears the text.
  Edit->SetData(rtti::TValue(42));
  EXPECT_EQ(Edit->Text(), "42");
  Edit->SetData(rtti::TValue());
  EXPECT_EQ(Edit->Text(), "");
  TFmxObject* sender = nullptr;
  // A TNotifyEvent method value does not change the text; it becomes the change handler, called
  // with the edit as sender on the next text change.
  Edit->SetData(rtti::TValue::FromMethod(TNotifyEvent([&](TFmxObject* S) { sender = S; }), "TNotifyEvent"));
  EXPECT_EQ(Edit->Text(), "");
  Edit->SetText("new");
  EXPECT_EQ(sender, Edit);
  // The typed edit's observable member is reported as "Text".
  EXPECT_EQ(rtl::ObservableMember(TQUVFMXEdit::StaticClass(), "FMX"), "Text");
}

TEST_F(EditPartsTest, GesturesMoveTheCaretAndTakeTheWord) {
  EXPECT_TRUE(Edit->InteractiveGestures().Contains(TInteractiveGesture::LongTap));
  EXPECT_TRUE(Edit->InteractiveGestures().Contains(TInteractiveGesture::DoubleTap));
  Edit->SetText("one two");
  Focus();
  // A long tap puts the caret at the tapped character and enters the cursor-moving mode. While the
  // left button is held, the caret follows the pointer without making a selection, and releasing
  // ends the mode.
  Form.Gesture({TInteractiveGesture::LongTap, Edit->LocalToAbsolute({Edit->GetCharX(2), 11}), {}});
  EXPECT_EQ(Edit->SelectionMode(), TQUVFMXSelectionMode::smCursorPosChanging);
  EXPECT_EQ(Edit->CaretPosition(), 2);
  Form.MouseMove({ssLeft}, 10 + Edit->GetCharX(6), 21);  // the caret follows the finger
  EXPECT_EQ(Edit->CaretPosition(), 6);
  EXPECT_FALSE(Edit->HasSelection());
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + Edit->GetCharX(6), 21);
  EXPECT_EQ(Edit->SelectionMode(), TQUVFMXSelectionMode::smNone);
  Edit->SetCaretPosition(5);
  // A double tap selects the word under it; position 5 lies in "two".
  Form.Gesture({TInteractiveGesture::DoubleTap, Edit->LocalToAbsolute({Edit->GetCharX(5), 11}), {}});
  EXPECT_EQ(Edit->SelText(), "two");
  // Other gestures go on to the parents.
  bool panned = false;
  // Gestures the edit does not handle itself reach its OnGesture handler.
  Edit->OnGesture = [&](TFmxObject*, const TGestureEventInfo& E, bool&) {
    panned = E.GestureID == TInteractiveGesture::Pan;
  };
  Form.Gesture({TInteractiveGesture::Pan, Edit->LocalToAbsolute({5, 5}), {}});
  EXPECT_TRUE(panned);
}

TEST_F(EditPartsTest, SelectionHandlesFollowATouchSelectionAndKeepOneCharacter) {
  TSelectionPoint* left = Edit->LeftSelectionPoint();
  TSelectionPoint* right = Edit->RightSelectionPoint();
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->GripSize(), kGrip);
  Edit->SetText("ab cdef");
  Focus();
  EXPECT_FALSE(left->Visible());
  EXPECT_FALSE(right->Visible());
  Edit->SetCaretPosition(5);
  Form.Gesture({TInteractiveGesture::DoubleTap, Edit->LocalToAbsolute({Edit->GetCharX(5), 11}), {}});
  ASSERT_EQ(Edit->SelText(), "cdef");
  ASSERT_TRUE(left->Visible());
  ASSERT_TRUE(right->Visible());
  // In "ab cdef" the word "cdef" spans characters 3..7. The left handle sits above the line at its
  // start and the right handle below the line at its end.
  EXPECT_EQ(left->Position(), TPointF(Edit->GetCharX(3), Edit->LineTop() - 2 * kGrip));
  EXPECT_EQ(right->Position(), TPointF(Edit->GetCharX(7), Edit->LineTop() + Edit->LineHeight() + 2 * kGrip));
  // The bars at both ends in the caret's colour.
  {
    // Both ends of the selection are marked with bars in the caret colour.
    auto b = Paint();
    const int y = int(10 + Edit->LineTop() + Edit->LineHeight() / 2);
    EXPECT_TRUE(RedAround(*b, 10 + Edit->GetCharX(3), y));
    EXPECT_TRUE(RedAround(*b, 10 + Edit->GetCharX(7), y));
  }
  // Dragging the right handle far left keeps one character.
  const TPointF grip = right->LocalToAbsolute({0, 0});
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, grip.X, grip.Y);
  EXPECT_EQ(Edit->SelectionMode(), TQUVFMXSelectionMode::smTextSelection);
  // Moving left by the full text width would pass the anchor at 3, but the selection is held to
  // one character, 3..4.
  Form.MouseMove({ssLeft}, grip.X - Edit->GetCharX(7), grip.Y);
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_EQ(Edit->SelLength(), 1);
  Form.MouseUp(TMouseButton::mbLeft, {}, grip.X - Edit->GetCharX(7), grip.Y);
  EXPECT_EQ(Edit->SelectionMode(), TQUVFMXSelectionMode::smNone);
  EXPECT_TRUE(Edit->IsFocused());
  // The left handle, dragged to the start, takes the selection from there to its end; a
  // handle drag is touch too, so the handles stay.
  const TPointF leftGrip = left->LocalToAbsolute({0, 0});
  // Dragging the left handle to character 0 keeps the selection end at 4, giving start 0 and
  // length 4. The right handle moves to character 4.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, leftGrip.X, leftGrip.Y);
  Form.MouseMove({ssLeft}, 10 + Edit->GetCharX(0), leftGrip.Y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + Edit->GetCharX(0), leftGrip.Y);
  EXPECT_EQ(Edit->SelStart(), 0);
  EXPECT_EQ(Edit->SelLength(), 4);
  EXPECT_TRUE(left->Visible());
  EXPECT_TRUE(right->Visible());
  EXPECT_EQ(right->Position().X, Edit->GetCharX(4));
  // Without the focus the handles hide.
  Form.SetFocused(nullptr);
  EXPECT_FALSE(left->Visible());
  EXPECT_FALSE(right->Visible());
}

TEST_F(EditPartsTest, ASelectionNotMadeByTouchShowsNoHandlesOrBars) {
  TSelectionPoint* left = Edit->LeftSelectionPoint();
  TSelectionPoint* right = Edit->RightSelectionPoint();
  ASSERT_NE(left, nullptr);
  // Converts a character position to a form x by adding the edit's left offset of 10.
  const auto x = [&](int APos) { return 10 + Edit->GetCharX(APos); };
  // Double-taps the last character, which selects the last word and must show the handles.
  const auto doubleTap = [&] {  // on the last word
    const int pos = int(Edit->Text().size()) - 1;
    Edit->SetCaretPosition(pos);
    Form.Gesture({TInteractiveGesture::DoubleTap, Edit->LocalToAbsolute({Edit->GetCharX(pos), 11}), {}});
    ASSERT_TRUE(right->Visible());
  };
  const auto mouseDrag = [&] {
    Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, x(0), 21);
    Form.MouseMove({ssLeft}, x(4), 21);
    Form.MouseUp(TMouseButton::mbLeft, {}, x(4), 21);
  };
  const auto doublePress = [&] {
    Form.MouseDown(TMouseButton::mbLeft, {ssLeft, ssDouble}, x(5), 21);
    Form.MouseUp(TMouseButton::mbLeft, {}, x(5), 21);
  };
  // A plain click followed by a press carrying ssDouble forms the double click.
  const auto doubleClick = [&] {
    Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, x(5), 21);
    Form.MouseUp(TMouseButton::mbLeft, {}, x(5), 21);
    doublePress();
  };
  struct {
    const char* How;
    std::function<void()> Select;
    // Each case starts from this text unless it gives its own; "cdef" has a single word, so Ctrl+A
    // selects the same range as the double tap.
    const char* Text = "ab cdef";
  } cases[] = {
      {"mouse drag", mouseDrag},
      {"mouse double click", doubleClick},
      {"Shift+Right", [&] { for (int i = 0; i < 3; ++i) Press(vk::Right, {ssShift}); }},
      {"Ctrl+A", [&] { Press(vk::KeyA, {ssCtrl}); }},
      {"program", [&] { Edit->SetSelStart(1); Edit->SetSelLength(3); }},
      {"entering", [&] { Form.SetFocused(nullptr); Edit->SetFocus(); }},
      // After a touch selection, the next one made otherwise takes the handles away, also
      // when it is the same word.
      {"double tap, then a double press on the same word", [&] { doubleTap(); doublePress(); }},
      {"double tap, then Shift+Left", [&] { doubleTap(); Press(vk::Left, {ssShift}); }},
      {"double tap, then Ctrl+A", [&] { doubleTap(); Press(vk::KeyA, {ssCtrl}); }},
      {"double tap on the only word, then Ctrl+A", [&] { doubleTap(); Press(vk::KeyA, {ssCtrl}); }, "cdef"},
      // Made again by the mouse, the keys or the program, ending where the touch one did.
      {"double tap, then Shift+click at the word's end",
       [&] {
         doubleTap();
         Form.MouseDown(TMouseButton::mbLeft, {ssLeft, ssShift}, x(7), 21);
         Form.MouseUp(TMouseButton::mbLeft, {}, x(7), 21);
       }},
      {"double tap, then Shift+End", [&] { doubleTap(); Press(vk::End, {ssShift}); }},
      {"double tap, then the program sets the same length", [&] { doubleTap(); Edit->SetSelLength(4); }},
  };
  // Every way of selecting must leave a selection with both handles hidden and no red bar at
  // either end.
  for (const auto& c : cases) {
    Edit->SetText(c.Text);
    Focus();
    c.Select();
    ASSERT_TRUE(Edit->HasSelection()) << c.How;
    EXPECT_FALSE(left->Visible()) << c.How;
    EXPECT_FALSE(right->Visible()) << c.How;
    auto b = Paint();
    const int y = int(10 + Edit->LineTop() + Edit->LineHeight() / 2);
    EXPECT_FALSE(RedAround(*b, x(Edit->SelStart()), y)) << c.How;
    EXPECT_FALSE(RedAround(*b, x(Edit->SelStart() + Edit->SelLength()), y)) << c.How;
  }
}

TEST_F(EditPartsTest, CaretColourAndFontFromTheStyle) {
  Edit->SetText("ab");
  Focus();
  Edit->SetCaretPosition(1);
  // The caret bounds are read once; after the colour changes, the same position must no longer
  // show red.
  const TRectF caret = Edit->Caret().Bounds();
  const int y = int(10 + caret.Top + caret.Height() / 2);
  EXPECT_TRUE(RedAround(*Paint(), 10 + caret.Left, y));
  // A user colour wins over the style's.
  Edit->Caret().SetColor(TAlphaColors::Blue);
  EXPECT_FALSE(RedAround(*Paint(), 10 + caret.Left, y));

  // "font" gives the default font unless the user's size is set.
  TFmxObject* style = Book->Style()->FindStyleResource("editstyle");
  // A "font" style part sets size 20 and is applied to edits created after StyleChanged.
  AddStyleChild<TFontObject>(*style, "font")->Font().SetSize(20);
  Book->StyleChanged();
  auto* plain = new TQUVFMXCustomEdit(&Form);
  auto* sized = new TQUVFMXCustomEdit(&Form);
  sized->Font().SetSize(9);
  for (auto* e : {plain, sized}) {
    Form.AddObject(e);
    e->ApplyStyleLookup();
  }
  // An edit with no font size of its own takes size 20 and the default family from the style part.
  EXPECT_EQ(plain->ResultingTextSettings().Font().Size(), 20);
  EXPECT_EQ(plain->ResultingTextSettings().Font().Family(), TFont::DefaultFamily());
  // Where the user set a size, the default text settings keep TFont::DefaultSize rather than the
  // style's 20.
  EXPECT_EQ(sized->DefaultTextSettings().Font().Size(), TFont::DefaultSize);
}

TEST_F(EditPartsTest, SpellOperationsOnTheWordAtTheCaret) {
  // These checks need the platform spell-check service with an English dictionary.
  ASSERT_NE(TPlatformServices::Current().GetPlatformService<IFMXSpellCheckerService>(), nullptr)
      << "the en_US dictionary (hunspell-en-us) is missing";
  Edit->SetWidth(200);
  Edit->SetText("good wrod here");
  Edit->SetCheckSpelling(true);
  Focus();
  Edit->SetCaretPosition(1);
  EXPECT_FALSE(Edit->IsCurrentWordWrong());
  EXPECT_TRUE(Edit->GetListOfPrepositions().empty());
  // Caret 6 lies in "wrod", which is reported wrong and has suggestions; the "good" at caret 1 has
  // none.
  Edit->SetCaretPosition(6);
  EXPECT_TRUE(Edit->IsCurrentWordWrong());
  const std::vector<std::string> suggestions = Edit->GetListOfPrepositions();
  ASSERT_FALSE(suggestions.empty());
  Edit->HighlightSpell();
  const TRectF box = Edit->SpellHighlightRect();
  // The highlight rect is relative to the content rect, so adding ContentRect().Left gives the x
  // of characters 5 and 9, the ends of "wrod".
  EXPECT_FLOAT_EQ(box.Left + Edit->ContentRect().Left, Edit->GetCharX(5));
  EXPECT_FLOAT_EQ(box.Right + Edit->ContentRect().Left, Edit->GetCharX(9));
  // The caret hides while the highlight shows and comes back when the highlight is hidden.
  EXPECT_FALSE(Edit->Caret().Visible());
  {
    // A light red wash over the word.
    auto b = Paint();
    const TAlphaColor p = b->Pixel(int(10 + Edit->GetCharX(5)) + 1, int(10 + Edit->LineTop()) + 1);
    // Inside the highlighted word, red must exceed blue by more than 20.
    EXPECT_GT(int((p >> 16) & 0xFF) - int(p & 0xFF), 20);
  }
  Edit->HideHighlightSpell();
  EXPECT_TRUE(Edit->SpellHighlightRect().IsEmpty());
  EXPECT_TRUE(Edit->Caret().Visible());
  // Spell replaces the word at the caret and leaves the caret after the replacement, at 5 plus its
  // length.
  Edit->Spell(suggestions[0]);
  EXPECT_EQ(Edit->Text(), "good " + suggestions[0] + " here");
  EXPECT_EQ(Edit->CaretPosition(), 5 + int(suggestions[0].size()));
  EXPECT_FALSE(Edit->IsCurrentWordWrong());
  // A read-only edit is not changed.
  Edit->SetReadOnly(true);
  Edit->SetText("good wrod");
  Edit->SetCaretPosition(6);
  // A read-only edit ignores Spell.
  Edit->Spell("word");
  EXPECT_EQ(Edit->Text(), "good wrod");
}

TEST_F(EditPartsTest, AddressFieldsTakeTheirTabOrder) {
  auto* ip = new TQUVFMXIPEdit(&Form);
  Form.AddObject(ip);
  // Each address field's tab order is its index plus one, so Tab moves the focus from field 0 to
  // field 1.
  for (int i = 0; i < ip->FieldCount(); ++i) EXPECT_EQ(ip->Field(i)->TabOrder(), i + 1);
  ip->Field(0)->SetFocus();
  Press(vk::Tab);
  EXPECT_TRUE(ip->Field(1)->IsFocused());
}

}  // namespace
}  // namespace kit::test
