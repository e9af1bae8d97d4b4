#include "platform/vcl/AppEvnts.h"

#include <algorithm>

namespace vcl {

TApplicationEvents::TApplicationEvents(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  Application().FApplicationEvents.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  // At exit the application may have gone first.
  if (!ApplicationExists()) return;
  auto& list = Application().FApplicationEvents;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace vcl
