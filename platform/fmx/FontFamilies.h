#pragma once
// The font families installed on the system, as Qt's font database lists them.
#include <string>
#include <vector>

namespace fmx {

// Family names in the database's order (main thread; brings Qt up when needed).
std::vector<std::string> SystemFontFamilies();

}  // namespace fmx
