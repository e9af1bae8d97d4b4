#pragma once
// TPersistent: an object whose state can be copied from another with Assign. A class that can
// copy itself from a source overrides Assign; a class that knows how to fill a foreign target
// overrides AssignTo. When neither knows the pair, the copy fails with EConvertError.
#include "platform/rtl/Object.h"

namespace rtl {

class TPersistent : public TObject {
  QUV_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; the base asks Source to AssignTo this.
  virtual void Assign(TPersistent* Source);

 protected:
  // Copies this object into Dest; the base raises "Cannot assign a <this> to a <Dest>".
  virtual void AssignTo(TPersistent* Dest);
  // Raises EConvertError "Cannot assign a <Source class or nil> to a <this class>".
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

}  // namespace rtl
