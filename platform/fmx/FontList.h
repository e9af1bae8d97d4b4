#pragma once
// The font families the system offers.
#include <string>
#include <vector>

namespace fmx {

// Family names as the font database lists them, sorted.
std::vector<std::string> GetFontFamilies();

}  // namespace fmx
