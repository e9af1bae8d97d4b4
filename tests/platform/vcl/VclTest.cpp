// The VCL stand-in: window surfaces and their contexts, the bitmap file, and where unhandled
// exceptions go.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/AppEvnts.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WinApi.h"

namespace vcl {
namespace {

// A border width of 2 on a 10x8 form leaves a 6x4 client area. The window handle is created
// lazily, only when the canvas is first read.
TEST(VclWindowTest, AWindowIsItsFrameAroundTheClientAreaAndContextsViewIt) {
  TForm form(nullptr);
  form.SetSize(10, 8);
  form.SetBorderWidth(2);
  form.SetColor(clBlue);
  // OnPaint draws one red pixel at client (0,0), and the rest of the client area shows the blue
  // form colour.
  form.OnPaint = [](TWinControl*, TCanvas& ACanvas) { ACanvas.SetPixel(0, 0, clRed); };
  EXPECT_FALSE(form.HandleAllocated());
  EXPECT_EQ(form.ClientRect().Width(), 6);
  EXPECT_EQ(form.ClientRect().Height(), 4);
  // The canvas covers the client area; asking for its context makes the window.
  EXPECT_EQ(form.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(form.Canvas().Pixel(5, 3), clBlue);
  EXPECT_TRUE(form.HandleAllocated());

  HDC window = GetWindowDC(form.Handle());
  EXPECT_EQ(OpenWindowDCCount(), 1);
  TBitmap copy;
  copy.SetSize(3, 3);
  // A raster operation other than SRCCOPY, or a null source DC, makes BitBlt return false and
  // leaves the new bitmap black.
  EXPECT_FALSE(BitBlt(copy.Canvas().Handle(), 0, 0, 3, 3, window, 0, 0, 0x00EE0086));  // SRCPAINT
  EXPECT_EQ(copy.Canvas().Pixel(0, 0), clBlack);
  EXPECT_FALSE(BitBlt(copy.Canvas().Handle(), 0, 0, 3, 3, nullptr, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(copy.Canvas().Handle(), 0, 0, 3, 3, window, 0, 0, SRCCOPY));
  // Window DC coordinates include the frame, so (0,0) has the frame colour and (2,2), the client
  // origin shifted by the border of 2, holds the red pixel.
  EXPECT_EQ(copy.Canvas().Pixel(0, 0), TWinControl::FrameColor);
  EXPECT_EQ(copy.Canvas().Pixel(2, 2), clRed);
  // Clipped to the source: what lies outside stays as it was.
  ASSERT_TRUE(BitBlt(copy.Canvas().Handle(), 0, 0, 3, 3, window, 8, 6, SRCCOPY));
  EXPECT_EQ(copy.Canvas().Pixel(1, 1), TWinControl::FrameColor);
  EXPECT_EQ(copy.Canvas().Pixel(2, 2), clRed);

  TWinControl other(nullptr);
  // Releasing with a handle that did not give out the DC fails with 0 and leaves the count
  // unchanged.
  EXPECT_EQ(ReleaseDC(other.Handle(), window), 0);
  EXPECT_EQ(OpenWindowDCCount(), 1);
  EXPECT_EQ(ReleaseDC(form.Handle(), window), 1);
  EXPECT_EQ(OpenWindowDCCount(), 0);
}

// The expected file has a 14-byte header and a 40-byte info header for 2x2, one plane and 32 bits
// with 16 pixel bytes. The rows follow bottom row first, each pixel stored as blue, green, red and
// 0, for 54 + 16 = 70 bytes in all.
TEST(VclBitmapTest, SavesTheWindowsBitmapFileBottomRowFirst) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  bitmap.Canvas().SetPixel(0, 0, RGB(0x11, 0x22, 0x33));
  bitmap.Canvas().SetPixel(1, 1, RGB(0xAA, 0xBB, 0xCC));
  rtl::TStringStream stream;
  bitmap.SaveToStream(&stream);
  const std::string expected = std::string("BM") +
      std::string("\x46\0\0\0" "\0\0\0\0" "\x36\0\0\0", 12) +  // file size 70, reserved, pixels at 54
      std::string("\x28\0\0\0" "\2\0\0\0" "\2\0\0\0" "\1\0" "\x20\0" "\0\0\0\0" "\x10\0\0\0", 24) +
      std::string(16, '\0') +  // resolutions and colour counts
      std::string("\0\0\0\0" "\xCC\xBB\xAA\0", 8) +  // the bottom row: blue, green, red, 0
      std::string("\x33\x22\x11\0" "\0\0\0\0", 8);
  EXPECT_EQ(stream.DataString(), expected);
}

// ProcessMessages runs the posted closures in order. An exception reaches each live
// TApplicationEvents handler in creation order, with the application as Sender, and then
// Application's OnException. The freed component is not called, EAbort reaches no handler, and the
// loop still runs the third closure.
TEST(VclApplicationTest, UnhandledExceptionsGoToEveryComponentThenTheApplication) {
  std::vector<std::string> calls;
  auto first = std::make_unique<TApplicationEvents>(nullptr);
  TApplicationEvents second(nullptr);
  auto freed = std::make_unique<TApplicationEvents>(nullptr);
  first->OnException = [&](rtl::TObject*, std::exception_ptr) { calls.push_back("first"); };
  second.OnException = [&](rtl::TObject* Sender, std::exception_ptr E) {
    calls.push_back(Sender == &Application() ? "second from the application" : "second");
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& x) {
      calls.push_back(x.what());
    }
  };
  freed->OnException = [&](rtl::TObject*, std::exception_ptr) { calls.push_back("freed"); };
  // Destroying the component must remove it from the application, which the final count of 2
  // confirms.
  freed.reset();
  Application().OnException = [&](rtl::TObject*, std::exception_ptr) { calls.push_back("application"); };

  Application().Post([] { throw std::runtime_error("boom"); });
  Application().Post([] { throw rtl::EAbort("silent"); });
  Application().Post([&] { calls.push_back("after"); });
  Application().ProcessMessages();
  // OnException is cleared because its lambda captures this test's locals by reference.
  Application().OnException = nullptr;
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second from the application", "boom", "application", "after"}));
  EXPECT_EQ(Application().ApplicationEventsCount(), 2);
}

}  // namespace
}  // namespace vcl
