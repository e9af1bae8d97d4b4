#pragma once
// Type information of the run-time library's own classes, which cannot describe themselves
// (the library stands below this one): TComponent publishes Name, never stored, and Tag,
// default 0.
#include "platform/rtti/TypeInfo.h"

namespace rtti::detail {

// Adds the members of AType when it is the type of one of those classes. Called once, when the
// class's type information is created; the members it adds have built-in types only, so it
// never asks the class registry back.
void DescribeRtlClass(TTypeInfo& AType);

}  // namespace rtti::detail
