/*
 * Keeps each collection's items in an owned vector of pointers that the items join and leave
 * themselves. An item's constructor and destructor go through SetCollection, which calls
 * InsertItem or RemoveItem to update the list, the back pointer and the ID, then Notify and
 * Changed. Changed reaches Update only while the update count is zero, so BeginUpdate/EndUpdate
 * brackets fold many changes into one Update(nullptr).
 */
#include "platform/rtl/Collection.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {
[[noreturn]] void IndexError(int AIndex) {
  throw EListError("List index out of bounds (" + IntToStr(AIndex) + ")");
}
}  // namespace

// ---- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* ACollection) {
  try {
    // InsertItem sets FCollection before it calls Notify and Changed, so if either throws, the
    // catch finds the item listed and takes it out.
    SetCollection(ACollection);
  } catch (...) {
    // No destructor runs for an item that was never constructed, so it leaves the list here.
    if (FCollection) std::erase(FCollection->FItems, this);
    throw;
  }
}

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* ACollection) {
  // The item leaves its old collection before joining the new one, and gets a fresh ID from the
  // new collection's counter.
  if (ACollection == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (ACollection) ACollection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int AIndex) {
  const int current = Index();
  if (current < 0 || current == AIndex) return;
  auto& items = FCollection->FItems;
  // AIndex is checked against the current count. With A,B,C, moving B to 2 erases it (leaving A,C)
  // and inserts it at 2, giving A,C,B.
  if (AIndex < 0 || AIndex >= static_cast<int>(items.size())) IndexError(AIndex);
  items.erase(items.begin() + current);
  items.insert(items.begin() + AIndex, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AAllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AAllItems ? nullptr : this);
}

// ---- TCollection

TCollection::TCollection(TItemFactory AItemFactory) : FItemFactory(std::move(AItemFactory)) {}

TCollection::~TCollection() {
  // Clear's BeginUpdate lifts the count to 2 and its EndUpdate drops it back to 1, so Update is
  // never called.
  FUpdateCount = 1;  // no notices while going
  Clear();
}

TCollectionItem* TCollection::Add() { return FItemFactory(this); }

TCollectionItem* TCollection::Insert(int AIndex) {
  if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
  TCollectionItem* item = Add();
  // Add appends, so for Insert(Count()) SetIndex finds the item already at AIndex and moves
  // nothing.
  item->SetIndex(AIndex);
  return item;
}

void TCollection::Delete(int AIndex) {
  TCollectionItem* item = Items(AIndex);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::DeleteItems(const std::vector<TCollectionItem*>& AItems) {
  std::vector<TCollectionItem*> wanted(AItems);
  std::sort(wanted.begin(), wanted.end());
  std::vector<TCollectionItem*> leaving;
  // stable_partition keeps the remaining items in order and gathers the chosen ones at the tail;
  // each appears once even if AItems repeats it.
  auto kept = std::stable_partition(FItems.begin(), FItems.end(), [&](TCollectionItem* AItem) {
    return !std::binary_search(wanted.begin(), wanted.end(), AItem);
  });
  leaving.assign(kept, FItems.end());
  FItems.erase(kept, FItems.end());
  for (TCollectionItem* item : leaving) {
    Notify(item, cnExtracting);
    // Clearing the back pointer makes the destructor's SetCollection do nothing, so the item is
    // not removed or notified a second time.
    item->FCollection = nullptr;
  }
  // One Changed covers the whole batch and is sent before any item is freed.
  if (!leaving.empty()) Changed();
  for (TCollectionItem* item : leaving) delete item;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

TCollectionItem* TCollection::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TCollection::Exchange(int AIndex1, int AIndex2) {
  if (AIndex1 < 0 || AIndex1 >= Count()) IndexError(AIndex1);
  if (AIndex2 < 0 || AIndex2 >= Count()) IndexError(AIndex2);
  std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
}

TCollectionItem* TCollection::FindItemID(int AID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == AID) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::InsertItem(TCollectionItem* AItem) {
  FItems.push_back(AItem);
  AItem->FCollection = this;
  AItem->FID = FNextID++;
  Notify(AItem, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* AItem) {
  Notify(AItem, cnExtracting);
  // Searching from the back finds the last item at once, which is the one Clear frees.
  auto it = std::find(FItems.rbegin(), FItems.rend(), AItem);
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  AItem->FCollection = nullptr;
  Changed();
}

}  // namespace rtl
