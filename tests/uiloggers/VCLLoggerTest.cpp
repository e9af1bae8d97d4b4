// The VCL logger on window surfaces in memory: pictures copied from windows, their entries and
// ids, window contexts, and the application-events component.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/AppEvnts.h"
#include "platform/vcl/Forms.h"
#include "tests/uiloggers/UILoggerTestSupport.h"
#include "uiloggers/FMX.QUVLogging.h"
#include "uiloggers/VCL.QUVLogging.h"

namespace uiloggers::test {
namespace {

using TLogger = TTestUILogger<TQUVVCLLogger>;

// The header fields of a Windows bitmap file and its pixels ($00RRGGBB), row 0 at the top.
struct TBmp {
  explicit TBmp(std::string ABytes) : Bytes(std::move(ABytes)) {}
  std::string Bytes;
  int Width() const { return int(U32At(Bytes, 18)); }
  int Height() const { return int(U32At(Bytes, 22)); }
  // Rows sit bottom-up after the 54 header bytes (14 of file header, 40 of information header), so
  // row Y is read from row Height-1-Y, 4 bytes a pixel with no padding; in a 36x26 picture pixel
  // (0,0) is at 54 + (25*36 + 0)*4 = 3654.
  uint32_t Pixel(int X, int Y) const { return U32At(Bytes, 54 + (size_t(Height() - 1 - Y) * Width() + X) * 4); }
};

void ExpectBmpHeaders(const TBmp& ABmp, int AWidth, int AHeight) {
  // Four bytes a pixel with no row padding: 36x26 gives 3744 pixel bytes and a 3798-byte file.
  const uint32_t imageBytes = uint32_t(AWidth * AHeight * 4);
  // An assertion rather than an expectation, so a short string stops the checks before the reads
  // below run past its end.
  ASSERT_EQ(ABmp.Bytes.size(), 54 + imageBytes);
  EXPECT_EQ(ABmp.Bytes.substr(0, 2), "BM");
  EXPECT_EQ(U32At(ABmp.Bytes, 2), 54 + imageBytes);  // file size
  EXPECT_EQ(U32At(ABmp.Bytes, 6), 0u);                // reserved
  EXPECT_EQ(U32At(ABmp.Bytes, 10), 54u);              // pixels' offset
  EXPECT_EQ(U32At(ABmp.Bytes, 14), 40u);              // information header size
  EXPECT_EQ(ABmp.Width(), AWidth);
  EXPECT_EQ(ABmp.Height(), AHeight);  // positive: bottom-up
  EXPECT_EQ(U16At(ABmp.Bytes, 26), 1u);   // planes
  EXPECT_EQ(U16At(ABmp.Bytes, 28), 32u);  // bits a pixel
  EXPECT_EQ(U32At(ABmp.Bytes, 30), 0u);   // uncompressed
  EXPECT_EQ(U32At(ABmp.Bytes, 34), imageBytes);
}

// Each test gets a new logger whose only output handler is Handler, and a 40x30 white main form
// that paints a red square.
class VCLLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger = std::make_unique<TLogger>();
    // Drops whatever handlers the logger starts with, so Handler.Records holds only what the code
    // under test writes.
    Logger->UnregisterAllOutputHandlers();
    Logger->RegisterOutputHandler(&Handler);
    Form = std::make_unique<vcl::TForm>(nullptr);
    Form->SetSize(40, 30);
    Form->SetColor(vcl::clWhite);
    // The red square covers client pixels 10..19 on both axes; the screenshot test reads a pixel
    // inside it.
    Form->OnPaint = [](vcl::TWinControl*, vcl::TCanvas& ACanvas) { ACanvas.FillRect({10, 10, 20, 20}, vcl::clRed); };
    vcl::Application().SetMainForm(Form.get());
  }
  void TearDown() override {
    // The main form is cleared before the form is destroyed, so no test leaves the application
    // pointing at a freed form.
    vcl::Application().SetMainForm(nullptr);
    Logger.reset();
    // Every capture must release each window device context it opened, including captures that
    // failed or threw.
    EXPECT_EQ(vcl::OpenWindowDCCount(), 0);
  }

  TRecordingHandler Handler;
  std::unique_ptr<TLogger> Logger;
  std::unique_ptr<vcl::TForm> Form;
};

// None of these calls writes an entry or uses up an id, and the logging calls never create a
// window handle themselves.
TEST_F(VCLLoggerTest, CapturesNothingWithoutALoggerFormHandleOrPixels) {
  // A main form and a control without window handles, and a control without a client area.
  struct TScene {
    vcl::TForm Form{nullptr};
    vcl::TWinControl Control{nullptr};
    vcl::TWinControl Flat{nullptr};
    TScene() {
      Form.SetSize(40, 30);
      Control.SetSize(10, 10);
      Flat.SetSize(10, 0);
      // Flat has a handle but a height of 0, so it has a window with no client area to copy.
      Flat.HandleNeeded();
      vcl::Application().SetMainForm(&Form);
    }
  };
  struct TCase {
    const char* Name;
    std::function<void(TScene&)> Capture;
    bool WithoutHandles;
  };
  const TCase cases[] = {
      {"inactive screenshot", [&](TScene& S) { S.Form.HandleNeeded(); Logger->SetActive(false); Logger->LogScreenShot(); }, false},
      {"inactive control", [&](TScene& S) { S.Control.HandleNeeded(); Logger->SetActive(false); Logger->LogControl(&S.Control); }, false},
      {"no main form", [&](TScene& S) { S.Form.HandleNeeded(); vcl::Application().SetMainForm(nullptr); Logger->LogScreenShot(); }, false},
      {"form without handle", [&](TScene&) { Logger->LogScreenShot(); }, true},
      {"control without handle", [&](TScene& S) { Logger->LogControl(&S.Control); }, true},
      {"no control", [&](TScene&) { Logger->LogControl(nullptr); }, true},
      {"control without client area", [&](TScene& S) { Logger->LogControl(&S.Flat); }, true},
  };
  // Each case builds its own scene, so a handle allocated in one case cannot leak into the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScene scene;
    // The first two cases switch the logger off themselves; it is switched back on before every
    // case.
    Logger->SetActive(true);
    const int32_t id = Logger->RootID();
    c.Capture(scene);
    EXPECT_TRUE(Handler.Records.empty());
    EXPECT_EQ(Logger->RootID(), id);
    // Only the cases that never call HandleNeeded can check that the logger left both windows
    // without handles.
    if (c.WithoutHandles) {
      EXPECT_FALSE(scene.Form.HandleAllocated());
      EXPECT_FALSE(scene.Control.HandleAllocated());
    }
  }
}

TEST_F(VCLLoggerTest, TheScreenShotIsTheClientAreaAsABitmapFile) {
  TRecordingHandler withoutAll;
  // This handler takes every level except All; picture entries must not reach it.
  withoutAll.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  Logger->RegisterOutputHandler(&withoutAll);
  // The logger's own filter also leaves out All, yet Handler below still gets both pictures.
  Logger->SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  Form->SetBorderWidth(2);
  Form->HandleNeeded();
  // An ordinary entry first, so the id count is past its start; its record is then cleared.
  Logger->Info(1);
  const int32_t n = Logger->RootID();
  Handler.Records.clear();
  withoutAll.Records.clear();

  Logger->LogScreenShot();
  Logger->LogScreenShot();

  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_TRUE(withoutAll.Records.empty());
  // Each screenshot takes exactly one id, in order.
  EXPECT_EQ(Logger->RootID(), n + 2);
  ExpectPictureEntry(Handler.Records[0], n);
  ExpectPictureEntry(Handler.Records[1], n + 1);
  const TBmp bmp(PictureBytes(Handler.Records[0]));
  // A 40x30 form with a border of 2 on each side leaves a 36x26 client area, and that is the
  // picture's size.
  ExpectBmpHeaders(bmp, 36, 26);
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFFFFu);  // the client area, not the frame
  // Pixel (15,15) lies inside the painted square 10..19, so it is red.
  EXPECT_EQ(bmp.Pixel(15, 15), 0xFF0000u);
  EXPECT_EQ(bmp.Pixel(35, 25), 0xFFFFFFu);
}

TEST_F(VCLLoggerTest, AControlPictureStartsAtTheWindowsOuterCorner) {
  vcl::TWinControl control(nullptr);
  // A 30x20 window with a border of 3 has a 24x14 client area, and the picture has that size.
  control.SetSize(30, 20);
  control.SetBorderWidth(3);
  control.SetColor(vcl::clBlue);
  control.HandleNeeded();
  Logger->LogControl(&control);
  ASSERT_EQ(Handler.Records.size(), 1u);
  const TBmp bmp(PictureBytes(Handler.Records[0]));
  ExpectBmpHeaders(bmp, 24, 14);
  const uint32_t frame = vcl::ColorToPixel(vcl::TWinControl::FrameColor);
  // The first three rows and columns are the frame: the copy starts at the window's outer corner,
  // not at the client area.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bmp.Pixel(10, i), frame) << "row " << i;
    EXPECT_EQ(bmp.Pixel(i, 10), frame) << "column " << i;
  }
  // (3,3) is the first client pixel, in the control's blue.
  EXPECT_EQ(bmp.Pixel(3, 3), 0x0000FFu);
  EXPECT_EQ(bmp.Pixel(23, 13), 0x0000FFu);  // the client area's right and bottom edges are left out
  EXPECT_EQ(vcl::OpenWindowDCCount(), 0);
}

TEST_F(VCLLoggerTest, AFailedEntryAHandlerWroteKeepsItsNumberAndACallOffTheMainThreadTakesNoneAndGivesTheContextBack) {
  vcl::TWinControl control(nullptr);
  control.SetSize(10, 10);
  control.HandleNeeded();
  Form->HandleNeeded();
  const int32_t n = Logger->RootID();
  // Registered after Handler, so Handler gets each entry before this handler throws.
  TRaisingHandler raising;
  Logger->RegisterOutputHandler(&raising);
  EXPECT_THROW(Logger->LogControl(&control), rtl::EInOutError);
  EXPECT_THROW(Logger->LogScreenShot(), rtl::EInOutError);
  Logger->UnregisterOutputHandler(&raising);
  // The logger's own handler wrote both entries before the raising one: their numbers stay used.
  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_EQ(Handler.Records[0].ID, rtl::IntToStr(n));
  EXPECT_EQ(Handler.Records[1].ID, rtl::IntToStr(n + 1));
  EXPECT_EQ(vcl::OpenWindowDCCount(), 0);
  // Both failed calls used their ids: the next free id is two past the start.
  EXPECT_EQ(Logger->RootID(), n + 2);
  Handler.Records.clear();

  std::string messages;
  // LogControl must raise EInvalidOperation when called off the main thread; messages is written
  // only by the worker and read after join.
  std::thread worker([&] {
    try {
      Logger->LogControl(&control);
    } catch (const rtl::EInvalidOperation& e) {
      messages += e.what();
    }
  });
  worker.join();
  EXPECT_EQ(messages, "LogControl must be called on the main thread");
  EXPECT_TRUE(Handler.Records.empty());
  // The refused call takes no id.
  EXPECT_EQ(Logger->RootID(), n + 2);
}

TEST_F(VCLLoggerTest, RecognisesGraphicsAndPicturesAsPictures) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(2, 1);
  // A 2x1 bitmap whose right pixel is red; the saved bitmap file is checked for it below.
  bitmap.Canvas().SetPixel(1, 0, vcl::clRed);
  vcl::TIcon icon;
  icon.SetSize(2, 2);
  vcl::TPicture none;
  vcl::TPicture holding;
  auto held = std::make_unique<vcl::TBitmap>();
  held->SetSize(1, 1);
  holding.SetGraphic(std::move(held));
  vcl::TWinControl control(nullptr);
  // A TPicture counts as a picture even with no graphic, while a null bitmap, a string and other
  // objects do not.
  ExpectIsPicture(*Logger, {
      {"bitmap", &bitmap, true},
      {"icon", &icon, true},
      {"picture without graphic", &none, true},
      {"picture with a bitmap", &holding, true},
      {"nil bitmap", static_cast<vcl::TBitmap*>(nullptr), false},
      {"string", "BM", false},
      {"another object", &control, false},
      {"empty value", rtti::TValue(), false},
  });
  const TBmp bmp(SavedPicture(*Logger, &bitmap));
  ExpectBmpHeaders(bmp, 2, 1);
  EXPECT_EQ(bmp.Pixel(1, 0), 0xFF0000u);
  // The held 1x1 bitmap is saved as a 54-byte header and one 4-byte pixel.
  EXPECT_EQ(SavedPicture(*Logger, &holding).size(), 54 + 4u);

  // An icon file: one 32-bit image of twice its height with its mask.
  const std::string ico = Logger->GetPictureAsString(&icon);
  // 6 bytes of icon header, 16 of directory entry, 40 of bitmap header, 16 of 2x2 pixels at 4
  // bytes each, and 8 of mask (2 rows, each padded to 4 bytes).
  ASSERT_EQ(ico.size(), 6 + 16 + 40 + 2 * 2 * 4 + 2 * 4u);
  // Type 1 (icon) and an image count of 1.
  EXPECT_EQ(U16At(ico, 2), 1u);
  EXPECT_EQ(U16At(ico, 4), 1u);
  EXPECT_EQ(uint8_t(ico[6]), 2u);
  // The image data starts right after the header and the single directory entry, at 6 + 16 = 22.
  EXPECT_EQ(U32At(ico, 18), 6 + 16u);
  // The height field sits 8 bytes into the image's header and reads 4 for a 2-pixel-high icon.
  EXPECT_EQ(U32At(ico, 22 + 8), 4u);  // the image's header: twice the height

  // Recognised as a picture, the empty TPicture still gives no image, just like the values that
  // are not pictures.
  ExpectNoImage(*Logger, {&none, "BM", rtti::TValue()});
}

TEST_F(VCLLoggerTest, TheHookIsOneComponentBesideTheOthers) {
  const int before = vcl::Application().ApplicationEventsCount();
  std::vector<std::string> calls;
  vcl::TApplicationEvents other(nullptr);
  other.OnException = [&](rtl::TObject*, std::exception_ptr) { calls.push_back("other"); };
  vcl::Application().OnException = [&](rtl::TObject*, std::exception_ptr) { calls.push_back("application"); };
  // Switched on twice, the logger still adds only one events component; together with other that
  // is two more than before.
  Logger->SetExceptionHandling(true);
  Logger->SetExceptionHandling(true);
  EXPECT_EQ(vcl::Application().ApplicationEventsCount(), before + 2);

  vcl::Application().Post([] { throw std::runtime_error("boom"); });
  vcl::Application().Post([] { throw 42; });
  // Of these three exceptions, only the first two become entries; the int is written as an unknown
  // exception.
  vcl::Application().Post([] { throw rtl::EAbort("silent"); });
  vcl::Application().ProcessMessages();
  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_EQ(Handler.Records[0].LogLevel, TQUVLoggerLogLevel::Exception);
  EXPECT_EQ(Handler.Records[0].ValueOutput, "[Value: boom]");
  EXPECT_EQ(Handler.Records[1].ValueOutput, "[Value: Unknown exception]");
  // Each handled exception reaches the other component before the application's own handler; the
  // logger's component stops neither.
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "application", "other", "application"}));

  // A handler that sets AOutput to false keeps the exception out of the log.
  Logger->OnHandleException = [](rtl::TObject*, const std::exception&, bool& AOutput) { AOutput = false; };
  vcl::Application().Post([] { throw std::runtime_error("declined"); });
  vcl::Application().ProcessMessages();
  EXPECT_EQ(Handler.Records.size(), 2u);

  // Switched off twice, only the logger's component goes; other stays registered.
  Logger->SetExceptionHandling(false);
  Logger->SetExceptionHandling(false);
  EXPECT_EQ(vcl::Application().ApplicationEventsCount(), before + 1);
  // Switching the hook off leaves every other exception handler in place.
  EXPECT_TRUE(other.OnException);
  EXPECT_TRUE(vcl::Application().OnException);
  // Application is shared by all tests, so its handler is reset here.
  vcl::Application().OnException = nullptr;
}

TEST(VCLQUVLoggerTest, IsOneLoggerOfItsOwnWithAConsoleHandler) {
  ExpectOwnSingleton(&VCL::QUVLogging::QUVLogger);
  // The VCL accessor returns its own instance, a different object from the FMX logger.
  EXPECT_NE(static_cast<TQUVCustomLogger*>(VCL::QUVLogging::QUVLogger()), FMX::QUVLogging::QUVLogger());
}

}  // namespace
}  // namespace uiloggers::test
