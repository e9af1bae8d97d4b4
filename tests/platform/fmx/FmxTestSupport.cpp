/*
 * Shared helpers for the fmx suites: a color as eight uppercase hex digits, a form painted into a
 * bitmap of its own size, and a global gtest environment that sets the default font family before
 * any test runs.
 */
#include "tests/platform/fmx/FmxTestSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdio>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Graphics.h"

namespace fmx::test {

std::string Hex(TAlphaColor AColor) {
  char buf[16];
  // %08X pads with zeros, so 255 prints as 000000FF.
  std::snprintf(buf, sizeof buf, "%08X", unsigned(AColor));
  return buf;
}

std::unique_ptr<TBitmap> PaintForm(TCustomForm& AForm) {
  auto b = std::make_unique<TBitmap>(AForm.Width(), AForm.Height());
  // The painting happens between BeginScene and EndScene; a failed BeginScene is reported but the
  // bitmap is still returned.
  EXPECT_TRUE(b->Canvas().BeginScene());
  AForm.PaintTo(b->Canvas());
  b->Canvas().EndScene();
  return b;
}

namespace {
// Every text a suite measures uses DejaVu Sans.
class TPinnedFont : public ::testing::Environment {
 public:
  void SetUp() override { TFont::SetDefaultFamily(kPinnedFamily); }
};
// Registered during static initialisation; gtest takes ownership of the environment and calls
// SetUp before the tests.
const auto* const kPinnedFont = ::testing::AddGlobalTestEnvironment(new TPinnedFont);
}  // namespace

}  // namespace fmx::test
