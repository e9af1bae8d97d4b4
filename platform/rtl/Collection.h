#pragma once
// Owned collections of items, as the platform's designable lists are: a collection owns its
// items and frees them with itself; an item joins a collection when it is made for it and
// leaves it when it is freed. The collection hears of every change through its virtual Update
// (one item, or nullptr for all of them) and of insertions and removals through Notify, so that
// the object that holds the collection can follow.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Persistent.h"

namespace rtl {

class TCollection;

enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  QUV_CLASS(TCollectionItem, TPersistent)
 public:
  // Joins ACollection at the end (none: a free-standing item).
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;  // leaves its collection
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to the end of another collection (none: out of every collection; the caller
  // then owns it).
  void SetCollection(TCollection* ACollection);
  int Index() const;  // -1 outside a collection
  // Moves the item to AIndex within its collection.
  virtual void SetIndex(int AIndex);
  // A number unique within the collection, given when the item joined it.
  int ID() const { return FID; }
  virtual std::string DisplayName() const { return ClassName(); }

 protected:
  // Tells the collection that this item (or, with AAllItems, every item) changed.
  void Changed(bool AAllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
  QUV_CLASS(TCollection, TPersistent)
 public:
  // Makes a new item in the given collection (the item's constructor joins it).
  using TItemFactory = std::function<TCollectionItem*(TCollection*)>;
  template <class TItem>
  static TItemFactory ItemClass() {
    return [](TCollection* ACollection) -> TCollectionItem* { return new TItem(ACollection); };
  }

  explicit TCollection(TItemFactory AItemFactory);
  ~TCollection() override;  // frees the items
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  TCollectionItem* Add();
  // A new item at AIndex (0..Count).
  TCollectionItem* Insert(int AIndex);
  void Delete(int AIndex);
  // Frees those of AItems that are items of this collection, in one pass over the list (the
  // others keep their order); each is told cnExtracting and has left before it is freed.
  void DeleteItems(const std::vector<TCollectionItem*>& AItems);
  void Clear();  // frees every item, the last first
  int Count() const { return static_cast<int>(FItems.size()); }
  // Room for ACount items, so that adding up to them allocates nothing more.
  void Reserve(int ACount) { FItems.reserve(static_cast<size_t>(std::max(ACount, 0))); }
  // EListError "List index out of bounds (n)" for a bad index.
  TCollectionItem* Items(int AIndex) const;
  TCollectionItem* FindItemID(int AID) const;
  // Swaps two items in place and tells no one (sorting moves items this way); EListError on
  // a bad index.
  void Exchange(int AIndex1, int AIndex2);

  // Changes between the brackets reach Update once, as a change of all items, at the last
  // EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another collection: the items are replaced by new ones assigned from the source's.
  void Assign(TPersistent* Source) override;
  // The object that holds the collection; none for a free-standing one.
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  virtual void Update(TCollectionItem* /*AItem*/) {}
  virtual void Notify(TCollectionItem* /*AItem*/, TCollectionNotification /*AAction*/) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* AItem);
  void RemoveItem(TCollectionItem* AItem);

  TItemFactory FItemFactory;
  std::vector<TCollectionItem*> FItems;  // owned
  int FNextID = 0;
  int FUpdateCount = 0;
};

// A collection held by an owner, which GetOwner names.
class TOwnedCollection : public TCollection {
  QUV_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TItemFactory AItemFactory)
      : TCollection(std::move(AItemFactory)), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace rtl
