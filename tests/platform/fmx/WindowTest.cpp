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
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/fmx/Application.h"
#include "platform/fmx/ComboBox.h"
#include "platform/fmx/Dialogs.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Caret.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/Shapes.h"

namespace fmx {
namespace {

std::string FindOnPath(const std::string& AName) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    std::string candidate = dirs.substr(start, end - start) + "/" + AName;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
      SkipReason = "Xvfb is not installed (./run setup installs it)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      SkipReason = "no pipe for Xvfb";
      return;
    }
    Server = fork();
    if (Server == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it took once it accepts clients; wait a bounded time.
    std::string display;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (display.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      display.append(buf, size_t(n));
    }
    close(fds[0]);
    if (display.find('\n') == std::string::npos) {
      SkipReason = "Xvfb did not report a display";
      StopServer();
      return;
    }
    display.erase(display.find('\n'));
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    Application().Initialize();
  }

  static void TearDownTestSuite() { StopServer(); }

  static void StopServer() {
    if (Server <= 0) return;
    kill(Server, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(Server, nullptr, WNOHANG) == Server) {
        Server = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(Server, SIGKILL);
    waitpid(Server, nullptr, 0);
    Server = 0;
  }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }

  static inline pid_t Server = 0;
  static inline std::string SkipReason;
};

TEST_F(WindowTest, ShowsPaintsAndReadsTheWindowBack) {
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
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, 10000));
  ASSERT_NE(form->WindowId(), 0u);

  QImage shot = QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage();
  ASSERT_GE(shot.width(), 120);
  ASSERT_GE(shot.height(), 80);
  EXPECT_EQ(shot.pixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(39, 29), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(40, 30), 0xFFFFFFFFu);
  EXPECT_EQ(shot.pixel(5, 5), 0xFFFFFFFFu);
  // The frame of a 10.7 x 5.2 shape sits on whole pixel rows and columns.
  EXPECT_EQ(shot.pixel(60, 10), 0xFF000000u);
  EXPECT_EQ(shot.pixel(69, 14), 0xFF000000u);
  EXPECT_EQ(shot.pixel(65, 12), 0xFFFFFFFFu);

  // A repaint after a change reaches the screen too.
  red->Fill().SetColor(TAlphaColors::Blue);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] {
    return QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage().pixel(20, 20) == 0xFF0000FFu;
  }, 10000));
  form->Hide();
}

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
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, 10000));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::RightButton, {}, QPoint(20, 20));
  ASSERT_TRUE(menu->IsOpen());
  TCustomForm* popup = menu->PopupControl()->PopupForm();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return popup->WindowPainted(); }, 10000));
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(250, 180));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !menu->IsOpen(); }, 10000));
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
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, 10000));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  combo->SetFocus();
  QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  TCustomForm* list = combo->Popup()->PopupForm();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return list->WindowPainted(); }, 10000));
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
  SetDialogAnswerHook({});
}

// A composition on the real window, as an input method delivers it: the preedit (Greek
// letters, which the pinned font has) shows underlined at the caret without being
// committed, the commit replaces it, and Qt's own query of the focused window reaches the
// edit.
TEST_F(WindowTest, EditTakesAPreeditThenACommit) {
  TCaret::SetBlinkInterval(0);
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 160, 60);
  auto* edit = new TEdit(form.get());
  edit->SetBounds(10, 10, 140, 30);
  form->AddObject(edit);
  form->Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, 10000));
  QWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == form->WindowId()) window = w;
  ASSERT_NE(window, nullptr);
  window->requestActivate();
  Application().ProcessMessagesUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000);
  edit->SetFocus();

  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(window, &key);
  if (QGuiApplication::focusWindow() == window) {
    EXPECT_TRUE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}).toBool());
  }
  auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage(); };
  auto darkBelowText = [&](const QImage& AShot) {
    int dark = 0;  // the underline: dark pixels on the rows under the glyphs
    for (int x = 20; x < 60; ++x)
      for (int y = 31; y < 36; ++y) dark += qGray(AShot.pixel(x, y)) < 100;
    return dark;
  };
  const int before = darkBelowText(grab());

  QInputMethodEvent preedit(QString::fromUtf8("\xCE\xB1\xCE\xB2"), {});
  QCoreApplication::sendEvent(window, &preedit);
  EXPECT_EQ(edit->Text(), "a");
  EXPECT_EQ(edit->TextService().CombinedText(), "a\xCE\xB1\xCE\xB2");
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return darkBelowText(grab()) > before + 10; }, 10000));

  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xCE\xB3"));
  QCoreApplication::sendEvent(window, &commit);
  EXPECT_EQ(edit->Text(), "a\xCE\xB3");
  EXPECT_EQ(edit->CaretPosition(), 2);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return darkBelowText(grab()) <= before + 2; }, 10000));
  form->Hide();
  TCaret::SetBlinkInterval(500);
}

}  // namespace
}  // namespace fmx
