#pragma once
// What the kit's window suites share: an X server of the program's own (Xvfb, skipped where
// none starts), a form's Qt window, and pictures of a window or of the whole screen, saved
// to QUV_SCREENSHOT_DIR when it is set, for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"

namespace kit::test {

class KitWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }
  static QWindow* WindowOf(const fmx::TCustomForm& AForm) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (uintptr_t(w->winId()) == AForm.WindowId()) return w;
    return nullptr;
  }
  // Handles events until what the window shows is the form as it is now: painted since
  // APaints, and nothing changed since.
  static bool AwaitCurrentPicture(const fmx::TCustomForm& AForm, int APaints) {
    return fmx::Application().ProcessMessagesUntil(
        [&] { return AForm.WindowPaints() > APaints && AForm.UpdateRect().IsEmpty(); }, quv::test::BoundMs);
  }
  static QImage Grab(const fmx::TCustomForm& AForm, const char* AName) { return GrabWindow(AForm.WindowId(), AName); }
  static QImage GrabScreen(const char* AName) { return GrabWindow(0, AName); }
  static inline std::string SkipReason;

 private:
  static QImage GrabWindow(uintptr_t AWindow, const char* AName) {
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(AWindow).toImage();
    if (const char* dir = std::getenv("QUV_SCREENSHOT_DIR")) shot.save(QString(dir) + "/" + AName);
    return shot;
  }
};

}  // namespace kit::test
