#pragma once
// TComponent: the owned, named object of the platform's component model.
// - An owner frees the components it owns when it goes, the last inserted first; a component
//   freed on its own leaves its owner's list.
// - Free notification: A->FreeNotification(B) makes B receive Notification(A, opRemove) when A
//   goes (and A likewise when B goes). Between components of the same owner the owner's
//   broadcast carries it: removing a component from an owner tells every component the owner
//   holds, so siblings learn of each other's removal even without FreeNotification.
// - The loading bracket: BeginLoading sets csLoading on the component and all it owns, also
//   on those it comes to own before EndLoading, which clears it and calls Loaded on each.
// C++ destroys the derived part of an owner before ~TComponent frees what it owns; an owner
// whose components use it while they go calls DestroyComponents at the start of its destructor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/Set.h"

namespace rtl {

class IObserver;
class TObservers;

enum TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateItem : uint8_t { csLoading, csDestroying, csDesigning, csFreeNotification };
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent {
  QUV_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& AName);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t ATag) { FTag = ATag; }
  TComponentState ComponentState() const { return FComponentState; }

  // The owned components in insertion order; Components raises EListError on a bad index.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int AIndex) const;
  int ComponentIndex() const;  // index in the owner's list, -1 without owner
  // First owned component whose name matches ignoring ASCII case; nullptr for "" or none.
  TComponent* FindComponent(std::string_view AName) const;
  // Takes AComponent over from its previous owner, if any.
  void InsertComponent(TComponent* AComponent);
  // AComponent is no longer owned; the caller becomes responsible for freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last inserted first.
  void DestroyComponents();

  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  void BeginLoading();
  void EndLoading();
  // Sets or clears csDesigning here and in every owned component.
  void SetDesigning(bool ADesigning);
  // Marks this component and all it owns as going (csDestroying); ~TComponent calls it.
  void Destroying();

  // The data-binding observers attached to this component (Observers.h), made on first use.
  TObservers& Observers();
  bool HasObservers() const { return FObservers != nullptr; }

 protected:
  // AComponent was inserted into or is being removed from this component's reach. The base
  // drops a free-notification link on opRemove and passes the call to every owned component;
  // an override calls the inherited operation.
  virtual void Notification(TComponent* AComponent, TOperation AOperation);
  // Runs when loading ends, after csLoading is cleared.
  virtual void Loaded() {}
  // Whether observers of kind AID may be added; none by default.
  virtual bool CanObserve(int AID) const { (void)AID; return false; }
  virtual void ObserverAdded(int AID, const std::shared_ptr<IObserver>& AObserver) {
    (void)AID;
    (void)AObserver;
  }

 private:
  void NotifyFreeNotifies();

  TComponent* FOwner = nullptr;
  std::string FName;
  intptr_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;     // owned
  std::vector<TComponent*> FFreeNotifies;  // not owned; links are mutual
  std::unique_ptr<TObservers> FObservers;
};

// Root components a host registers, so that a stream's references to components ("Owner.Name"
// or "Name") find them again. A registered component leaves the list when it is freed.
void RegisterGlobalComponent(TComponent* AComponent);
void UnregisterGlobalComponent(TComponent* AComponent);
// AName's first piece names a registered root (ignoring ASCII case), each further piece a
// component it owns, through FindComponent; nullptr when any is missing.
TComponent* FindGlobalComponent(std::string_view AName);
// The name FindGlobalComponent finds AComponent by: the names from its root down, joined by ".".
std::string GlobalComponentName(const TComponent& AComponent);

}  // namespace rtl
