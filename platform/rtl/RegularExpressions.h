#pragma once
// Regular expressions in PCRE syntax over PCRE2: a pattern is compiled once (with JIT where
// the library has it) and then matched by any number of threads at once. Patterns and texts
// are UTF-8; a text that is not valid UTF-8 is matched where it is valid. Matching is
// bounded: a pattern that would backtrack without end gives up and counts as no match.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace rtl {

// A pattern that does not compile: PCRE2's message and the offset in the pattern where it
// found the fault.
class ERegularExpressionError : public Exception {
  QUV_CLASS(ERegularExpressionError, Exception)
 public:
  ERegularExpressionError(std::string AMessage, size_t AErrorOffset)
      : Exception(std::move(AMessage)), FErrorOffset(AErrorOffset) {}
  size_t ErrorOffset() const { return FErrorOffset; }

 private:
  size_t FErrorOffset;
};

// How one match ended.
enum TRegExMatchResult : uint8_t {
  rmMatch,
  rmNoMatch,
  rmLimit,   // the match or depth limit was reached
  rmError    // any other failure of the library
};

class TRegEx {
 public:
  // Bounds of one match: calls of the matcher's inner loop, and its backtracking depth.
  static constexpr uint32_t MatchLimit = 1000000;
  static constexpr uint32_t DepthLimit = 10000;

  // Letter case matters unless AIgnoreCase (or the pattern itself says otherwise).
  // ERegularExpressionError when the pattern does not compile.
  explicit TRegEx(std::string_view APattern, bool AIgnoreCase = false);
  ~TRegEx();
  TRegEx(const TRegEx&) = delete;
  TRegEx& operator=(const TRegEx&) = delete;

  const std::string& Pattern() const { return FPattern; }
  // Whether the pattern matches anywhere in AText; a limit or failure is no match.
  bool IsMatch(std::string_view AText) const { return Match(AText) == rmMatch; }
  TRegExMatchResult Match(std::string_view AText) const;

 private:
  struct TCompiled;
  std::string FPattern;
  std::unique_ptr<TCompiled> FCompiled;
};

}  // namespace rtl
