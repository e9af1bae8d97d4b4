/*
 * Exercises TBitmap: size, clearing, pixel reads and writes with their change notices, deep copies
 * and Assign, region copies, PNG saving and loading through streams, other formats, and loading
 * that refuses bad or oversized input. Small helpers build a PNG header (with its chunk CRC) and a
 * GIF by hand, so the decoder sees exact sizes. PixelHex gives a pixel as eight hex digits, alpha
 * first, as the Clear and SetPixel values show. The last tests check that read maps keep the
 * pixels they saw and that an open canvas scene locks the bitmap.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <string>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::PixelHex;

TEST(BitmapTest, SizeClearAndPixels) {
  TBitmap b;
  EXPECT_TRUE(b.IsEmpty());
  int changes = 0;
  b.OnChange = [&] { ++changes; };
  b.SetSize(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  // A newly sized bitmap starts transparent black.
  EXPECT_EQ(PixelHex(b, 2, 1), "00000000");
  b.Clear(0xFF102030);
  EXPECT_EQ(PixelHex(b, 2, 1), "FF102030");
  b.SetPixel(1, 1, 0x80FF0000);  // read back unpremultiplied
  EXPECT_EQ(PixelHex(b, 1, 1), "80FF0000");
  b.SetPixel(5, 5, TAlphaColors::Red);  // outside: ignored
  // A read outside the bitmap returns 0 rather than throwing.
  EXPECT_EQ(b.Pixel(-1, 0), 0u);
  // Three notices: SetSize, Clear and the in-range SetPixel; the ignored out-of-range write sends
  // none.
  EXPECT_EQ(changes, 3);
  // Negative sizes and sizes above MaxDimension throw; only the exception type is checked, not the
  // state afterwards.
  EXPECT_THROW(b.SetSize(TBitmap::MaxDimension + 1, 1), rtl::EArgumentOutOfRangeException);
  EXPECT_THROW(b.SetSize(-1, 1), rtl::EArgumentOutOfRangeException);
}

TEST(BitmapTest, CopiesAreIndependent) {
  TBitmap a(2, 2);
  a.Clear(TAlphaColors::Red);
  // Both the copy constructor and assignment copy the pixels, so the blue written into a
  // afterwards shows in neither b nor c.
  TBitmap b(a);
  TBitmap c;
  c = a;
  a.SetPixel(0, 0, TAlphaColors::Blue);
  EXPECT_EQ(PixelHex(b, 0, 0), "FFFF0000");
  EXPECT_EQ(PixelHex(c, 0, 0), "FFFF0000");
  // As a persistent, a bitmap takes another bitmap's picture and refuses anything else.
  TBitmap d;
  rtl::TPersistent* source = &a;
  // Assign through the base pointer takes a's current picture, including the blue pixel just set.
  d.Assign(source);
  EXPECT_EQ(PixelHex(d, 0, 0), "FF0000FF");
  rtl::TPersistent other;
  EXPECT_THROW(d.Assign(&other), rtl::EConvertError);

  TBitmap dest(4, 4);
  dest.Clear(TAlphaColors::White);
  // The 1 x 2 source rect is column 0 of a and lands at (3, 2): dest (3, 2) gets a's blue (0, 0)
  // and (3, 3) gets a's red (0, 1). The untouched (2, 2) stays white.
  dest.CopyFromBitmap(a, TRectF(0, 0, 1, 2), 3, 2);
  EXPECT_EQ(PixelHex(dest, 3, 2), "FF0000FF");
  EXPECT_EQ(PixelHex(dest, 3, 3), "FFFF0000");
  EXPECT_EQ(PixelHex(dest, 2, 2), "FFFFFFFF");
}

TEST(BitmapTest, PngRoundTripThroughAStream) {
  TBitmap a(5, 3);
  a.Clear(TAlphaColors::White);
  a.SetPixel(4, 2, 0x7F00FF00);
  rtl::TMemoryStream stream;
  a.SaveToStream(&stream);
  ASSERT_GT(stream.Size(), 8);
  // The saved stream starts with the PNG signature bytes.
  EXPECT_EQ(std::memcmp(stream.Memory(), "\x89PNG", 4), 0);
  // The position must be rewound, or loading would start at the end of what was just written.
  stream.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&stream);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(PixelHex(b, 0, 0), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, 4, 2), "7F00FF00");
  // An empty bitmap has nothing to save and throws.
  EXPECT_THROW(TBitmap().SaveToStream(&stream), EBitmapSavingFailed);
}

// A stream that claims more bytes than the decoder accepts, without holding them.
class THugeStream : public rtl::TStream {
 public:
  // Read counts its calls, so the test can show that the size limit is checked before any byte is
  // read.
  int64_t Read(void*, int64_t) override { ++Reads; return 0; }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, rtl::TSeekOrigin) override { return 0; }
  // One byte over MaxStreamBytes is enough for the stream to be refused.
  int64_t Size() override { return TBitmap::MaxStreamBytes + 1; }
  void SetSize(int64_t) override {}
  int Reads = 0;
};

// Bitwise CRC-32 over the chunk type and data, so the built header is a well-formed PNG chunk and
// the decoder reaches the size check.
uint32_t Crc32(const std::string& S) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char ch : S) {
    c ^= ch;
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
  }
  return ~c;
}

// Big-endian, the byte order PNG uses for its integers.
std::string Be32(uint32_t V) {
  return {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
}

// The signature and a valid header chunk of a PNG of the given size (no pixel data).
std::string PngHeader(uint32_t W, uint32_t H) {
  // The length written below is 13: the data after the four type bytes, that is 4 (width) + 4
  // (height) + 5 = 13.
  std::string body = "IHDR" + Be32(W) + Be32(H) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + body + Be32(Crc32(body));
}

TEST(BitmapTest, LoadsOtherCommonFormats) {
  // The BMP is encoded by Qt and read back through a string stream; the fill and the one red pixel
  // come back fully opaque.
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(QColor(0x12, 0x34, 0x56));
  img.setPixel(2, 1, qRgb(0xFF, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buffer, "BMP"));
  rtl::TStringStream s(std::string(bytes.constData(), size_t(bytes.size())));
  TBitmap b;
  b.LoadFromStream(&s);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(PixelHex(b, 0, 0), "FF123456");
  EXPECT_EQ(PixelHex(b, 2, 1), "FFFF0000");
}

// A GIF of one 1 x 1 frame on a logical screen of AWidth x AHeight.
std::string GifWithScreen(uint16_t AWidth, uint16_t AHeight) {
  std::string gif = "GIF89a";
  // Width and height are written low byte first.
  gif += {char(AWidth & 0xFF), char(AWidth >> 8), char(AHeight & 0xFF), char(AHeight >> 8)};
  gif += {'\x80', 0, 0};                   // a global table of two colours
  gif += {0, 0, 0, '\xFF', '\xFF', '\xFF'};
  gif += {',', 0, 0, 0, 0, 1, 0, 1, 0, 0};  // the frame: at 0,0, 1 x 1
  gif += {2, 2, '\x44', 1, 0};              // LZW: clear, index 0, end
  gif += ';';
  return gif;
}

TEST(BitmapTest, LoadingRefusesWhatItShouldNotDecode) {
  TBitmap b(2, 2);
  b.Clear(TAlphaColors::Red);
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // "too many pixels" declares 20000 x 20000 = 400,000,000 pixels, and "truncated" is a valid 4 x
  // 4 header with no image data. The GIF declares a 65535 x 1023 screen, 67,042,305 pixels, for a
  // 1 x 1 frame.
  const TCase cases[] = {{"empty", ""},
                         {"not a picture", "hello, world"},
                         {"too many pixels", PngHeader(20000, 20000)},
                         {"truncated", PngHeader(4, 4)},
                         {"GIF screen larger than its frame", GifWithScreen(65535, 1023)}};
  for (const TCase& c : cases) {
    rtl::TStringStream s(c.Bytes);
    EXPECT_THROW(b.LoadFromStream(&s), EBitmapLoadingFailed) << c.Name;
    // The previous picture stays.
    EXPECT_EQ(b.Width(), 2) << c.Name;
    EXPECT_EQ(PixelHex(b, 1, 1), "FFFF0000") << c.Name;
  }
  THugeStream huge;
  // The huge stream is refused on its reported size alone; Reads staying 0 shows that nothing was
  // read.
  EXPECT_THROW(b.LoadFromStream(&huge), EBitmapLoadingFailed);
  EXPECT_EQ(huge.Reads, 0);
}

TEST(BitmapTest, ACallersPixelLimitRefusesALargerPicture) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(QColor(0x12, 0x34, 0x56));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buffer, "PNG"));
  const std::string png(bytes.constData(), size_t(bytes.size()));
  // The 3 x 2 PNG has 6 pixels, so a limit of 6 loads it, while 5 and 0 refuse it. The GIF's 100 x
  // 100 screen is 10000 pixels, so 9999 refuses and 10000 loads: the limit counts the screen, not
  // the 1 x 1 frame. After a refusal the new bitmap stays empty.
  struct TCase {
    std::string Bytes;
    int64_t MaxPixels;
    bool Loads;
  } cases[] = {{png, 6, true}, {png, 5, false}, {png, 0, false}, {GifWithScreen(100, 100), 9999, false},
               {GifWithScreen(100, 100), 10000, true}};
  for (const TCase& c : cases) {
    TBitmap b;
    rtl::TStringStream s(c.Bytes);
    if (c.Loads) {
      EXPECT_NO_THROW(b.LoadFromStream(&s, c.MaxPixels)) << c.MaxPixels;
      EXPECT_FALSE(b.IsEmpty());
    } else {
      EXPECT_THROW(b.LoadFromStream(&s, c.MaxPixels), EBitmapLoadingFailed) << c.MaxPixels;
      EXPECT_TRUE(b.IsEmpty());
    }
  }
}

TEST(BitmapTest, TheReadMapShowsUnpremultipliedPixelsThatLaterWritesLeaveAlone) {
  TBitmapData none;
  // An empty bitmap cannot be mapped, and the map is left at width 0.
  EXPECT_FALSE(TBitmap().MapRead(none));
  EXPECT_EQ(none.Width, 0);
  // Both an opaque and a translucent corner must read back exactly the ARGB value that was
  // written.
  for (const TAlphaColor corner : {TAlphaColor(0xFF336699), TAlphaColor(0x80FF0000)}) {  // opaque, translucent
    TBitmap b(3, 2);
    b.Clear(0xFF102030);
    b.SetPixel(2, 1, corner);
    TBitmapData map;
    ASSERT_TRUE(b.MapRead(map));
    EXPECT_EQ(map.Width, 3);
    EXPECT_EQ(map.Height, 2);
    EXPECT_EQ(map.GetPixel(2, 1), corner);
    EXPECT_EQ(map.GetPixel(0, 0), 0xFF102030u);
    // Later writes: a SetPixel, then a scene cleared to lime, a second map taken mid-scene, then a
    // red fill. The first map still shows the values from when it was taken. The mid-scene map
    // shows the lime but not the red painted after it, while the bitmap itself ends red.
    b.SetPixel(0, 0, TAlphaColors::Blue);
    ASSERT_TRUE(b.Canvas().BeginScene());
    b.Canvas().Clear(TAlphaColors::Lime);
    TBitmapData mapWhilePainting;
    ASSERT_TRUE(b.MapRead(mapWhilePainting));
    b.Canvas().Fill().SetColor(TAlphaColors::Red);
    b.Canvas().FillRect(TRectF(0, 0, 3, 2), 1);
    b.Canvas().EndScene();
    EXPECT_EQ(map.GetPixel(0, 0), 0xFF102030u) << std::hex << corner;
    EXPECT_EQ(map.GetPixel(2, 1), corner);
    EXPECT_EQ(mapWhilePainting.GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(PixelHex(b, 1, 1), "FFFF0000");
  }
}

TEST(BitmapTest, CanvasPaintsOnTheBitmap) {
  TBitmap b(4, 4);
  ASSERT_TRUE(b.Canvas().BeginScene());
  b.Canvas().Clear(TAlphaColors::Blue);
  // While a scene is open the bitmap cannot be resized, written or copied into; each of these
  // throws EInvalidOperation.
  EXPECT_THROW(b.SetSize(8, 8), rtl::EInvalidOperation);
  EXPECT_THROW(b.SetPixel(0, 0, 0), rtl::EInvalidOperation);
  EXPECT_THROW(b.CopyFromBitmap(TBitmap(1, 1), TRectF(0, 0, 1, 1), 0, 0), rtl::EInvalidOperation);
  b.Canvas().EndScene();
  // The canvas stays the bitmap's across a new size.
  TCanvas* canvas = &b.Canvas();
  b.SetSize(2, 2);
  EXPECT_EQ(&b.Canvas(), canvas);
  ASSERT_TRUE(canvas->BeginScene());
  canvas->Clear(TAlphaColors::Lime);
  canvas->EndScene();
  EXPECT_EQ(PixelHex(b, 1, 1), "FF00FF00");
  b.SetPixel(0, 0, TAlphaColors::Red);  // painting over, the bitmap changes freely again
  EXPECT_EQ(PixelHex(b, 0, 0), "FFFF0000");
}

}  // namespace
}  // namespace fmx
