// A host linking FmxLoggerPkg shows a real window: its screenshot entry shows what the window
// shows on the X server.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <memory>

#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "platform/rtl/Streams.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"
#include "tests/uiloggers/UILoggerTestSupport.h"
#include "uiloggers/FMX.QUVLogging.h"

namespace uiloggers::test {
namespace {

class FMXScreenShotWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }
  static inline std::string SkipReason;
};

TEST_F(FMXScreenShotWindowTest, TheScreenShotMatchesTheShownWindow) {
  // Reading back the window with grabWindow needs the xcb platform. On any other platform the
  // assertion stops the test.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  auto form = std::make_unique<fmx::TForm>(nullptr);
  form->SetCaption("screenshot test");
  form->SetBounds(0, 0, 120, 80);
  auto* red = new fmx::TRectangle(form.get());
  red->SetBounds(10, 10, 30, 20);
  red->Fill().SetColor(fmx::TAlphaColors::Red);
  red->Stroke().SetKind(fmx::TBrushKind::None);
  form->AddObject(red);
  auto* blue = new fmx::TEllipse(form.get());
  blue->SetBounds(60, 30, 40, 40);
  blue->Fill().SetColor(fmx::TAlphaColors::Blue);
  form->AddObject(blue);
  fmx::Application().SetMainForm(form.get());
  form->Show();
  // The screenshot is only taken after the window has painted, so it cannot catch an undrawn
  // window.
  ASSERT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, quv::test::BoundMs));

  TQUVFMXLogger* logger = FMX::QUVLogging::QUVLogger();
  // The unit's logger is shared by the whole process. Its handlers are swapped for the local
  // recording one, which is unregistered right after the capture so the logger never holds it past
  // this scope.
  logger->UnregisterAllOutputHandlers();
  TRecordingHandler handler;
  logger->RegisterOutputHandler(&handler);
  logger->LogScreenShot();
  logger->UnregisterOutputHandler(&handler);
  ASSERT_EQ(handler.Records.size(), 1u);
  const std::string png = PictureBytes(handler.Records[0]);
  rtl::TBytesStream stream(rtl::TBytes(png.begin(), png.end()));
  fmx::TBitmap shot;
  shot.LoadFromStream(&stream);

  const QImage window = QGuiApplication::primaryScreen()->grabWindow(form->WindowId()).toImage();
  ASSERT_EQ(shot.Width(), 120);
  ASSERT_EQ(shot.Height(), 80);
  ASSERT_GE(window.width(), 120);
  ASSERT_GE(window.height(), 80);
  // Inside and outside the shapes; the ellipse's middle and its edge rows.
  const int probes[][2] = {{20, 20}, {39, 29}, {40, 30}, {5, 5}, {80, 50}, {80, 31}, {61, 50}, {115, 75}};
  for (const auto& p : probes) {
    SCOPED_TRACE("at " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
    // Each screenshot pixel must equal the pixel the X server shows, compared as ARGB.
    EXPECT_EQ(shot.Pixel(p[0], p[1]), fmx::TAlphaColor(window.pixel(p[0], p[1])));
  }
  EXPECT_EQ(shot.Pixel(20, 20), fmx::TAlphaColors::Red);
  // The main form is cleared before the form is destroyed, so the application does not keep a
  // pointer to it.
  fmx::Application().SetMainForm(nullptr);
  form->Hide();
}

}  // namespace
}  // namespace uiloggers::test
