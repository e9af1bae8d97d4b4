#pragma once
// The text translation hook: resource texts pass through it before they are shown. Without a
// hook a text stays as it is.
#include <functional>
#include <string>

namespace fmx {

using TTranslateHook = std::function<std::string(const std::string& AText)>;

std::string Translate(const std::string& AText);
// Replaces the hook (an empty one restores the identity).
void SetTranslateHook(TTranslateHook AHook);

}  // namespace fmx
