#pragma once
// Shared by the harnesses: the input as text, and a failed check as a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

inline std::string_view AsText(const uint8_t* AData, size_t ASize) {
  return {reinterpret_cast<const char*>(AData), ASize};
}

// A broken round trip or cap: abort, so that libFuzzer keeps the input as a finding.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
