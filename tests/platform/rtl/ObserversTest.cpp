// Observers attached to a component by kind, and the observable-member registry.
#include <gtest/gtest.h>

#include "platform/rtl/Component.h"
#include "platform/rtl/Observers.h"

namespace rtl {
namespace {

// Probe observer whose Active answer the test flips and which counts ValueModified calls.
class TValueProbe : public IControlValueObserver {
 public:
  bool Active() const override { return IsActive; }
  void ValueModified() override { ++Modified; }
  void ValueUpdate() override {}
  bool IsActive = true;
  int Modified = 0;
};

// A component that accepts only the control-value kind and records each kind added, so the test
// sees whether AddObserver got through.
class TObserved : public TComponent {
  QUV_CLASS(TObserved, TComponent)
 public:
  using TComponent::TComponent;
  std::vector<int> Added;

 protected:
  bool CanObserve(int AID) const override { return AID == TObserverMapping::ControlValueID; }
  void ObserverAdded(int AID, const std::shared_ptr<IObserver>&) override { Added.push_back(AID); }
};

// Has no registration of its own; it shows that a member registered for TObserved is found through
// ancestry.
class TObservedChild : public TObserved {
  QUV_CLASS(TObservedChild, TObserved)
 public:
  using TObserved::TObserved;
};

TEST(ObserversTest, KindsTheComponentAcceptsAndActiveObservers) {
  TObserved c(nullptr);
  EXPECT_FALSE(c.HasObservers());
  auto probe = std::make_shared<TValueProbe>();
  // A kind the component refuses throws EObserverException, and ObserverAdded is not called.
  EXPECT_THROW(c.Observers().AddObserver(TObserverMapping::EditLinkID, probe), EObserverException);
  EXPECT_TRUE(c.Added.empty());
  c.Observers().AddObserver(TObserverMapping::ControlValueID, probe);
  EXPECT_EQ(c.Added, std::vector<int>{TObserverMapping::ControlValueID});
  EXPECT_EQ(c.Observers().ControlValue(), probe.get());
  EXPECT_EQ(c.Observers().EditLink(), nullptr);
  probe->IsActive = false;  // an inactive observer does not observe
  EXPECT_FALSE(c.Observers().IsObserving(TObserverMapping::ControlValueID));
  probe->IsActive = true;
  c.Observers().RemoveObserver(TObserverMapping::ControlValueID, probe);
  EXPECT_EQ(c.Observers().ControlValue(), nullptr);
  TComponent plain(nullptr);
  // A plain TComponent accepts no kind.
  EXPECT_FALSE(plain.Observers().CanObserve(TObserverMapping::ControlValueID));
}

TEST(ObserversTest, ObservableMemberOfAClassAndItsDescendants) {
  RegisterObservableMember(TObserved::StaticClass(), "Text", "FMX");
  // The framework name matches without regard to case: registered as "FMX", found as "fmx".
  EXPECT_EQ(ObservableMember(TObservedChild::StaticClass(), "fmx"), "Text");
  EXPECT_EQ(ObservableMember(TObservedChild::StaticClass(), "VCL"), "");
  RegisterObservableMember(TObservedChild::StaticClass(), "Value", "FMX");  // the nearer wins
  EXPECT_EQ(ObservableMember(TObservedChild::StaticClass(), "FMX"), "Value");
  // With both registrations gone nothing is found for either class, and TComponent, an ancestor,
  // never had one.
  UnregisterObservableMember(TObservedChild::StaticClass());
  UnregisterObservableMember(TObserved::StaticClass());
  EXPECT_EQ(ObservableMember(TObservedChild::StaticClass(), "FMX"), "");
  EXPECT_EQ(ObservableMember(TComponent::StaticClass(), "FMX"), "");
}

}  // namespace
}  // namespace rtl
