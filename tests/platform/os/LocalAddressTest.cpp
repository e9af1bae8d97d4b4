/*
 * Checks that every address GetLocalIPv4Addresses lists parses as dotted IPv4. It also checks that
 * GetFirstIPv4Address is empty only when every listed address starts with "127.", and otherwise
 * equals the first listed one that does not.
 */
#include "platform/os/LocalAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(LocalAddress, FirstAddressIsListedDottedAndNotLoopback) {
  const auto addresses = os::GetLocalIPv4Addresses();
  for (const std::string& address : addresses) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
  }
  const std::string first = os::GetFirstIPv4Address();
  if (first.empty()) {
    EXPECT_TRUE(std::all_of(addresses.begin(), addresses.end(),
                            [](const std::string& a) { return a.rfind("127.", 0) == 0; }));
    return;
  }
  // rfind with position 0 only matches at the start, so this is a prefix test.
  EXPECT_NE(first.rfind("127.", 0), 0u);
  const auto firstNonLoopback = std::find_if(addresses.begin(), addresses.end(), [](auto& a) {
    return a.rfind("127.", 0) != 0;
  });
  ASSERT_NE(firstNonLoopback, addresses.end());
  EXPECT_EQ(*firstNonLoopback, first);
}

}  // namespace
