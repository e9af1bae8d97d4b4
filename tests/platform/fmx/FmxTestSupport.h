#pragma once
// Shared by the fmx suites: the pinned font, and pixel helpers.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Types.h"

namespace fmx::test {

constexpr const char* kPinnedFamily = "DejaVu Sans";

// "AARRGGBB" for readable failures.
std::string Hex(TAlphaColor AColor);
inline std::string PixelHex(const TBitmap& B, int X, int Y) { return Hex(B.Pixel(X, Y)); }
// A bitmap of the form's size with the form painted on it.
std::unique_ptr<TBitmap> PaintForm(TCustomForm& AForm);

}  // namespace fmx::test
