#pragma once
// The halves of a 32-bit number and numbers made of halves, as the logging library's version
// number and the kit's packed values use them.
#include <cstdint>

constexpr uint16_t Hiword(uint32_t L) { return uint16_t(L >> 16); }
constexpr uint16_t LoWord(uint32_t L) { return uint16_t(L & 0xFFFF); }
constexpr uint16_t MakeWord(uint8_t A, uint8_t B) { return uint16_t(A | (B << 8)); }
constexpr uint32_t MakeLong(uint16_t A, uint16_t B) { return uint32_t(A) | (uint32_t(B) << 16); }
