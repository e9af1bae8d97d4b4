#pragma once
// The screen service: the primary screen's scale (device pixels per logical pixel) and size.
#include "platform/fmx/Types.h"

namespace fmx {

class TScreenService {
 public:
  static float GetScreenScale();
  static TSizeF GetScreenSize();  // logical pixels; 0 x 0 without a screen
};

}  // namespace fmx
