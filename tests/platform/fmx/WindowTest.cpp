// A real window on an X server started for this suite (Xvfb), painted by the framework and
// read back from the server.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <memory>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "tests/platform/fmx/XvfbDisplay.h"

namespace fmx {
namespace {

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

}  // namespace
}  // namespace fmx
