/*
 * Checks TRegEx. Match reports a match, no match or a hit limit, and IsMatch is true only on a
 * match. Patterns and text are handled as UTF-8, and a bad pattern raises ERegularExpressionError
 * with a message and offset. One const instance is also used from eight threads at once.
 */
#include "platform/rtl/RegularExpressions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace rtl;

namespace {

TEST(RegularExpressions, MatchesAnywhereWithCaseAndUtf8) {
  struct TCase {
    const char* Pattern;
    const char* Text;
    bool IgnoreCase;
    TRegExMatchResult Result;
  };
  // The last case nests quantifiers, so the failing match backtracks exponentially; rmLimit shows
  // the engine stops instead of running on.
  const TCase cases[] = {
      {"^[0-9]+$", "123", false, rmMatch},
      {"^[0-9]+$", "12a", false, rmNoMatch},
      {"abc", "xxabcxx", false, rmMatch},             // anywhere in the text
      {"ABC", "abc", false, rmNoMatch},               // case matters by default
      {"ABC", "abc", true, rmMatch},
      {"(?i)ABC", "abc", false, rmMatch},             // unless the pattern says otherwise
      {"^.{3}$", "\xc3\xa9t\xc3\xa9", false, rmMatch},  // été: three characters
      {"b", "a\xff" "b", false, rmMatch},             // invalid UTF-8 matched where it is valid
      {"^a.b$", "a\xff" "b", false, rmNoMatch},       // but never as a character
      {"(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false, rmLimit},
  };
  for (const TCase& c : cases) {
    TRegEx regex(c.Pattern, c.IgnoreCase);
    EXPECT_EQ(regex.Match(c.Text), c.Result) << c.Pattern << " on " << c.Text;
    EXPECT_EQ(regex.IsMatch(c.Text), c.Result == rmMatch) << c.Pattern;
  }
}

TEST(RegularExpressions, BadPatternRaisesWithMessageAndOffset) {
  try {
    TRegEx regex("ab(c");
    FAIL() << "no error";
  } catch (const ERegularExpressionError& e) {
    EXPECT_NE(e.Message().find("parenthesis"), std::string::npos) << e.Message();
    // Offset 4 is the length of "ab(c", so the error is placed at the pattern's end.
    EXPECT_EQ(e.ErrorOffset(), 4u);
  }
  EXPECT_THROW(TRegEx("\xff"), ERegularExpressionError);  // a pattern must be UTF-8
}

TEST(RegularExpressions, OnePatternServesManyThreads) {
  const TRegEx regex("^item-[0-9]+$");
  std::vector<std::thread> threads;
  std::vector<int> matches(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Counts one only if both calls answer as expected, so 2000 per thread means no call went
      // wrong.
      for (int i = 0; i < 2000; ++i)
        matches[t] += regex.IsMatch("item-" + std::to_string(i)) && !regex.IsMatch("item-x");
    });
  for (auto& thread : threads) thread.join();
  for (int count : matches) EXPECT_EQ(count, 2000);
}

}  // namespace
