/*
 * Keeps a picture as a QImage stored premultiplied, with its canvas made on first request, and
 * converts colours to and from unpremultiplied form at the pixel accessors. Every mutating method
 * calls CheckIdle first, so nothing changes while the canvas paints, and ends with NotifyChanged
 * to fire OnChange. Loading reads the header size, checks it against the size bounds, decodes,
 * checks again, then replaces the image only on success. MapRead hands out a shared reference to
 * the pixels in TBitmapData, which unpremultiplies translucent rows lazily.
 */
#include "platform/fmx/Bitmap.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtCanvas.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace fmx {

// Holds the pixels and the canvas that paints them, with the canvas created by Canvas() on first
// request.
struct TBitmap::TImpl {
  QImage Image;
  std::unique_ptr<TQtCanvas> Canvas;
};

QImage& TBitmapAccess::Image(TBitmap& ABitmap) { return ABitmap.F->Image; }
const QImage& TBitmapAccess::Image(const TBitmap& ABitmap) { return ABitmap.F->Image; }

namespace {

// Both dimensions and their product are checked: 16384 x 16384 passes each dimension but gives
// 268,435,456 pixels, above MaxPixels (67,108,864); 8192 x 8192 equals it and passes.
bool WithinCaps(int AWidth, int AHeight, int64_t AMaxPixels = TBitmap::MaxPixels) {
  return AWidth <= TBitmap::MaxDimension && AHeight <= TBitmap::MaxDimension &&
         int64_t(AWidth) * AHeight <= std::min(AMaxPixels, TBitmap::MaxPixels);
}

void CheckSize(int AWidth, int AHeight) {
  if (AWidth < 0 || AHeight < 0 || !WithinCaps(AWidth, AHeight))
    throw rtl::EArgumentOutOfRangeException("Bitmap size " + rtl::IntToStr(AWidth) + " x " +
                                            rtl::IntToStr(AHeight) + " out of range");
}

}  // namespace

TBitmap::TBitmap() : F(std::make_unique<TImpl>()) {}

TBitmap::TBitmap(int AWidth, int AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

// copy() gives each bitmap its own pixels.
TBitmap::TBitmap(const TBitmap& Other) : TBitmap() { F->Image = Other.F->Image.copy(); }

TBitmap& TBitmap::operator=(const TBitmap& Other) {
  if (this == &Other) return *this;
  CheckIdle();
  F->Image = Other.F->Image.copy();
  NotifyChanged();
  return *this;
}

TBitmap::~TBitmap() = default;

const TAlphaColor* TBitmapData::Row(int Y) const {
  // A row is computed once and cached, whether it is read in place or copied.
  const TAlphaColor*& row = FRows[size_t(Y)];
  if (row) return row;
  row = FBits + Y * FPitch;
  if (!FPremultiplied) return row;
  TAlphaColor alpha = 0xFF000000;
  // ANDing every pixel keeps 0xFF000000 only when all alphas are 0xFF; one pixel with alpha 0x80
  // leaves 0x80000000 and the row is copied.
  for (int x = 0; x < Width; ++x) alpha &= row[x];
  if (alpha == 0xFF000000) return row;  // opaque: the same either way
  auto copy = std::make_unique<TAlphaColor[]>(size_t(Width));
  for (int x = 0; x < Width; ++x) copy[size_t(x)] = TAlphaColor(qUnpremultiply(QRgb(row[x])));
  row = copy.get();
  FUnpremultiplied.push_back(std::move(copy));
  return row;
}

bool TBitmap::MapRead(TBitmapData& AData) const {
  if (IsEmpty()) return false;
  // A shared copy reads in place: a write to the bitmap copies its pixels first, and Qt copies
  // at once an image being painted on.
  auto image = std::make_shared<const QImage>(F->Image);
  const QImage::Format format = image->format();
  if (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    image = std::make_shared<const QImage>(image->convertToFormat(QImage::Format_ARGB32));
  if (image->isNull()) return false;
  TBitmapData data;
  data.Width = image->width();
  data.Height = image->height();
  data.FBits = reinterpret_cast<const TAlphaColor*>(image->constBits());
  // bytesPerLine is in bytes and rows hold 4-byte pixels, so the pitch is counted in pixels.
  data.FPitch = image->bytesPerLine() / 4;
  data.FPremultiplied = image->format() == QImage::Format_ARGB32_Premultiplied;
  data.FRows.assign(size_t(data.Height), nullptr);
  data.FKeep = std::move(image);
  AData = std::move(data);
  return true;
}

int TBitmap::Width() const { return F->Image.width(); }
int TBitmap::Height() const { return F->Image.height(); }

void TBitmap::SetSize(int AWidth, int AHeight) {
  CheckSize(AWidth, AHeight);
  CheckIdle();
  // Either dimension zero gives a null image, which IsEmpty reports as empty.
  F->Image = AWidth > 0 && AHeight > 0 ? NewImage(AWidth, AHeight) : QImage();
  NotifyChanged();
}

void TBitmap::CheckIdle() const {
  if (F->Canvas && F->Canvas->InScene())
    throw rtl::EInvalidOperation("Bitmap changed while its canvas paints");
}

void TBitmap::Clear(TAlphaColor AColor) {
  CheckIdle();
  // CheckIdle runs first, so even an empty bitmap raises while its canvas paints.
  if (IsEmpty()) return;
  F->Image.fill(ToQColor(AColor));
  NotifyChanged();
}

void TBitmap::CopyFromBitmap(const TBitmap& Source, const TRectF& ASrcRect, int ADestX, int ADestY) {
  CheckIdle();
  if (IsEmpty() || Source.IsEmpty()) return;
  // toAlignedRect rounds the float rectangle outward to whole pixels.
  QImage src = Source.F->Image.copy(ToQRectF(ASrcRect).toAlignedRect());
  QPainter p(&F->Image);
  // Source mode replaces destination pixels, alpha included, instead of blending over them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(ADestX, ADestY, src);
  p.end();
  NotifyChanged();
}

TAlphaColor TBitmap::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return 0;
  return TAlphaColor(qUnpremultiply(F->Image.pixel(X, Y)));
}

void TBitmap::SetPixel(int X, int Y, TAlphaColor AColor) {
  CheckIdle();
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return;
  F->Image.setPixel(X, Y, qPremultiply(QRgb(AColor)));
  NotifyChanged();
}

void TBitmap::LoadFromBytes(const std::string& ABytes, int64_t AMaxPixels) {
  // fromRawData does not copy; ABytes lives until the reader is done.
  QByteArray data = QByteArray::fromRawData(ABytes.data(), qsizetype(ABytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Qt's limit is in megabytes: MaxPixels * 4 bytes gives 256.
  reader.setAllocationLimit(int(MaxPixels * 4 / (1024 * 1024)));
  QSize size = reader.size();
  if (!size.isValid()) throw EBitmapLoadingFailed("Bitmap loading failed: not a picture");
  // The GIF reader reports the first frame's size but decodes onto the whole logical screen,
  // whose size the header holds.
  if (ABytes.size() >= 10 && ABytes.starts_with("GIF8")) {
    const auto byte = [&](size_t AAt) { return int(uint8_t(ABytes[AAt])); };
    // Bytes 6 to 9 are read as two little-endian 16-bit values, e.g. bytes 0x20 0x01 give 288; the
    // larger of header and frame sizes is checked.
    size = size.expandedTo(QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8));
  }
  if (!WithinCaps(size.width(), size.height(), AMaxPixels))
    throw EBitmapLoadingFailed("Bitmap loading failed: picture too large");
  QImage img;
  if (!reader.read(&img) || img.isNull())
    throw EBitmapLoadingFailed("Bitmap loading failed: " + FromQString(reader.errorString()));
  // A reader may report one size and decode another (a GIF's screen larger than its frame).
  if (!WithinCaps(img.width(), img.height(), AMaxPixels))
    throw EBitmapLoadingFailed("Bitmap loading failed: picture too large");
  img.convertTo(QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(kDotsPerMeter);
  img.setDotsPerMeterY(kDotsPerMeter);
  // Checked only after decoding succeeds, and before the picture is replaced, so any failure
  // leaves the old picture.
  CheckIdle();
  F->Image = std::move(img);
  NotifyChanged();
}

void TBitmap::LoadFromStream(rtl::TStream* AStream, int64_t AMaxPixels) {
  int64_t remaining = AStream->Size() - AStream->Position();
  if (remaining > MaxStreamBytes)
    throw EBitmapLoadingFailed("Bitmap loading failed: stream too large");
  // A stream positioned past its end gives a negative remainder, read as zero bytes, which then
  // fails as "not a picture".
  std::string bytes(size_t(std::max<int64_t>(remaining, 0)), '\0');
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
  LoadFromBytes(bytes, AMaxPixels);
}

void TBitmap::LoadFromFile(const std::string& AFileName) {
  rtl::TFileStream stream(AFileName, rtl::fmOpenRead);
  LoadFromStream(&stream);
}

void TBitmap::SaveToStream(rtl::TStream* AStream) const {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // PNG has no form for a picture without pixels.
  if (IsEmpty() || !writer.write(F->Image))
    throw EBitmapSavingFailed("Bitmap saving failed");
  AStream->WriteBuffer(data.constData(), data.size());
}

void TBitmap::SaveToFile(const std::string& AFileName) const {
  rtl::TFileStream stream(AFileName, rtl::fmCreate);
  SaveToStream(&stream);
}

TCanvas& TBitmap::Canvas() {
  if (!F->Canvas) F->Canvas = std::make_unique<TQtCanvas>(F->Image);
  return *F->Canvas;
}

void TBitmap::NotifyChanged() const {
  if (OnChange) OnChange();
}

void TBitmap::Assign(rtl::TPersistent* Source) {
  // A TBitmap source copies its picture through operator=; anything else goes to
  // TPersistent::Assign.
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) *this = *bitmap;
  else rtl::TPersistent::Assign(Source);
}

}  // namespace fmx
