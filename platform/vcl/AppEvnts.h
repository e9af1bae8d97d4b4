#pragma once
// TApplicationEvents: a component that receives the application's unhandled exceptions beside
// any others of its kind and the application's own event.
#include "platform/rtl/Component.h"
#include "platform/vcl/Forms.h"

namespace vcl {

class TApplicationEvents : public rtl::TComponent {
  QUV_CLASS(TApplicationEvents, rtl::TComponent)
 public:
  explicit TApplicationEvents(rtl::TComponent* AOwner);
  ~TApplicationEvents() override;

  TExceptionEvent OnException;
};

}  // namespace vcl
