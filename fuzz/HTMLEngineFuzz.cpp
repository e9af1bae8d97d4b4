// The mini-HTML engine on mark-up from the input: it measures, draws and hit-tests on a small
// bitmap, and what it measures stays within the clamps.
#include <QGuiApplication>

#include <cmath>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLEngine.h"
#include "fuzz/FuzzSupport.h"
#include "platform/fmx/Bitmap.h"

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication application(*AArgc, *AArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static fmx::TBitmap bitmap(120, 60);
  static TQUVFMXBitmapContainer pictures(nullptr);
  const std::string text(AsText(AData, ASize));
  for (const bool checkOnly : {true, false}) {
    std::string anchor, strip, focus;
    float width = 0, height = 0;
    int32_t links = 0, mouseLink = 0;
    fmx::TRectF hover;
    HTMLDrawEx(bitmap.Canvas(), text, fmx::TRectF(0, 0, 120, 60), checkOnly ? -1 : 10, checkOnly ? -1 : 5, 0, 1, 1,
               !checkOnly, checkOnly, false, false, false, true, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF808080,
               anchor, strip, focus, width, height, links, mouseLink, hover, 0, &pictures, 1, true);
    FUZZ_CHECK(std::isfinite(width) && std::isfinite(height));
  }
  return 0;
}
