// A real window on an X server started for this suite (Xvfb), painted by the framework and
// read back from the server.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>
#include <QPixmap>
#include <QScreen>
#include <memory>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/ComboBox.h"
#include "platform/fmx/Dialogs.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Caret.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/Shapes.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"

namespace fmx {
namespace {

// The fixture starts Xvfb once for the whole suite; a non-empty SkipReason skips every test with
// the message Start returned.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { test::TXvfbDisplay::Stop(); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }

  static inline std::string SkipReason;
};

TEST_F(WindowTest, ShowsPaintsAndReadsTheWindowBack) {
  // Confirms that Qt runs on the X server Start set up.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  auto form = std::make_unique<TForm>(nullptr);
  form->SetCaption("fmx window test");
  form->SetBounds(0, 0, 120, 80);
  auto* red = new TRectangle(form.get());
  red->SetBounds(10, 10, 30, 20);
  red->Fill().SetColor(TAlphaColors::Red);
  red->Stroke().SetKind(TBrushKind::None);
  form->AddObject(red);
  auto* frame = new TRectangle(form.get());
  frame->SetBounds(60, 10, 10.7f, 5.2f);
  frame->Fill().SetKind(TBrushKind::None);
  form->AddObject(frame);
  form->Show();
  // Grabbing before the first paint would read an unpainted window.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, quv::test::BoundMs));
  ASSERT_NE(form->WindowId(), 0u);

  QImage shot = QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage();
  ASSERT_GE(shot.width(), 120);
  ASSERT_GE(shot.height(), 80);
  // QImage::pixel returns 0xAARRGGBB. The 30 x 20 rectangle at (10,10) covers columns 10..39 and
  // rows 10..29, so (39,29) is its last red pixel and (40,30) is white background.
  EXPECT_EQ(shot.pixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(39, 29), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(40, 30), 0xFFFFFFFFu);
  EXPECT_EQ(shot.pixel(5, 5), 0xFFFFFFFFu);
  // The frame of a 10.7 x 5.2 shape sits on whole pixel rows and columns.
  EXPECT_EQ(shot.pixel(60, 10), 0xFF000000u);
  // The expected pixels put the frame's edges at columns 60 and 69 and rows 10 and 14, with a
  // white interior.
  EXPECT_EQ(shot.pixel(69, 14), 0xFF000000u);
  EXPECT_EQ(shot.pixel(65, 12), 0xFFFFFFFFu);

  // A repaint after a change reaches the screen too: the first picture the window puts there
  // after the change shows it.
  const int paints = form->WindowPaints();
  // Only the fill changes, so the paint counter shows that this change alone caused a repaint.
  red->Fill().SetColor(TAlphaColors::Blue);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPaints() > paints; }, quv::test::BoundMs));
  EXPECT_EQ(QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage().pixel(20, 20), 0xFF0000FFu);
  form->Hide();
}

// Returns the top-level QWindow whose native id equals the form's WindowId, or nullptr when none
// matches.
QWindow* WindowOf(const TCustomForm& AForm) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == AForm.WindowId()) return w;
  return nullptr;
}

TEST_F(WindowTest, PopupMenuOpensOnARightClickAndClosesOnAClickOutside) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* target = new TButton(&form);
  target->SetBounds(10, 10, 100, 30);
  form.AddObject(target);
  auto* menu = new TPopupMenu(&form);
  auto* item = new TMenuItem(menu);
  item->SetText("Copy");
  menu->AddObject(item);
  target->SetPopupMenu(menu);
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  // (20,20) lies inside the button at 10..110 x 10..40. The menu is expected to be open as soon as
  // the click returns.
  QTest::mouseClick(window, Qt::RightButton, {}, QPoint(20, 20));
  ASSERT_TRUE(menu->IsOpen());
  TCustomForm* popup = menu->PopupControl()->PopupForm();
  // The popup is its own form; the outside click is sent only once that form is on screen.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return popup->WindowPainted(); }, quv::test::BoundMs));
  // (250,180) is inside the 300 x 200 form but away from the button and the menu.
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(250, 180));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !menu->IsOpen(); }, quv::test::BoundMs));
  form.Hide();
}

TEST_F(WindowTest, ComboBoxDropDownIsChosenWithKeys) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* combo = new TComboBox(&form);
  combo->SetPosition({10, 10});
  for (const char* t : {"Debug", "Info", "Warning"}) combo->Items().Add(t);
  form.AddObject(combo);
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  combo->SetFocus();
  // Alt+Down opens the list only because the combo has focus from the line above.
  QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  TCustomForm* list = combo->Popup()->PopupForm();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return list->WindowPainted(); }, quv::test::BoundMs));
  // Two Down presses and then Return are expected to pick index 1, "Info", and close the list.
  QTest::keyClick(window, Qt::Key_Down);
  QTest::keyClick(window, Qt::Key_Down);
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Selected()->Text(), "Info");
  form.Hide();
}

TEST_F(WindowTest, FileDialogAndMessageBoxAreAnsweredByTheHook) {
  std::vector<std::string> seen;
  // The hook answers each dialog in place of a user, in call order: a save dialog gets a file and
  // anything else gets Yes.
  SetDialogAnswerHook([&](TDialogAnswer& A) {
    seen.push_back(A.Kind());
    if (A.Kind() == "save") A.ChooseFile("/tmp/answer.log");
    else A.Press(mbYes);
  });
  TSaveDialog save(nullptr);
  save.SetFilter("Log files|*.log");
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), "/tmp/answer.log");
  EXPECT_EQ(MessageDlg("Keep the log?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}), mrYes);
  EXPECT_EQ(seen, (std::vector<std::string>{"save", "message"}));
  // Clearing the hook keeps later dialogs from being answered by this lambda.
  SetDialogAnswerHook({});
}

// A composition on the real window, as an input method delivers it: the preedit (Greek
// letters, which the pinned font has) shows underlined at the caret without being
// committed, the commit replaces it, and Qt's own query of the focused window reaches the
// edit.
TEST_F(WindowTest, EditTakesAPreeditThenACommit) {
  // The blink interval is 0 for this test and set back to 500 at its end.
  TCaret::SetBlinkInterval(0);
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 160, 60);
  auto* edit = new TEdit(form.get());
  edit->SetBounds(10, 10, 140, 30);
  form->AddObject(edit);
  form->Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == form->WindowId()) window = w;
  ASSERT_NE(window, nullptr);
  window->requestActivate();
  // Focus may never arrive, so the result is ignored; the input-method check below runs only when
  // it has.
  Application().ProcessMessagesUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000);
  edit->SetFocus();

  const int typed = form->WindowPaints();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // The key goes straight to the QWindow through Qt, not through the X server.
  QCoreApplication::sendEvent(window, &key);
  if (QGuiApplication::focusWindow() == window) {
    // ImEnabled asks the focused object whether it takes input-method text.
    EXPECT_TRUE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}).toBool());
  }
  auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage(); };
  // Counts pixels with gray below 100 in the strip x 20..59, y 31..35, 200 pixels in all.
  auto darkBelowText = [&](const QImage& AShot) {
    int dark = 0;  // the underline: dark pixels on the rows under the glyphs
    for (int x = 20; x < 60; ++x)
      for (int y = 31; y < 36; ++y) dark += qGray(AShot.pixel(x, y)) < 100;
    return dark;
  };
  // Read once the "a" is on the screen.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPaints() > typed; }, quv::test::BoundMs));
  // Baseline of dark pixels with just "a" drawn, before any preedit.
  const int before = darkBelowText(grab());

  // A preedit with no attributes: the edit's Text stays "a", while CombinedText adds the
  // uncommitted letters.
  QInputMethodEvent preedit(QString::fromUtf8("\xCE\xB1\xCE\xB2"), {});
  QCoreApplication::sendEvent(window, &preedit);
  EXPECT_EQ(edit->Text(), "a");
  EXPECT_EQ(edit->TextService().CombinedText(), "a\xCE\xB1\xCE\xB2");
  // More than 10 extra dark pixels under the text is taken as the underline.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return darkBelowText(grab()) > before + 10; }, quv::test::BoundMs));

  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xCE\xB3"));
  QCoreApplication::sendEvent(window, &commit);
  // The commit replaces the preedit. CaretPosition 2 counts "a" and γ as one unit each, though γ
  // is two bytes in UTF-8.
  EXPECT_EQ(edit->Text(), "a\xCE\xB3");
  EXPECT_EQ(edit->CaretPosition(), 2);
  // Within 2 dark pixels of the baseline, the underline has gone.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return darkBelowText(grab()) <= before + 2; }, quv::test::BoundMs));
  form->Hide();
  TCaret::SetBlinkInterval(500);
}

}  // namespace
}  // namespace fmx
