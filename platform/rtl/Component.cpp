/*
 * Keeps an ownership tree in which each component lists what it owns in FComponents and points
 * back through FOwner. InsertComponent and RemoveComponent change both sides together, and
 * Notification carries each change to every owned component. Free-notification links sit in both
 * peers' FFreeNotifies and are dropped when either side hears of the other's removal. Named roots
 * sit in a mutex-guarded global list that FindGlobalComponent walks down by dotted names.
 */
#include "platform/rtl/Component.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Observers.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {
void EraseOne(std::vector<TComponent*>& AList, TComponent* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  if (it != AList.end()) AList.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (!AOwner) return;
  try {
    // InsertComponent links both sides before it calls Notification, so an exception from a
    // notification leaves this component listed in the owner, and the catch undoes that.
    AOwner->InsertComponent(this);
  } catch (...) {
    // No destructor runs for a component that was never constructed, so it leaves the owner here.
    if (FOwner) EraseOne(FOwner->FComponents, this);
    throw;
  }
}

TComponent::~TComponent() {
  UnregisterGlobalComponent(this);
  Destroying();
  NotifyFreeNotifies();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& AName) { FName = AName; }

TComponent* TComponent::Components(int AIndex) const {
  if (AIndex < 0 || AIndex >= ComponentCount())
    throw EListError("List index out of bounds (" + IntToStr(AIndex) + ")");
  return FComponents[static_cast<size_t>(AIndex)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // A second insert into the same owner does nothing, so the list never holds one component twice.
  if (!AComponent || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Made inside the bracket, it is loaded with the rest (a form built in code).
  if (FComponentState.Contains(csLoading)) AComponent->BeginLoading();
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // The broadcast runs while AComponent is still listed, so it also reaches AComponent itself.
  Notification(AComponent, opRemove);
  EraseOne(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // A component that others watch through this owner leaves with the broadcast.
    if (c->FComponentState.Contains(csFreeNotification)) {
      RemoveComponent(c);
    } else {
      FComponents.pop_back();
      c->FOwner = nullptr;
    }
    // FOwner is already cleared, so the child's destructor does not try to leave this owner again.
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Within one owner the owner's broadcast on removal tells the other component.
  if (!FOwner || AComponent->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
      FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
      AComponent->FFreeNotifies.push_back(this);
  }
  FComponentState.Include(csFreeNotification);
  AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  EraseOne(FFreeNotifies, AComponent);
  EraseOne(AComponent->FFreeNotifies, this);
}

void TComponent::NotifyFreeNotifies() {
  while (!FFreeNotifies.empty()) {
    TComponent* peer = FFreeNotifies.back();
    // It is popped before the call, so the peer's RemoveFreeNotification finds nothing left here
    // and no peer is visited twice.
    FFreeNotifies.pop_back();
    EraseOne(peer->FFreeNotifies, this);
    peer->Notification(this, opRemove);
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // The list may shrink while the calls run.
  size_t i = FComponents.size();
  while (i > 0) {
    --i;
    FComponents[i]->Notification(AComponent, AOperation);
    // With five owned components, a call at index 4 that frees two leaves three; i is clamped to 3
    // and the next visit is index 2.
    if (i > FComponents.size()) i = FComponents.size();
  }
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::EndLoading() {
  // Only components still marked loading run Loaded, once per bracket, and the parent's Loaded
  // runs before its children's.
  if (!FComponentState.Contains(csLoading)) return;
  FComponentState.Exclude(csLoading);
  Loaded();
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->EndLoading();
}

void TComponent::SetDesigning(bool ADesigning) {
  if (ADesigning)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  for (TComponent* c : FComponents) c->SetDesigning(ADesigning);
}

void TComponent::Destroying() {
  // When the owner's call has already marked a child, the child's own destructor stops here
  // instead of walking its subtree again.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

namespace {

std::mutex& GlobalComponentsGuard() {
  static std::mutex guard;
  return guard;
}

// Never freed: components may go during static destruction.
std::vector<TComponent*>& GlobalComponents() {
  static auto* components = new std::vector<TComponent*>;
  return *components;
}

}  // namespace

void RegisterGlobalComponent(TComponent* AComponent) {
  const std::lock_guard lock(GlobalComponentsGuard());
  auto& components = GlobalComponents();
  if (std::find(components.begin(), components.end(), AComponent) == components.end()) components.push_back(AComponent);
}

void UnregisterGlobalComponent(TComponent* AComponent) {
  const std::lock_guard lock(GlobalComponentsGuard());
  std::erase(GlobalComponents(), AComponent);
}

TComponent* FindGlobalComponent(std::string_view AName) {
  // Traced for "Form1.Panel.Button": the root piece is "Form1", then the loop takes "Panel"
  // between the dots and "Button" after the last one. Without a dot the whole name is the root; an
  // empty piece gives nullptr.
  const size_t dot = AName.find('.');
  const std::string_view rootName = AName.substr(0, dot);
  TComponent* found = nullptr;
  {
    const std::lock_guard lock(GlobalComponentsGuard());
    for (TComponent* component : GlobalComponents())
      if (!rootName.empty() && SameText(component->Name(), rootName)) {
        found = component;
        break;
      }
  }
  size_t start = dot;
  while (found && start != std::string_view::npos) {
    const size_t next = AName.find('.', start + 1);
    found = found->FindComponent(AName.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
    start = next;
  }
  return found;
}

std::string GlobalComponentName(const TComponent& AComponent) {
  std::string name = AComponent.Name();
  // Prepends each owner's name while walking up, so Button in Panel in Form1 gives
  // "Form1.Panel.Button".
  for (const TComponent* owner = AComponent.Owner(); owner; owner = owner->Owner()) name = owner->Name() + "." + name;
  return name;
}

}  // namespace rtl

namespace rtl {

TObservers& TComponent::Observers() {
  if (!FObservers) {
    FObservers = std::make_unique<TObservers>();
    // The callbacks go to this component's virtual CanObserve and ObserverAdded, so a derived
    // class's overrides decide.
    FObservers->OnCanObserve = [this](int AID) { return CanObserve(AID); };
    FObservers->OnObserverAdded = [this](int AID, const std::shared_ptr<IObserver>& AObserver) {
      ObserverAdded(AID, AObserver);
    };
  }
  return *FObservers;
}

}  // namespace rtl
