#pragma once
// TAnimation: the part of the framework's animations that controls switch off: a child object
// with a Duration in seconds (0: a change shows at once).
#include "platform/fmx/FmxObject.h"

namespace fmx {

class TAnimation : public TFmxObject {
  QUV_CLASS(TAnimation, TFmxObject)
 public:
  using TFmxObject::TFmxObject;
  float Duration() const { return FDuration; }
  void SetDuration(float AValue) { FDuration = AValue; }

 private:
  float FDuration = 0.2f;
};

}  // namespace fmx
