// Text input through the form's input operations and the Qt window: typing, caret and
// selection by keys and mouse, graphemes kept whole, the clipboard through QClipboard, the
// input method's composition, dialog keys, text settings and the edit's pixels.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>
#include <string>
#include <vector>

#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Memo.h"
#include "platform/fmx/Styles.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

// "a", U+1F600 (two UTF-16 units), "e" with a combining acute (two units), "b".
const std::string kSmiley = "\xF0\x9F\x98\x80";
const std::string kAcute = "e\xCC\x81";

// Records the dialog keys that reach it from the focused child.
class TDialogProbe : public TControl {
  QUV_CLASS(TDialogProbe, TControl)
 public:
  using TControl::TControl;
  void DialogKey(uint16_t& Key, TShiftState) override {
    Keys.push_back(Key);
    Key = 0;
  }
  std::vector<uint16_t> Keys;
};

class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TCaret::SetBlinkInterval(0);
    Form.SetBounds(0, 0, 200, 140);
    Probe = new TDialogProbe(&Form);
    Probe->SetBounds(0, 0, 200, 140);
    Form.AddObject(Probe);
    Edit = new TEdit(&Form);
    Edit->SetPosition({10, 10});
    Probe->AddObject(Edit);
    Memo = new TMemo(&Form);
    Memo->SetBounds(10, 35, 100, 100);
    Probe->AddObject(Memo);
  }
  void TearDown() override { TCaret::SetBlinkInterval(500); }

  void Type(const std::string& AText) {
    for (char32_t c : QString::fromUtf8(AText.c_str()).toStdU32String()) {
      uint16_t key = c == '\n' ? vk::Return : 0;
      char32_t ch = c == '\n' ? 0 : c;
      Form.KeyDown(key, ch, {});
    }
  }
  void Press(uint16_t AKey, TShiftState AShift = {}) {
    char32_t none = 0;
    Form.KeyDown(AKey, none, AShift);
  }
  // The caret's x in the edit's local coordinates at a position.
  float XOf(TTextBox& ABox, int APos) {
    TTextLayout l;
    l.SetText(ABox.Text());
    l.SetFont(ABox.ResultingFont());
    return 3 + l.PositionX(APos);
  }
  std::unique_ptr<TBitmap> Paint() {
    auto b = std::make_unique<TBitmap>(200, 140);
    EXPECT_TRUE(b->Canvas().BeginScene());
    Form.PaintTo(b->Canvas());
    b->Canvas().EndScene();
    return b;
  }

  TForm Form{nullptr};
  TDialogProbe* Probe = nullptr;
  TEdit* Edit = nullptr;
  TMemo* Memo = nullptr;
};

TEST_F(TextInputTest, TypingAndEditingKeys) {
  EXPECT_EQ(Edit->Width(), 100);
  EXPECT_EQ(Edit->Height(), 22);
  int changes = 0, tracking = 0;
  Edit->OnChange = [&](TFmxObject*) { ++changes; };
  Edit->OnChangeTracking = [&](TFmxObject*) { ++tracking; };
  Edit->SetFocus();
  Type("a" + kSmiley + kAcute + "b");
  EXPECT_EQ(Edit->Text(), "a" + kSmiley + kAcute + "b");
  EXPECT_EQ(Edit->CaretPosition(), 6);
  EXPECT_EQ(tracking, 5);  // one per character
  EXPECT_EQ(changes, 0);  // until Enter or leaving
  struct TStep {
    uint16_t Key;
    TShiftState Shift;
    std::string Text;
    int Caret;
  } steps[] = {
      {vk::Left, {}, "a" + kSmiley + kAcute + "b", 5},
      {vk::Left, {}, "a" + kSmiley + kAcute + "b", 3},  // over the mark and its base
      {vk::Back, {}, "a" + kAcute + "b", 1},             // the whole pair
      {vk::Delete, {}, "ab", 1},                         // the base with its mark
      {vk::Home, {}, "ab", 0},
      {vk::Delete, {}, "b", 0},
      {vk::End, {}, "b", 1},
      {vk::Back, {}, "", 0},
      {vk::Back, {}, "", 0},
  };
  for (const TStep& s : steps) {
    Press(s.Key, s.Shift);
    EXPECT_EQ(Edit->Text(), s.Text) << s.Key;
    EXPECT_EQ(Edit->CaretPosition(), s.Caret) << s.Key;
  }
  // A text wider than the box scrolls so that the caret stays inside the content.
  Type(std::string(40, 'W'));
  EXPECT_LE(Edit->GetCaretRect().Left, 10 + 97);
  EXPECT_GT(Edit->GetCaretRect().Left, 10 + 80);
  Press(vk::Home);
  EXPECT_FLOAT_EQ(Edit->GetCaretRect().Left, 10 + 3);
  Edit->SetText("");
  changes = 0;
  Type("one two");
  Press(vk::Back, {ssCtrl});
  EXPECT_EQ(Edit->Text(), "one ");
  Press(vk::Return);  // fires OnChange, then goes on as a dialog key
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Probe->Keys, (std::vector<uint16_t>{vk::Return}));

  // Set in code: one change of each kind, no selection; the same text fires nothing.
  tracking = changes = 0;
  Edit->SetText("xyz");
  Edit->SetText("xyz");
  EXPECT_EQ(tracking, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(Edit->HasSelection());
}

TEST_F(TextInputTest, ShiftKeysSelectWholeGraphemes) {
  Edit->SetFocus();
  Type("a" + kSmiley + kAcute + "b");
  Press(vk::Left, {ssShift});
  Press(vk::Left, {ssShift});
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_EQ(Edit->SelLength(), 3);
  EXPECT_EQ(Edit->SelText(), kAcute + "b");
  Press(vk::Left, {ssShift});
  EXPECT_EQ(Edit->SelText(), kSmiley + kAcute + "b");
  Press(vk::Right, {ssShift});  // back towards the anchor
  EXPECT_EQ(Edit->SelText(), kAcute + "b");
  Press(vk::Home, {ssShift});
  EXPECT_EQ(Edit->SelLength(), 6);
  Type("z");  // replaces the selection
  EXPECT_EQ(Edit->Text(), "z");
  // Setting the caret inside a grapheme moves it to the grapheme's start.
  Edit->SetText(kSmiley + kAcute);
  Edit->SetCaretPosition(1);
  EXPECT_EQ(Edit->CaretPosition(), 0);
  Edit->SetCaretPosition(3);
  EXPECT_EQ(Edit->CaretPosition(), 2);
}

TEST_F(TextInputTest, MouseSelects) {
  Edit->SetText("alpha beta" + kSmiley);
  const float y = 10 + 11;
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10 + XOf(*Edit, 1), y);
  EXPECT_TRUE(Edit->IsFocused());
  EXPECT_EQ(Edit->CaretPosition(), 1);
  Form.MouseMove({ssLeft}, 10 + XOf(*Edit, 8), y);
  Form.MouseMove({ssLeft}, 10 + XOf(*Edit, 4), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + XOf(*Edit, 4), y);
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 3);
  Form.MouseMove({}, 10 + XOf(*Edit, 9), y);  // no button held: nothing changes
  EXPECT_EQ(Edit->SelLength(), 3);
  // A press half into the smiley lands before or after it, never inside.
  const float halfway = (XOf(*Edit, 10) + XOf(*Edit, 12)) / 2;
  for (float dx : {-1.0f, 1.0f}) {
    Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10 + halfway + dx, y);
    Form.MouseUp(TMouseButton::mbLeft, {}, 10 + halfway + dx, y);
    EXPECT_EQ(Edit->CaretPosition(), dx < 0 ? 10 : 12);
  }
  // Shift+click extends from the anchor; a double click selects the word.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10 + XOf(*Edit, 2), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + XOf(*Edit, 2), y);
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft, ssShift}, 10 + XOf(*Edit, 7), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + XOf(*Edit, 7), y);
  EXPECT_EQ(Edit->SelText(), "pha b");
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft, ssDouble}, 10 + XOf(*Edit, 7), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + XOf(*Edit, 7), y);
  EXPECT_EQ(Edit->SelText(), "beta");
}

TEST_F(TextInputTest, ClipboardRoundTripThroughQClipboard) {
  Edit->SetFocus();
  Type("copy " + kSmiley);
  Press(vk::KeyA, {ssCtrl});
  Press('C', {ssCtrl});
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "copy " + kSmiley);
  Press('X', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "");
  Press('V', {ssCtrl});
  Press('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "copy " + kSmiley + "copy " + kSmiley);
  // From another program: an edit takes the first line, a memo all of it.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("one\r\ntwo"));
  Edit->SetText("");
  Press('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "one");
  Memo->SetFocus();
  Press(vk::Insert, {ssShift});
  EXPECT_EQ(Memo->Text(), "one\r\ntwo");
  // Read-only: copies, but neither cuts nor pastes; MaxLength cuts a paste, refuses typing.
  Edit->SetFocus();
  Edit->SetReadOnly(true);
  Press(vk::KeyA, {ssCtrl});
  Press('X', {ssCtrl});
  Press('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "one");
  Press('C', {ssCtrl});
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "one");
  Edit->SetReadOnly(false);
  Edit->SetText("");
  Edit->SetMaxLength(2);
  QGuiApplication::clipboard()->setText(QString::fromUtf8(("x" + kSmiley).c_str()));
  Press('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "x");  // the pair does not fit and is not split
  Type("yz");
  EXPECT_EQ(Edit->Text(), "xy");
}

TEST_F(TextInputTest, DialogKeysPassAndTheMemoBreaksLines) {
  Edit->SetFocus();
  for (uint16_t key : {vk::Escape, vk::Return, uint16_t(vk::F1 + 1)}) Press(key);
  EXPECT_EQ(Probe->Keys, (std::vector<uint16_t>{vk::Escape, vk::Return, uint16_t(vk::F1 + 1)}));
  Probe->Keys.clear();
  Memo->SetFocus();
  Type("ab\ncd\nef");
  EXPECT_EQ(Memo->Text(), "ab\ncd\nef");
  EXPECT_TRUE(Probe->Keys.empty());
  Press(vk::Up);
  EXPECT_EQ(Memo->CaretPosition(), 5);
  Press(vk::Home);
  EXPECT_EQ(Memo->CaretPosition(), 3);
  Press(vk::End, {ssShift});
  EXPECT_EQ(Memo->SelText(), "cd");
  Press(vk::Down);
  EXPECT_EQ(Memo->CaretPosition(), 8);
  Press(vk::Home, {ssCtrl});
  EXPECT_EQ(Memo->CaretPosition(), 0);
  // Lines past the bottom scroll the caret into view, and back up again.
  Press(vk::End, {ssCtrl});
  for (int i = 0; i < 12; ++i) Type("\nline");
  const TRectF memo = Memo->AbsoluteRect();
  EXPECT_LE(Memo->GetCaretRect().Bottom, memo.Bottom - 2 + 0.01f);
  EXPECT_GT(Memo->GetCaretRect().Bottom, memo.Bottom - 20);
  Press(vk::Home, {ssCtrl});
  EXPECT_FLOAT_EQ(Memo->GetCaretRect().Top, memo.Top + 2);
}

TEST_F(TextInputTest, CompositionThenCommitOnTheWindow) {
  Form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return Form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == Form.WindowId()) window = w;
  ASSERT_NE(window, nullptr);
  Edit->SetFocus();
  Edit->SetText("ab");
  Edit->SetCaretPosition(1);

  QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImSurroundingText |
                               Qt::ImCursorPosition | Qt::ImHints);
  QCoreApplication::sendEvent(window, &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  EXPECT_EQ(query.value(Qt::ImSurroundingText).toString().toStdString(), "ab");
  EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 1);
  const QRectF caret = query.value(Qt::ImCursorRectangle).toRectF();
  EXPECT_NEAR(caret.left(), 10 + XOf(*Edit, 1), 0.01);
  EXPECT_GT(caret.height(), 10);

  QInputMethodEvent preedit(QString::fromUtf8("\xE3\x81\x8B"), {});  // "ka" being composed
  QCoreApplication::sendEvent(window, &preedit);
  EXPECT_EQ(Edit->Text(), "ab");
  EXPECT_EQ(Edit->TextService().CombinedText(), "a\xE3\x81\x8B" "b");
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE5\x8A\xA0"));
  QCoreApplication::sendEvent(window, &commit);
  EXPECT_EQ(Edit->Text(), "a\xE5\x8A\xA0" "b");
  EXPECT_FALSE(Edit->TextService().IsComposing());
  EXPECT_EQ(Edit->CaretPosition(), 2);

  // Switched off, the edit tells the input method so, and a key release carries its
  // character.
  Edit->TextService().SetImeMode(TImeMode::imDisable);
  QInputMethodQueryEvent off(Qt::ImEnabled);
  QCoreApplication::sendEvent(window, &off);
  EXPECT_FALSE(off.value(Qt::ImEnabled).toBool());
  Edit->TextService().SetImeMode(TImeMode::imDontCare);
  Edit->SetReadOnly(true);
  QInputMethodQueryEvent readOnly(Qt::ImEnabled);
  QCoreApplication::sendEvent(window, &readOnly);
  EXPECT_FALSE(readOnly.value(Qt::ImEnabled).toBool());
  char32_t released = 0;
  Edit->OnKeyUp = [&](TFmxObject*, uint16_t&, char32_t& AChar, TShiftState) { released = AChar; };
  QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA4"));
  QCoreApplication::sendEvent(window, &up);
  EXPECT_EQ(released, U'\u00E4');
  Form.Hide();
}

TEST_F(TextInputTest, StyledSettingsDecideTheFontUntilCleared) {
  Edit->Font().SetSize(30);
  Edit->SetFontColor(TAlphaColors::Red);
  EXPECT_EQ(Edit->ResultingFont().Size(), TFont::DefaultSize);
  EXPECT_EQ(Edit->ResultingFontColor(), TAlphaColors::Black);
  Edit->SetStyledSettings({});
  EXPECT_EQ(Edit->ResultingFont().Size(), 30);
  EXPECT_EQ(Edit->ResultingFontColor(), TAlphaColors::Red);
}

TEST_F(TextInputTest, PixelsOfTheEdit) {
  using test::PixelHex;
  Form.Fill().SetColor(TAlphaColors::Lime);
  // The platform style's edit frame on the outermost pixels, white inside; focused, the
  // frame takes the style's focus colour unless the focus effect is disabled.
  auto b = Paint();
  const TAlphaColor frame = b->Pixel(10, 20);
  EXPECT_EQ(RedOf(frame), BlueOf(frame)) << test::Hex(frame);  // grey
  EXPECT_LT(RedOf(frame), 0xE0);
  EXPECT_EQ(PixelHex(*b, 9, 20), "FF00FF00");
  EXPECT_EQ(PixelHex(*b, 60, 20), "FFFFFFFF");
  EXPECT_EQ(b->Pixel(60, 10), b->Pixel(60, 31));
  Edit->SetFocus();
  b = Paint();
  const TAlphaColor focused = b->Pixel(10, 20);
  EXPECT_GT(BlueOf(focused), RedOf(focused) + 40) << test::Hex(focused);
  // The caret: one pixel wide at the content's left, the line's height, steady.
  EXPECT_EQ(PixelHex(*b, 13, 20), "FF000000");
  EXPECT_EQ(PixelHex(*b, 14, 20), "FFFFFFFF");
  Edit->SetDisableFocusEffect(true);
  b = Paint();
  EXPECT_EQ(b->Pixel(10, 20), frame);
  // A selection of blanks: the selection colour over white, from the first blank's x.
  Edit->SetText("     ");
  Edit->SelectAll();
  b = Paint();
  const TAlphaColor sel = b->Pixel(int(10 + XOf(*Edit, 2)), 20);
  EXPECT_NEAR(RedOf(sel), (0x2A + 0xFF) / 2, 2);
  EXPECT_NEAR(BlueOf(sel), (0xDF + 0xFF) / 2, 2);
  // Text is drawn inside the content only, in the resulting colour.
  Edit->SetText("WWWWWWWWWWWWWWWWWWWW");
  Edit->SetStyledSettings({});
  Edit->SetFontColor(TAlphaColors::Blue);
  b = Paint();
  int blue = 0;
  for (int x = 13; x < 107; ++x)
    for (int y = 12; y < 30; ++y) blue += BlueOf(b->Pixel(x, y)) > 200 && RedOf(b->Pixel(x, y)) < 60;
  EXPECT_GT(blue, 50);
  // Disabled: the same text in the style's disabled colour (grey).
  Edit->SetEnabled(false);
  auto disabled = Paint();
  int grey = 0, stillBlue = 0;
  for (int x = 13; x < 107; ++x)
    for (int y = 12; y < 30; ++y) {
      const TAlphaColor p = disabled->Pixel(x, y);
      stillBlue += BlueOf(p) > 200 && RedOf(p) < 60;
      grey += RedOf(p) == BlueOf(p) && RedOf(p) < 0xD0;
    }
  EXPECT_EQ(stillBlue, 0);
  EXPECT_GT(grey, 50);
  Edit->SetEnabled(true);
  for (int x = 108; x < 112; ++x)
    for (int y = 10; y < 32; ++y) EXPECT_FALSE(BlueOf(b->Pixel(x, y)) > 200 && RedOf(b->Pixel(x, y)) < 60) << x << "," << y;
  // A cleared background picture leaves the control transparent; OnApplyStyleLookup runs on
  // joining a form, where the tree's editor clears it.
  auto* edit = new TEdit(&Form);
  edit->SetPosition({120.5f, 100.25f});
  edit->OnApplyStyleLookup = [](TFmxObject* Sender) {
    auto* bg = static_cast<TTextBox*>(Sender)->FindStyleResource("background");
    ASSERT_NE(bg, nullptr);
    ASSERT_TRUE(bg->Is<TStyleObject>());
    static_cast<TStyleObject*>(bg)->ClearSource();
  };
  Probe->AddObject(edit);
  b = Paint();
  EXPECT_EQ(PixelHex(*b, 170, 110), "FF00FF00");
  EXPECT_EQ(b->Pixel(10, 20), frame);  // the other edit keeps its own
}

}  // namespace
}  // namespace fmx
