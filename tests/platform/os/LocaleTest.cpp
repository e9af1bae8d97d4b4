/*
 * Tests LanguageOfLocale on single locale names, and GetLanguageCode reading LC_ALL, then
 * LC_MESSAGES, then LANG, with "en" when none names a language. The fixture clears all three so
 * the machine's own locale cannot leak into the results.
 */
#include "platform/os/Locale.h"

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"

namespace {

TEST(Locale, LanguageOfLocaleName) {
  const struct {
    const char* Name;
    const char* Language;
  } cases[] = {
      {"de_DE.UTF-8", "de"}, {"en_US", "en"},   {"fr", "fr"},   {"de@euro", "de"},
      {"fil_PH.UTF-8", "fil"}, {"PT_br", "pt"}, {"C", ""},      {"C.UTF-8", ""},
      {"POSIX", ""},         {"", ""},          {"d3_DE", ""},  {"english", ""},
  };
  // The language is lowercased and cut at '_', '.' or '@' ("PT_br" gives "pt"), while "C",
  // "POSIX", a digit ("d3") or "english" gives an empty language.
  for (const auto& c : cases) EXPECT_EQ(os::LanguageOfLocale(c.Name), c.Language) << c.Name;
}

class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing all three variables makes the "nothing set" case below hold on any machine.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) FEnvironment.Clear(name);
  }
  ScopedEnvironment FEnvironment;
};

TEST_F(LocaleEnvironment, FirstSetVariableWinsInPosixOrder) {
  EXPECT_EQ(os::GetLanguageCode(), "en");  // nothing set
  FEnvironment.Set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(os::GetLanguageCode(), "de");
  FEnvironment.Set("LC_MESSAGES", "fr_FR.UTF-8");
  EXPECT_EQ(os::GetLanguageCode(), "fr");
  FEnvironment.Set("LC_ALL", "");  // empty counts as unset
  EXPECT_EQ(os::GetLanguageCode(), "fr");
  FEnvironment.Set("LC_ALL", "it_IT");
  EXPECT_EQ(os::GetLanguageCode(), "it");
}

TEST_F(LocaleEnvironment, LocaleWithoutLanguageGivesEnglish) {
  FEnvironment.Set("LANG", "de_DE.UTF-8");
  FEnvironment.Set("LC_ALL", "C.UTF-8");  // overrides LANG, names no language
  EXPECT_EQ(os::GetLanguageCode(), "en");
}

}  // namespace
