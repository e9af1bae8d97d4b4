/*
 * Tests TCollection and TOwnedCollection through TJournalCollection, which records every Notify
 * and Update call as a line of text. Each test can then compare the exact order of notices with an
 * expected list. The tests cover adding and inserting, deleting one or many items, freeing an item
 * directly, the BeginUpdate/EndUpdate bracket, Assign, moving items between collections, and an
 * add that raises.
 */
#include "platform/rtl/Collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

class TNamedItem : public TCollectionItem {
  QUV_CLASS(TNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string Name;
  void SetName(const std::string& AName) {
    Name = AName;
    Changed(false);
  }
  void Assign(TPersistent* Source) override {
    if (auto* item = dynamic_cast<TNamedItem*>(Source)) {
      Name = item->Name;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};

// Writes every notice into a journal, as the holder of a collection follows its changes.
class TJournalCollection : public TOwnedCollection {
  QUV_CLASS(TJournalCollection, TOwnedCollection)
 public:
  explicit TJournalCollection(TPersistent* AOwner = nullptr)
      : TOwnedCollection(AOwner, ItemClass<TNamedItem>()) {}
  // Clear runs while this class's overrides are still in force, so any notices it sends reach this
  // class's Notify and Update rather than the base's.
  ~TJournalCollection() override { Clear(); }
  std::vector<std::string> Journal;
  TNamedItem* Item(int AIndex) const { return static_cast<TNamedItem*>(Items(AIndex)); }

 protected:
  void Update(TCollectionItem* AItem) override {
    Journal.push_back(AItem ? "update " + static_cast<TNamedItem*>(AItem)->Name : "update all");
  }
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override {
    // The name is picked by the notification's numeric value, so these strings must follow the
    // enumeration's order.
    static const char* const kActions[] = {"added", "extracting", "deleting"};
    Journal.push_back(std::string(kActions[AAction]) + " #" + std::to_string(AItem->ID()));
  }
};

std::vector<std::string> Names(const TJournalCollection& c) {
  std::vector<std::string> names;
  for (int i = 0; i < c.Count(); ++i) names.push_back(c.Item(i)->Name);
  return names;
}

}  // namespace

TEST(Collection, AddInsertDeleteAndNotices) {
  TPersistent owner;
  TJournalCollection c(&owner);
  EXPECT_EQ(c.GetOwner(), &owner);
  static_cast<TNamedItem*>(c.Add())->Name = "a";
  static_cast<TNamedItem*>(c.Add())->Name = "c";
  auto* b = static_cast<TNamedItem*>(c.Insert(1));
  b->Name = "b";
  EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(b->Index(), 1);
  // b was created third, so its ID is 2 although its index is 1: IDs follow creation, not
  // position.
  EXPECT_EQ(b->ID(), 2);
  // ID 1 belongs to "c", created second and now at index 2 after the insert.
  EXPECT_EQ(c.FindItemID(1), c.Item(2));
  // Each Add gives an added notice and one whole-collection update. The Insert gives one update
  // more.
  EXPECT_EQ(c.Journal, (std::vector<std::string>{"added #0", "update all", "added #1", "update all",
                                                 "added #2", "update all", "update all"}));

  c.Journal.clear();
  b->SetName("B");
  c.Delete(0);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"B", "c"}));
  // Renaming updates only that item. Delete sends deleting and then extracting for the same item,
  // then one whole update.
  EXPECT_EQ(c.Journal, (std::vector<std::string>{"update B", "deleting #0", "extracting #0", "update all"}));

  // An item freed on its own leaves its collection; ids are not reused.
  c.Journal.clear();
  delete c.Item(0);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"c"}));
  // IDs 0, 1 and 2 were used, so the new item gets 3 even though only one other item remains.
  EXPECT_EQ(c.Add()->ID(), 3);
  // Only two items exist now, so index 2 is past the end. Inserting at 5 is refused the same way.
  EXPECT_THROW(c.Items(2), EListError);
  EXPECT_THROW(c.Insert(5), EListError);
  // With no name of its own, an item's display name is its class name.
  EXPECT_EQ(c.Item(0)->DisplayName(), "TNamedItem");
}

TEST(Collection, DeleteItemsFreesManyInOnePassKeepingTheOthersOrder) {
  TJournalCollection c, other;
  for (const char* name : {"a", "b", "c", "d", "e"}) static_cast<TNamedItem*>(c.Add())->Name = name;
  TCollectionItem* foreign = other.Add();
  c.Journal.clear();
  // Twice the same item, and another collection's: each freed once, the foreign one kept.
  c.DeleteItems({c.Item(3), c.Item(1), foreign, c.Item(3)});
  EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "c", "e"}));
  // Only the items b (ID 1) and d (ID 3) are extracted. There are no deleting notices, and one
  // whole update covers the pass.
  EXPECT_EQ(c.Journal, (std::vector<std::string>{"extracting #1", "extracting #3", "update all"}));
  EXPECT_EQ(other.Count(), 1);
  // "e" moved from index 4 to 2, and its own Index reports the new place.
  EXPECT_EQ(c.Item(2)->Index(), 2);
  c.Journal.clear();
  c.DeleteItems({});
  // An empty list sends no notice at all.
  EXPECT_EQ(c.Journal, std::vector<std::string>{});
}

TEST(Collection, UpdateBracketAndAssign) {
  TJournalCollection source;
  source.BeginUpdate();
  for (const char* n : {"x", "y", "z"}) static_cast<TNamedItem*>(source.Add())->SetName(n);
  source.Item(2)->SetIndex(0);
  // Inside the bracket, Notify still runs but updates are held back: the renames and the SetIndex
  // add no update line.
  EXPECT_EQ(source.Journal, (std::vector<std::string>{"added #0", "added #1", "added #2"}));
  source.EndUpdate();
  EXPECT_EQ(source.Journal.back(), "update all");
  EXPECT_EQ(Names(source), (std::vector<std::string>{"z", "x", "y"}));

  TJournalCollection target;
  target.Add();
  target.Journal.clear();
  target.Assign(&source);
  EXPECT_EQ(Names(target), (std::vector<std::string>{"z", "x", "y"}));
  EXPECT_EQ(target.Journal.back(), "update all");
  // Assign replaces all items yet sends a single whole update, however many items it copies.
  EXPECT_EQ(std::count(target.Journal.begin(), target.Journal.end(), "update all"), 1);

  TPersistent other;
  // A source that is not a collection is refused with EConvertError.
  EXPECT_THROW(target.Assign(&other), EConvertError);

  // Moving an item between collections.
  TNamedItem* moved = target.Item(0);
  // SetCollection moves the item: target goes from 3 to 2 items and source from 3 to 4.
  moved->SetCollection(&source);
  EXPECT_EQ(target.Count(), 2);
  EXPECT_EQ(source.Count(), 4);
  EXPECT_EQ(moved->Collection(), &source);
  target.Clear();
  EXPECT_EQ(target.Count(), 0);
}

// An item whose joining fails (the collection's notice raises) is not constructed, so no
// destructor takes it out again: the collection must not keep it.
TEST(Collection, ItemWhoseJoiningRaisesIsNotKept) {
  class TRefusingCollection : public TCollection {
   public:
    TRefusingCollection() : TCollection(ItemClass<TNamedItem>()) {}
    bool Refuse = true;

   protected:
    void Notify(TCollectionItem*, TCollectionNotification AAction) override {
      // Raising from the added notice makes the Add itself raise.
      if (Refuse && AAction == cnAdded) throw EListError("refused");
    }
  };
  TRefusingCollection c;
  EXPECT_THROW(c.Add(), EListError);
  // The refused item leaves no slot behind, and the next Add gets index 0.
  EXPECT_EQ(c.Count(), 0);
  c.Refuse = false;
  EXPECT_EQ(c.Add()->Index(), 0);
}
