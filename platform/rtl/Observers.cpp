/*
 * Keeps a component's observers as (id, observer) pairs in the order they were added. The
 * component's callbacks decide which ids are accepted and hear of each addition. A mutex-guarded
 * list maps classes and framework names to member names, searched from a class up through its
 * parents.
 */
#include "platform/rtl/Observers.h"

#include <algorithm>
#include <mutex>

#include "platform/rtl/Strings.h"

namespace rtl {

void TObservers::AddObserver(int AID, std::shared_ptr<IObserver> AObserver) {
  // A null observer is ignored without asking CanObserve.
  if (!AObserver) return;
  if (!CanObserve(AID)) throw EObserverException("Observer is not supported");
  // Duplicates are kept; RemoveObserver drops every matching pair at once.
  FEntries.push_back({AID, AObserver});
  if (OnObserverAdded) OnObserverAdded(AID, AObserver);
}

void TObservers::RemoveObserver(int AID, const std::shared_ptr<IObserver>& AObserver) {
  std::erase_if(FEntries, [&](const TEntry& E) { return E.ID == AID && E.Observer == AObserver; });
}

IObserver* TObservers::TryIsObserving(int AID) const {
  for (const TEntry& e : FEntries)
    if (e.ID == AID && e.Observer->Active()) return e.Observer.get();
  return nullptr;
}

IEditLinkObserver* TObservers::EditLink() const {
  // Only the first active observer of the id is cast; if it lacks the interface, the result is
  // nullptr even if a later one has it.
  return dynamic_cast<IEditLinkObserver*>(TryIsObserving(TObserverMapping::EditLinkID));
}

IControlValueObserver* TObservers::ControlValue() const {
  return dynamic_cast<IControlValueObserver*>(TryIsObserving(TObserverMapping::ControlValueID));
}

namespace {
struct TObservableMember {
  const TClass* Class;
  std::string Member, Framework;
};
std::mutex GMembersLock;
std::vector<TObservableMember>& Members() {
  static std::vector<TObservableMember> members;
  return members;
}
}  // namespace

void RegisterObservableMember(const TClass& AClass, std::string_view AMember, std::string_view AFramework) {
  std::lock_guard lock(GMembersLock);
  Members().push_back({&AClass, std::string(AMember), std::string(AFramework)});
}

void UnregisterObservableMember(const TClass& AClass) {
  std::lock_guard lock(GMembersLock);
  std::erase_if(Members(), [&](const TObservableMember& M) { return M.Class == &AClass; });
}

std::string ObservableMember(const TClass& AClass, std::string_view AFramework) {
  std::lock_guard lock(GMembersLock);
  // For each class from AClass upward, the earliest matching registration wins; a parent's is used
  // only when the class has none.
  for (const TClass* c = &AClass; c; c = c->Parent)
    for (const TObservableMember& m : Members())
      if (m.Class == c && SameText(m.Framework, AFramework)) return m.Member;
  return {};
}

}  // namespace rtl
