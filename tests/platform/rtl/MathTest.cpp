#include "platform/rtl/Math.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

TEST(Math, SameValueUsesRelativeToleranceOfTheSmallerMagnitude) {
  // Double: 1e-15 of the smaller magnitude, at least 1e-15.
  EXPECT_TRUE(SameValue(1.0, 1.0 + 5e-16));
  EXPECT_FALSE(SameValue(1.0, 1.0 + 4e-15));
  EXPECT_TRUE(SameValue(1e6, 1e6 + 5e-10));
  EXPECT_FALSE(SameValue(1e6, 1e6 + 5e-9));
  EXPECT_TRUE(SameValue(0.0, 1e-15));  // near zero the absolute floor holds
  EXPECT_FALSE(SameValue(0.0, 3e-15));
  EXPECT_TRUE(SameValue(-2.0, -2.0));
  EXPECT_FALSE(SameValue(-1.0, 1.0));
  // Extended: 1e-19.
  EXPECT_TRUE(SameValue(10.0L, 10.0L + 5e-19L));
  EXPECT_FALSE(SameValue(10.0L, 10.0L + 1e-17L));
  EXPECT_TRUE(SameValue(1.0L, 1.5L, 0.5L));  // a given epsilon replaces the default
}

}  // namespace
