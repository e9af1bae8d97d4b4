/*
 * Copies state between objects by double dispatch: Assign asks the source to AssignTo, and the
 * base AssignTo raises.
 */
#include "platform/rtl/Persistent.h"

#include "platform/rtl/Exceptions.h"

namespace rtl {

void TPersistent::Assign(TPersistent* Source) {
  if (!Source) AssignError(nullptr);
  Source->AssignTo(this);
}

// Calls AssignError on Dest, so the message names this object's class as the source.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  const std::string source = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

}  // namespace rtl
