#include "tests/platform/fmx/FmxTestSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdio>

#include "platform/fmx/Graphics.h"

namespace fmx::test {

std::string Hex(TAlphaColor AColor) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", unsigned(AColor));
  return buf;
}

namespace {
// Every text a suite measures uses DejaVu Sans.
class TPinnedFont : public ::testing::Environment {
 public:
  void SetUp() override { TFont::SetDefaultFamily(kPinnedFamily); }
};
const auto* const kPinnedFont = ::testing::AddGlobalTestEnvironment(new TPinnedFont);
}  // namespace

}  // namespace fmx::test
