#pragma once
// The built-in style: a few style objects (edit, list-box item, menu item, combo popup) that a
// control finds when the scene's style lacks the name it looks up. It is never the active
// style; the style manager's active style and the style books stay as they are.
#include "platform/fmx/FmxObject.h"

namespace fmx {

// The built-in style's root; made on first use, lives until the process ends.
TFmxObject& FallbackStyle();

}  // namespace fmx
