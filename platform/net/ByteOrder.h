/*
 * Converts integers between host and big-endian order, swapping bytes with compiler builtins only
 * on little-endian hosts. The endianness test is a compile-time constant.
 */
#pragma once
// Host <-> network (big-endian) byte order.
#include <bit>
#include <cstdint>

namespace net {

constexpr uint16_t HostToNetwork16(uint16_t AValue) {
  return std::endian::native == std::endian::big ? AValue : __builtin_bswap16(AValue);
}
constexpr uint32_t HostToNetwork32(uint32_t AValue) {
  return std::endian::native == std::endian::big ? AValue : __builtin_bswap32(AValue);
}
constexpr uint64_t HostToNetwork64(uint64_t AValue) {
  return std::endian::native == std::endian::big ? AValue : __builtin_bswap64(AValue);
}
// A byte swap is its own inverse, so network-to-host reuses host-to-network.
constexpr uint16_t NetworkToHost16(uint16_t AValue) { return HostToNetwork16(AValue); }
constexpr uint32_t NetworkToHost32(uint32_t AValue) { return HostToNetwork32(AValue); }
constexpr uint64_t NetworkToHost64(uint64_t AValue) { return HostToNetwork64(AValue); }

}  // namespace net
