#pragma once
// The screen service: the primary screen's scale (device pixels per logical pixel) and size.
#include "platform/fmx/Types.h"

namespace fmx {

class TScreenService {
 public:
  // The override's value when one is set, else the primary screen's.
  static float GetScreenScale();
  // Tests drive scale-dependent code with it; 0 removes the override.
  static void SetScreenScaleOverride(float AScale);
  static TSizeF GetScreenSize();  // logical pixels; 0 x 0 without a screen
};

}  // namespace fmx
