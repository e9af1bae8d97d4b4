#pragma once
// TLayout: a control that only holds and lays out others; it paints nothing and takes no
// mouse input of its own.
#include "platform/fmx/Controls.h"

namespace fmx {

class TLayout : public TControl {
  QUV_CLASS(TLayout, TControl)
 public:
  explicit TLayout(rtl::TComponent* AOwner) : TControl(AOwner) { SetHitTest(false); }
};

}  // namespace fmx
