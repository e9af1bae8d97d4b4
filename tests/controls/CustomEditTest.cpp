// The single-line edit through a form: text and events, caret and selection on grapheme
// boundaries, keys, clipboard and MaxLength, read-only and password rules, the built-in
// menu, the line geometry in pixels, scrolling by the first visible character, and the Qt
// paths (QClipboard, the input method's events on the window).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QWindow>
#include <cmath>

#include "controls/FMX.QUVCustomEdit.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/TextLayout.h"
#include "platform/rtl/Exceptions.h"
#include "tests/WaitBound.h"
#include "tests/controls/EditTestSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;

const std::string kSmiley = "\xF0\x9F\x98\x80";  // two UTF-16 units
const std::string kAcute = "e\xCC\x81";          // a base and its combining mark

class CustomEditTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    Edit = new TQUVFMXCustomEdit(&Form);
    Edit->SetPosition({10, 10});
    Form.AddObject(Edit);
    Edit->OnChange = [this](TFmxObject* S) {
      EXPECT_EQ(S, Edit);
      ++Changes;
    };
    Edit->OnChangeTracking = [this](TFmxObject*) { ++Tracking; };
  }
  void Focus() {
    Edit->SetFocus();
    Edit->ResetSelection();
  }
  TQUVFMXCustomEdit* Edit = nullptr;
  int Changes = 0, Tracking = 0;
};

TEST_F(CustomEditTest, DefaultsAndLineGeometry) {
  EXPECT_EQ(Edit->Width(), 100);
  EXPECT_EQ(Edit->Height(), 22);
  EXPECT_TRUE(Edit->CanFocus());
  EXPECT_EQ(Edit->Cursor(), crIBeam);
  EXPECT_EQ(Edit->GetDefaultStyleLookupName(), "editstyle");
  EXPECT_EQ(Edit->FirstVisibleChar(), 1);
  EXPECT_EQ(Edit->ResultingTextSettings().HorzAlign(), TTextAlign::Leading);
  EXPECT_EQ(Edit->SelectionFill().Color(), kSelection);  // from the style's "selection"
  // Content: the "content" part's margins; line: "Lb|y" plus a tenth, centred.
  EXPECT_EQ(Edit->ContentRect(), TRectF(3, 2, 97, 20));
  TTextLayout probe;
  probe.SetText("Lb|y");
  probe.SetFont(Edit->ResultingTextSettings().Font());
  const float th = probe.TextHeight();
  const float lh = std::min(18.0f, th + std::max(1.0f, std::nearbyint(th / 10)));
  EXPECT_FLOAT_EQ(Edit->LineHeight(), lh);
  EXPECT_FLOAT_EQ(Edit->LineTop(), (18 - lh) / 2 + 2);
  EXPECT_THROW(
      {
        try {
          TEditSettingsInfo info(&Form);
        } catch (const rtl::EArgumentException& e) {
          EXPECT_STREQ(e.what(), "You can use only the inheritors of class \"TQUVFMXCustomEditEx\"");
          throw;
        }
      },
      rtl::EArgumentException);
}

TEST_F(CustomEditTest, TextSetterFiresOncePerNewText) {
  Edit->SetText("abc");
  EXPECT_EQ(Tracking, 1);
  EXPECT_EQ(Changes, 1);
  Edit->SetText("abc");
  EXPECT_EQ(Tracking, 1);
  EXPECT_EQ(Changes, 1);
  Edit->SelectAll();
  Edit->SetText("xyz");
  EXPECT_FALSE(Edit->HasSelection());
  EXPECT_EQ(Edit->SelStart(), 3);  // the caret stays where it fits
  // Malformed UTF-8 reads back as U+FFFD.
  Edit->SetText("a\xFF");
  EXPECT_EQ(Edit->Text(), "a\xEF\xBF\xBD");
}

TEST_F(CustomEditTest, KeysStepOverGraphemesAndReportOnlyChanges) {
  Focus();
  Type("a" + kSmiley + kAcute + "b");
  EXPECT_EQ(Edit->Text(), "a" + kSmiley + kAcute + "b");
  EXPECT_EQ(Edit->CaretPosition(), 6);
  EXPECT_EQ(Changes, 0);
  struct TStep {
    uint16_t Key;
    TShiftState Shift;
    std::string Text;
    int Caret;
    int Tracked;  // OnChangeTracking calls of the step
  } steps[] = {
      {vk::Left, {}, "a" + kSmiley + kAcute + "b", 5, 0},
      {vk::Left, {}, "a" + kSmiley + kAcute + "b", 3, 0},  // over the mark and its base
      {vk::Left, {}, "a" + kSmiley + kAcute + "b", 1, 0},  // over the pair
      {vk::Delete, {}, "a" + kAcute + "b", 1, 1},         // both halves
      {vk::Delete, {}, "ab", 1, 1},                       // the whole cluster
      {vk::Right, {}, "ab", 2, 0},
      {vk::Delete, {}, "ab", 2, 0},  // at the end: no change
      {vk::Home, {}, "ab", 0, 0},
      {vk::Back, {}, "ab", 0, 0},  // at 0: no change
      {vk::End, {}, "ab", 2, 0},
  };
  for (const TStep& s : steps) {
    const int before = Tracking;
    Press(s.Key, s.Shift);
    EXPECT_EQ(Edit->Text(), s.Text) << s.Key;
    EXPECT_EQ(Edit->CaretPosition(), s.Caret) << s.Key;
    EXPECT_EQ(Tracking - before, s.Tracked) << s.Key;
  }
  // Backspace takes one code point: the mark, then its base; a pair as a whole.
  Edit->SetText(kSmiley + kAcute);
  Edit->GoToTextEnd();
  Press(vk::Back);
  EXPECT_EQ(Edit->Text(), kSmiley + "e");
  Press(vk::Back);
  Press(vk::Back);
  EXPECT_EQ(Edit->Text(), "");
  // Ctrl moves and deletes by words.
  Edit->SetText("one two three");
  Edit->GoToTextEnd();
  Press(vk::Left, {ssCtrl});
  EXPECT_EQ(Edit->CaretPosition(), 8);
  Press(vk::Back, {ssCtrl});
  EXPECT_EQ(Edit->Text(), "one three");
  Press(vk::Delete, {ssCtrl});  // no word starts after the caret's word: nothing
  EXPECT_EQ(Edit->Text(), "one three");
  Press(vk::Home);
  Press(vk::Delete, {ssCtrl});
  EXPECT_EQ(Edit->Text(), "three");
  // Shift extends from the old caret; a plain move drops the selection.
  Press(vk::End, {ssShift});
  EXPECT_EQ(Edit->SelText(), "three");
  Press(vk::Left);
  EXPECT_FALSE(Edit->HasSelection());
}

TEST_F(CustomEditTest, CodePointsAndSurrogateHalves) {
  Focus();
  Send(0, U'\U0001F600');  // one event above the basic plane
  EXPECT_EQ(Edit->Text(), kSmiley);
  Send(0, char32_t(0xD83D));  // a high half waits for its partner
  EXPECT_EQ(Edit->Text(), kSmiley);
  Send(0, char32_t(0xDE00));
  EXPECT_EQ(Edit->Text(), kSmiley + kSmiley);
  Send(0, char32_t(0xDE00));  // unpaired: dropped
  EXPECT_EQ(Edit->Text(), kSmiley + kSmiley);
  // From outside, positions are clamped and moved to a boundary; a selection's end after it.
  Edit->SetSelStart(1);
  EXPECT_EQ(Edit->SelStart(), 0);
  Edit->SetSelLength(3);
  EXPECT_EQ(Edit->SelLength(), 4);
  Edit->SetCaretPosition(99);
  EXPECT_EQ(Edit->CaretPosition(), 4);
}

TEST_F(CustomEditTest, ClipboardAndMaxLength) {
  Focus();
  Clip->Text = "ab\ncd";
  Press(vk::KeyA + ('V' - 'A'), {ssCtrl});
  EXPECT_EQ(Edit->Text(), "ab");
  Clip->Text = "x\r\ny";  // the carriage return stays with the first line
  Press(vk::Insert, {ssShift});
  EXPECT_EQ(Edit->Text(), "abx\r");
  Edit->SetText("12345");
  Edit->SetMaxLength(6);
  Edit->SetCaretPosition(2);
  Clip->Text = "abc";
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), "12a345");  // the pasted part is cut, never the tail
  EXPECT_EQ(Edit->CaretPosition(), 3);
  Type("z");  // typing past MaxLength changes nothing
  EXPECT_EQ(Edit->Text(), "12a345");
  Clip->Text = kSmiley;  // the pair does not fit in one unit
  Edit->SetMaxLength(7);
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), "12a345");
  Edit->SetMaxLength(0);
  // Copy and cut take the selection; cut deletes only what it copied.
  Edit->SetSelStart(0);
  Edit->SetSelLength(2);
  Press(vk::KeyA + ('X' - 'A'), {ssCtrl});
  EXPECT_EQ(Clip->Text, "12");
  EXPECT_EQ(Edit->Text(), "a345");
  TPlatformServices::Current().RemovePlatformService<IFMXClipboardService>();
  TPlatformServices::Current().AddPlatformService<IFMXClipboardService>(std::shared_ptr<IFMXClipboardService>());
  Edit->SelectAll();
  Edit->CutToClipboard();  // no clipboard: nothing copied, nothing deleted
  EXPECT_EQ(Edit->Text(), "a345");
}

TEST_F(CustomEditTest, PasswordReadOnlyAndInputRules) {
  Focus();
  Edit->SetText("secret");
  Edit->SetPassword(true);
  EXPECT_EQ(Edit->GetTextService().ImeMode(), TImeMode::imDisable);
  Edit->SelectAll();
  Clip->Text = "before";
  Edit->CopyToClipboard();
  Edit->CutToClipboard();
  EXPECT_EQ(Clip->Text, "before");
  EXPECT_EQ(Edit->Text(), "secret");  // the Part's cut would delete what it never copied
  Edit->ShowContextMenu({0, 0});
  TPopupMenu* menu = Edit->EditPopupMenu();
  ASSERT_NE(menu, nullptr);
  menu->CloseMenu();
  EXPECT_FALSE(menu->Items(0)->Enabled());  // Cut
  EXPECT_FALSE(menu->Items(1)->Enabled());  // Copy
  EXPECT_TRUE(menu->Items(2)->Enabled());   // Paste
  Edit->SetPassword(false);
  // Read-only with input support: InsertText refuses (the Part refused only both).
  Edit->SetReadOnly(true);
  Edit->ResetSelection();
  Edit->InsertText("x");
  Type("y");
  Press(vk::Back);
  EXPECT_EQ(Edit->Text(), "secret");
  Edit->SelectAll();
  Edit->CopyToClipboard();
  EXPECT_EQ(Clip->Text, "secret");
}

TEST_F(CustomEditTest, FocusReturnAndTheMenu) {
  Edit->SetText("hello");
  Changes = 0;
  Edit->SetFocus();
  EXPECT_EQ(Edit->SelLength(), 5);  // entering selects all
  Edit->ResetSelection();
  Edit->GoToTextEnd();
  Type("!");
  EXPECT_EQ(Changes, 0);
  Press(vk::Return);
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Edit->IsFocused());  // KillFocusByReturn is off
  Edit->SetKillFocusByReturn(true);
  Type("?");
  Press(vk::Return);
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(Edit->IsFocused());
  // A right click opens the built-in menu; its items act on the edit.
  Edit->SetFocus();
  Form.MouseDown(TMouseButton::mbRight, {ssRight}, 30, 20);
  Form.MouseUp(TMouseButton::mbRight, {}, 30, 20);
  TPopupMenu* menu = Edit->EditPopupMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->ItemsCount(), 6);
  const char* texts[] = {"Cut", "Copy", "Paste", "Delete", "-", "Select All"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(menu->Items(i)->Text(), texts[i]);
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_TRUE(menu->Items(0)->Enabled());  // all selected on entering
  EXPECT_FALSE(menu->Items(5)->Enabled());
  menu->CloseMenu();
  menu->Items(1)->OnClick(menu->Items(1));
  EXPECT_EQ(Clip->Text, "hello!?");
}

TEST_F(CustomEditTest, PixelsAtTheLineGeometry) {
  Edit->SetWidth(150);
  Edit->SetText("MMMM");
  Edit->SetFocus();
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  auto b = Paint();
  const int top = int(std::ceil(10 + Edit->LineTop())), bottom = int(10 + Edit->LineTop() + Edit->LineHeight()) - 1;
  const int x1 = int(std::ceil(10 + Edit->GetCharX(1))), x3 = int(10 + Edit->GetCharX(3)) - 1;
  EXPECT_EQ(fmx::test::PixelHex(*b, 10, 20), fmx::test::Hex(kFrame));       // the frame
  EXPECT_EQ(fmx::test::PixelHex(*b, 150, 20), fmx::test::Hex(kBackground));  // right of the text
  // The selection runs from line top to line bottom between the two positions.
  EXPECT_EQ(fmx::test::PixelHex(*b, x1 + 1, top), fmx::test::Hex(kSelection));
  EXPECT_EQ(fmx::test::PixelHex(*b, x3 - 1, bottom), fmx::test::Hex(kSelection));
  EXPECT_EQ(fmx::test::PixelHex(*b, x1 + 1, top - 2), fmx::test::Hex(kBackground));
  EXPECT_EQ(fmx::test::PixelHex(*b, x3 + 3, top), fmx::test::Hex(kBackground));
  // Dark text pixels inside the first letter; the caret is hidden while selecting.
  int dark = 0;
  for (int x = 13; x < x1; ++x)
    for (int y = top; y <= bottom; ++y) dark += ((b->Pixel(x, y) >> 16) & 0xFF) < 100;
  EXPECT_GT(dark, 5);
  // The caret: a line at the caret's x from line top over the line's height.
  Edit->ResetSelection();
  Edit->SetCaretPosition(4);
  b = Paint();
  const int cx = int(10 + Edit->Caret().Bounds().Left);
  EXPECT_EQ(Edit->Caret().Bounds().Top, std::trunc(Edit->LineTop()));
  const auto red = [&](int X, int Y) { return (b->Pixel(X, Y) >> 16) & 0xFF; };
  EXPECT_LT(std::min(red(cx, top + 2), red(cx + 1, top + 2)), 0x60);
  EXPECT_EQ(fmx::test::PixelHex(*b, cx + 2, top + 2), fmx::test::Hex(kBackground));
  // Password: one dot per character, (size / 2 - 1) wide, spaced by one more.
  Edit->SetPassword(true);
  Edit->ResetFocus();
  b = Paint();
  const float d = Edit->ResultingTextSettings().Font().Size() / 2 - 1;
  const int cy = int(10 + Edit->LineTop() + Edit->LineHeight() / 2);
  for (int i = 0; i < 4; ++i) {
    const int centre = int(10 + 3 + i * (d + 1) + d / 2);
    EXPECT_EQ(fmx::test::PixelHex(*b, centre, cy), "FF000000") << i;
  }
  EXPECT_EQ(fmx::test::PixelHex(*b, int(10 + 3 + 4 * (d + 1) + 2), cy), fmx::test::Hex(kBackground));
  // The prompt shows on an empty edit.
  Edit->SetPassword(false);
  Edit->SetText("");
  Edit->SetTextPrompt("WWW");
  b = Paint();
  int prompt = 0;
  for (int x = 13; x < 40; ++x)
    for (int y = cy - 4; y <= cy + 4; ++y) prompt += (b->Pixel(x, y) & 0xFF) > 200 && ((b->Pixel(x, y) >> 16) & 0xFF) < 150;
  EXPECT_GT(prompt, 0);
}

TEST_F(CustomEditTest, LongTextScrollsByTheFirstVisibleChar) {
  Focus();
  std::string text;
  for (int i = 0; i < 200; ++i) text += char('a' + i % 26);
  Edit->SetText(text);
  Edit->GoToTextEnd();
  EXPECT_GT(Edit->FirstVisibleChar(), 150);
  const TRectF content = Edit->ContentRect();
  EXPECT_LE(Edit->Caret().Bounds().Left, content.Right - Edit->Caret().Width() + 1);
  EXPECT_GT(Edit->Caret().Bounds().Left, content.Right - 15);
  // The first visible character is the earliest one that still shows the caret.
  TTextLayout l;
  l.SetText(text);
  l.SetFont(Edit->ResultingTextSettings().Font());
  const int f = Edit->FirstVisibleChar();
  EXPECT_LE(l.PositionX(200) - l.PositionX(f - 1), content.Width());
  EXPECT_GT(l.PositionX(200) - l.PositionX(f - 2), content.Width());
  Press(vk::Home);
  EXPECT_EQ(Edit->FirstVisibleChar(), 1);
  EXPECT_FLOAT_EQ(Edit->Caret().Bounds().Left, content.Left);
  // A first visible character never starts between the halves of a pair.
  std::string pairs;
  for (int i = 0; i < 60; ++i) pairs += kSmiley;
  Edit->SetText(pairs);
  for (int pos = 120; pos > 0; pos -= 7) {
    Edit->SetCaretPosition(pos);
    EXPECT_EQ((Edit->FirstVisibleChar() - 1) % 2, 0) << pos;
  }
}

TEST_F(CustomEditTest, MouseSelectsAndDoubleClickTakesTheWord) {
  Edit->SetText("alpha beta");
  const float y = 21;
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10 + Edit->GetCharX(1), y);
  Form.MouseMove({ssLeft}, 10 + Edit->GetCharX(4), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + Edit->GetCharX(4), y);
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 3);
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft, ssDouble}, 10 + Edit->GetCharX(7), y);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10 + Edit->GetCharX(7), y);
  EXPECT_EQ(Edit->SelText(), "beta");
}

TEST_F(CustomEditTest, QtClipboardAndInputMethodOnTheWindow) {
  TPlatformServices::Current().RemovePlatformService<IFMXClipboardService>();
  Focus();
  Type("copy " + kSmiley);
  Press(vk::KeyA, {ssCtrl});
  Press(vk::KeyA + ('C' - 'A'), {ssCtrl});
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "copy " + kSmiley);
  QGuiApplication::clipboard()->setText("one\ntwo");
  Edit->SetText("");
  Press(vk::KeyA + ('V' - 'A'), {ssCtrl});
  EXPECT_EQ(Edit->Text(), "one");

  Form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return Form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == Form.WindowId()) window = w;
  ASSERT_NE(window, nullptr);
  Edit->SetText("ab");
  Edit->SetCaretPosition(1);
  Tracking = 0;
  QInputMethodEvent preedit(QString::fromUtf8("\xE3\x81\x8B"), {});
  QCoreApplication::sendEvent(window, &preedit);
  EXPECT_EQ(Edit->Text(), "a\xE3\x81\x8B" "b");  // the combined text
  EXPECT_GE(Tracking, 1);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE5\x8A\xA0"));
  QCoreApplication::sendEvent(window, &commit);
  EXPECT_EQ(Edit->Text(), "a\xE5\x8A\xA0" "b");
  EXPECT_FALSE(Edit->GetTextService().IsComposing());
  EXPECT_EQ(Edit->CaretPosition(), 2);
  Form.Hide();
}

TEST_F(CustomEditTest, SpellCheckingOverHunspell) {
  ASSERT_NE(TPlatformServices::Current().GetPlatformService<IFMXSpellCheckerService>(), nullptr)
      << "the en_US dictionary (hunspell-en-us) is missing";
  Edit->SetWidth(200);
  Edit->SetText("good wrod here");
  Edit->SetCheckSpelling(true);
  ASSERT_EQ(Edit->SpellingRegions().size(), 1u);
  const TRectF word = Edit->SpellingRegions()[0];
  EXPECT_FLOAT_EQ(word.Left + Edit->ContentRect().Left, Edit->GetCharX(5));
  EXPECT_FLOAT_EQ(word.Right + Edit->ContentRect().Left, Edit->GetCharX(9));
  auto b = Paint();
  int red = 0;
  for (int x = int(10 + Edit->GetCharX(5)); x < int(10 + Edit->GetCharX(9)); ++x)
    for (int y = int(10 + word.Bottom) - 2; y <= int(10 + word.Bottom); ++y)
      red += int((b->Pixel(x, y) >> 16) & 0xFF) - int((b->Pixel(x, y) >> 8) & 0xFF) > 60;
  EXPECT_GT(red, 3);  // a dotted underline
  // The menu offers the suggestions first, in bold; one replaces the word.
  const float x = 10 + Edit->GetCharX(6);
  Edit->ShowContextMenu(Edit->LocalToScreen({x - 10, 11}));
  TPopupMenu* menu = Edit->EditPopupMenu();
  menu->CloseMenu();
  ASSERT_GT(menu->ItemsCount(), 7);
  TMenuItem* first = menu->Items(0);
  EXPECT_TRUE(first->Font().Style().Contains(TFontStyle::Bold));
  int separator = 0;
  while (!menu->Items(separator)->IsSeparator()) ++separator;
  EXPECT_EQ(menu->Items(separator + 1)->Text(), "Cut");
  const std::string suggestion = first->Text();
  first->OnClick(first);
  EXPECT_EQ(Edit->Text(), "good " + suggestion + " here");
  // Read-only edits get no suggestions; a password is never checked.
  Edit->SetText("good wrod");
  Edit->SetReadOnly(true);
  Edit->ShowContextMenu(Edit->LocalToScreen({x - 10, 11}));
  Edit->EditPopupMenu()->CloseMenu();
  EXPECT_EQ(Edit->EditPopupMenu()->Items(0)->Text(), "Cut");
  Edit->SetPassword(true);
  EXPECT_TRUE(Edit->SpellingRegions().empty());
}

}  // namespace
}  // namespace kit::test
