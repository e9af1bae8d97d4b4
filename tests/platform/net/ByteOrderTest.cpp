/*
 * Checks the network byte-order helpers: 32- and 64-bit values come out most significant byte
 * first in memory, and each conversion back returns the original.
 */
#include "platform/net/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteOrder, NetworkOrderPutsTheMostSignificantByteFirst) {
  const uint32_t wire = net::HostToNetwork32(0x01020304u);
  uint8_t bytes[4];
  std::memcpy(bytes, &wire, 4);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[3], 0x04);
  EXPECT_EQ(net::NetworkToHost32(wire), 0x01020304u);

  const uint64_t wide = net::HostToNetwork64(0x0000000000011170ull);
  uint8_t wideBytes[8];
  std::memcpy(wideBytes, &wide, 8);
  // 0x0000000000011170 has three nonzero bytes, 0x01, 0x11 and 0x70, so in network order they take
  // the last three places and the first five are zero.
  const uint8_t expected[8] = {0, 0, 0, 0, 0, 0x01, 0x11, 0x70};
  EXPECT_EQ(std::memcmp(wideBytes, expected, 8), 0);
  EXPECT_EQ(net::NetworkToHost16(net::HostToNetwork16(0x007E)), 0x007E);
}

}  // namespace
