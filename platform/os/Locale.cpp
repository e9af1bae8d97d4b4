/*
 * Reads the user's language code from the POSIX locale variables in precedence order.
 */
#include "platform/os/Locale.h"

#include <cstdlib>

#include "platform/rtl/Strings.h"

namespace os {

std::string LanguageOfLocale(std::string_view ALocaleName) {
  const std::string_view language = ALocaleName.substr(0, ALocaleName.find_first_of("_.@"));
  if (language.size() < 2 || language.size() > 3) return {};
  for (const char c : language)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
  return rtl::LowerCase(language);
}

std::string GetLanguageCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    const std::string language = LanguageOfLocale(value);
    // Only the first non-empty variable counts: LC_ALL="C" gives "en" even when LANG names another
    // language.
    return language.empty() ? "en" : language;
  }
  return "en";
}

}  // namespace os
