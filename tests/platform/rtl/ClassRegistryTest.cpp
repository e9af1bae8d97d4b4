/*
 * Exercises the name-keyed class registry. It registers classes, where a repeat is ignored and a
 * different class under a taken name raises EFilerError. It finds classes by name without regard
 * to case, creates instances through the registry and unregisters them. Lookups after
 * unregistering yield null or raise EClassNotFound.
 */
#include "platform/rtl/ClassRegistry.h"

#include <gtest/gtest.h>

#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {
class TRegTestHandler : public TObject {
  QUV_CLASS(TRegTestHandler, TObject)
};
class TRegTestControl : public TComponent {
  QUV_CLASS(TRegTestControl, TComponent)
 public:
  using TComponent::TComponent;
};
class TRegTestNoDefault : public TObject {
  QUV_CLASS(TRegTestNoDefault, TObject)
 public:
  explicit TRegTestNoDefault(int) {}
};
namespace other {
// Same class name as the outer TRegTestHandler but a different class, so registering it after the
// outer one must be refused.
class TRegTestHandler : public TObject {
  QUV_CLASS(TRegTestHandler, TObject)
};
}  // namespace other
}  // namespace

TEST(ClassRegistry, RegisterFindAndCreateByName) {
  RegisterClass<TRegTestHandler>();
  RegisterClass<TRegTestControl>();
  RegisterClass<TRegTestNoDefault>();
  RegisterClass<TRegTestHandler>();  // again: no effect

  EXPECT_EQ(GetClass("TRegTestHandler"), &TRegTestHandler::StaticClass());
  EXPECT_EQ(GetClass("tregtesthandler"), &TRegTestHandler::StaticClass());
  EXPECT_EQ(&FindClass("TRegTestControl"), &TRegTestControl::StaticClass());

  auto handler = CreateRegisteredObject(FindClass("TRegTestHandler"));
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->ClassName(), "TRegTestHandler");
  auto control = CreateRegisteredObject(TRegTestControl::StaticClass());
  ASSERT_TRUE(control);
  // A component created by name has no owner.
  EXPECT_EQ(static_cast<TComponent*>(control.get())->Owner(), nullptr);
  // This class has only a constructor taking an int, so creating it by name yields null rather
  // than an object.
  EXPECT_EQ(CreateRegisteredObject(TRegTestNoDefault::StaticClass()), nullptr);  // no factory

  EXPECT_THROW(RegisterClass<other::TRegTestHandler>(), EFilerError);  // same name, other class

  UnRegisterClass(TRegTestHandler::StaticClass());
  EXPECT_EQ(GetClass("TRegTestHandler"), nullptr);
  EXPECT_EQ(CreateRegisteredObject(TRegTestHandler::StaticClass()), nullptr);
  try {
    FindClass("TRegTestHandler");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TRegTestHandler not found");
  }
  // Unregistering the rest means no registration from this test outlasts it.
  UnRegisterClass(TRegTestControl::StaticClass());
  UnRegisterClass(TRegTestNoDefault::StaticClass());
}
