/*
 * Describes TComponent's published properties: Name is not stored, since the record header carries
 * it, and Tag defaults to 0, so a zero Tag is never written.
 */
#include "platform/rtti/RtlClasses.h"

#include "platform/rtl/Component.h"

namespace rtti::detail {

void DescribeRtlClass(TTypeInfo& AType) {
  if (AType.ClassRef() == &rtl::TComponent::StaticClass()) {
    using rtl::TComponent;
    TTypeBuilder<TComponent>(AType)
        .Property("Name", &TComponent::Name, &TComponent::SetName, mvPublished, Stored(false))
        .Property("Tag", &TComponent::Tag, &TComponent::SetTag, mvPublished, Default(0));
    AType.SetRegistered();
  }
}

}  // namespace rtti::detail
