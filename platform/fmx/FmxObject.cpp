/*
 * Keeps the parent/child tree of TFmxObject. Insertion and removal go through virtual Do* hooks,
 * which keep each child's parent link, the order of the children vector and the scene pointer in
 * step. Joining a tree hands the parent's scene down the whole subtree; leaving it clears the
 * scene and tells the old scene about each object. Destruction frees the children before the
 * object leaves its own parent, and Release hands deletion to the Qt event loop.
 */
#include "platform/fmx/FmxObject.h"

#include <QCoreApplication>
#include <algorithm>

#include "platform/fmx/QtBridge.h"
#include "platform/fmx/Scene.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace fmx {

TFmxObject::TFmxObject(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TFmxObject::~TFmxObject() {
  // Destroying runs first so that IsDestroying holds while the children go. Each child's
  // destructor removes it from this list, and only then does this object leave its own parent.
  Destroying();
  DeleteChildren();
  if (FParent) FParent->RemoveObject(this);
}

TFmxObject* TFmxObject::Children(int AIndex) const {
  if (AIndex < 0 || AIndex >= ChildrenCount())
    throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(AIndex) + ")");
  return FChildren[size_t(AIndex)];
}

void TFmxObject::SetParent(TFmxObject* AParent) {
  if (AParent == FParent) return;
  if (AParent)
    AParent->AddObject(this);
  else
    FParent->RemoveObject(this);
}

void TFmxObject::DoInsertObject(int AIndex, TFmxObject* AObject) {
  if (AObject == this) return;
  // Walks from this object up to the root. Finding AObject among the ancestors would make a cycle,
  // so that throws, while inserting an object into itself is ignored just above.
  for (TFmxObject* p = this; p; p = p->FParent)
    if (p == AObject) throw rtl::EInvalidOperation("An object cannot be its own descendant");
  // A child that is already here is only reordered. SetIndex clamps the index, so AddObject's
  // index of ChildrenCount() moves the child to the top.
  if (AObject->FParent == this) {
    AObject->SetIndex(AIndex);
    return;
  }
  // Leaving the old parent runs that parent's DoRemoveObject, which clears the scene. The clamp
  // turns any index into a valid one: with 3 children, -5 gives 0 and 10 gives 3 (append).
  if (AObject->FParent) AObject->FParent->RemoveObject(AObject);
  AIndex = std::clamp(AIndex, 0, ChildrenCount());
  FChildren.insert(FChildren.begin() + AIndex, AObject);
  // The parent link is set before ParentChanged so the hook sees the new parent; the parent's
  // scene then goes down the subtree.
  AObject->FParent = this;
  AObject->ParentChanged();
  if (AObject->FScene != FScene) AObject->SetNewScene(FScene);
}

// Only unlinks the child: there is no scene change and no hook call, and an object not in the list
// is ignored.
void TFmxObject::Detach(TFmxObject* AObject) {
  auto it = std::find(FChildren.begin(), FChildren.end(), AObject);
  if (it == FChildren.end()) return;
  FChildren.erase(it);
  AObject->FParent = nullptr;
}

void TFmxObject::DoRemoveObject(TFmxObject* AObject) {
  // Objects held by another parent are ignored. The scene is cleared before ParentChanged, so the
  // hook sees neither parent nor scene.
  if (AObject->FParent != this) return;
  Detach(AObject);
  if (AObject->FScene) AObject->SetNewScene(nullptr);
  AObject->ParentChanged();
}

// The loop ends only because each child's destructor takes that child out of this list. Deleting
// from the back avoids shifting the vector.
void TFmxObject::DeleteChildren() {
  while (!FChildren.empty()) delete FChildren.back();
}

int TFmxObject::Index() const {
  if (!FParent) return -1;
  auto& list = FParent->FChildren;
  return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TFmxObject::SetIndex(int AIndex) {
  if (!FParent) return;
  auto& list = FParent->FChildren;
  // Clamped to the sibling range: with 3 siblings, SetIndex(10) gives 2 and SetIndex(-1) gives 0.
  // The parent then gets ChildOrderChanged.
  AIndex = std::clamp(AIndex, 0, int(list.size()) - 1);
  int old = Index();
  if (old == AIndex) return;
  list.erase(list.begin() + old);
  list.insert(list.begin() + AIndex, this);
  FParent->ChildOrderChanged();
}

void TFmxObject::BringToFront() {
  if (FParent) SetIndex(FParent->ChildrenCount() - 1);
}

void TFmxObject::SendToBack() { SetIndex(0); }

// Depth first: a child's own name is tested before its subtree, and earlier children win over
// later ones.
TFmxObject* TFmxObject::FindStyleResource(std::string_view AStyleName) const {
  if (AStyleName.empty()) return nullptr;
  for (TFmxObject* child : FChildren) {
    if (rtl::SameText(child->FStyleName, AStyleName)) return child;
    if (TFmxObject* found = child->FindStyleResource(AStyleName)) return found;
  }
  return nullptr;
}

void TFmxObject::SetNewScene(IScene* AScene) {
  IScene* old = FScene;
  FScene = AScene;
  // Each object in the subtree reports itself to the old scene after its pointer has already
  // changed, so the scene can drop its references to it.
  if (old && old != AScene) old->ObjectLeaving(this);
  for (TFmxObject* child : FChildren) child->SetNewScene(AScene);
}

namespace {
// Watches an object released for later: the pointer is cleared if the object goes first.
class TReleaseWatch : public rtl::TComponent {
 public:
  // Registers for the object's free notification, so Notification clears Object if the object is
  // freed before the queued call runs.
  explicit TReleaseWatch(TFmxObject* AObject) : rtl::TComponent(nullptr), Object(AObject) {
    AObject->FreeNotification(this);
  }
  ~TReleaseWatch() override {
    if (Object) Object->RemoveFreeNotification(this);
  }
  TFmxObject* Object;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override {
    rtl::TComponent::Notification(AComponent, AOperation);
    if (AOperation == rtl::opRemove && AComponent == Object) Object = nullptr;
  }
};
}  // namespace

void TFmxObject::Release() {
  // Makes sure an application instance exists to receive the queued call. The lambda reads Object,
  // frees the watch (which drops its notification while the object lives) and deletes the object;
  // that delete does nothing when Object was cleared.
  EnsureQtApplication();
  auto* watch = new TReleaseWatch(this);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [watch] {
    TFmxObject* object = watch->Object;
    delete watch;
    delete object;
  }, Qt::QueuedConnection);
}

}  // namespace fmx
