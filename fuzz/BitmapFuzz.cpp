// Bitmap decoding with its caps: a picture either loads within the caps or is refused with
// the loading error.
#include "fuzz/FuzzSupport.h"
#include "platform/fmx/Bitmap.h"
#include "platform/rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  fmx::TBitmap bitmap;
  rtl::TStringStream stream(AsText(AData, ASize));
  try {
    bitmap.LoadFromStream(&stream);
  } catch (const fmx::EBitmapLoadingFailed&) {
    return 0;
  }
  FUZZ_CHECK(bitmap.Width() <= fmx::TBitmap::MaxDimension);
  FUZZ_CHECK(bitmap.Height() <= fmx::TBitmap::MaxDimension);
  FUZZ_CHECK(int64_t(bitmap.Width()) * bitmap.Height() <= fmx::TBitmap::MaxPixels);
  return 0;
}
