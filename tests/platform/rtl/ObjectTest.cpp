/*
 * Checks that an EFOpenError caught as the base Exception keeps its class name, parent, ancestry
 * through Is<> and message.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

TEST(ObjectModel, ExceptionKindsKnowTheirClassAndAncestry) {
  try {
    throw EFOpenError("Cannot open file \"x\".");
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EFOpenError");
    EXPECT_EQ(e.ClassParent()->Name, "EFileStreamError");
    EXPECT_TRUE(e.Is<EStreamError>());
    EXPECT_FALSE(e.Is<EConvertError>());
    EXPECT_STREQ(e.what(), "Cannot open file \"x\".");
  }
}
