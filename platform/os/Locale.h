#pragma once
// The user's language, from the POSIX locale environment.
#include <string>
#include <string_view>

namespace os {

// The ISO 639 language code of a locale name: "de_DE.UTF-8" and "de@euro" give "de",
// "fil_PH" gives "fil"; empty for "C", "POSIX" and anything that is not a language code.
std::string LanguageOfLocale(std::string_view ALocaleName);
// The language of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty;
// "en" when that locale names no language.
std::string GetLanguageCode();

}  // namespace os
