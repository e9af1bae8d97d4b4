#pragma once
// The spell checker service over Hunspell with the system's en_US dictionary.
#include <memory>

#include "platform/fmx/PlatformServices.h"

namespace fmx {

// nullptr when the dictionary is not installed.
std::shared_ptr<IFMXSpellCheckerService> CreateHunspellService();

}  // namespace fmx
