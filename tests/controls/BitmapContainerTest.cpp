/*
 * Tests the bitmap container's item collection: default item names, FindBitmap's name look-up, and
 * how look-ups follow renames, deletions, moves, replacement and clearing. FindBitmap hands out a
 * shared_ptr to the item's own bitmap, so a result stays valid after its item or the whole
 * container is gone. Further tests cover loading from resources, copying items between collections
 * by value, display names, the fixed version text and the collection's owner.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/rtl/Exceptions.h"

namespace kit::test {
namespace {

std::vector<std::string> Names(const TQUVFMXBitmapContainer& AContainer) {
  std::vector<std::string> names;
  for (int i = 0; i < AContainer.Items().Count(); ++i)
    names.push_back(AContainer.Items().Items(i)->Name());
  return names;
}

// Adds an item of that name whose bitmap is AWidth wide, so that look-ups can be told apart.
TQUVFMXBitmapItem* AddNamed(TQUVFMXBitmapContainer& AContainer, const std::string& AName,
                            int AWidth) {
  TQUVFMXBitmapItem* item = AContainer.Items().Add();
  item->SetName(AName);
  item->Bitmap().SetSize(AWidth, 1);
  return item;
}

TEST(BitmapContainerTest, NewItemsAreNamedAfterTheCount) {
  TQUVFMXBitmapContainer container(nullptr);
  // A new item is named "Item" plus the count after adding it, so once Item1 is deleted the next
  // Add is named Item3 again, and Insert at a count of 4 gives Item4.
  for (int i = 0; i < 3; ++i) container.Items().Add();
  EXPECT_EQ(Names(container), (std::vector<std::string>{"Item1", "Item2", "Item3"}));
  container.Items().Delete(0);
  container.Items().Add();
  EXPECT_EQ(Names(container), (std::vector<std::string>{"Item2", "Item3", "Item3"}));
  container.Items().Insert(0);
  EXPECT_EQ(Names(container).front(), "Item4");
}

TEST(BitmapContainerTest, FindBitmapTakesTheFirstAsciiCaseInsensitiveMatch) {
  TQUVFMXBitmapContainer container(nullptr);
  EXPECT_EQ(container.FindBitmap("Info"), nullptr) << "empty container";
  AddNamed(container, "Info", 1);
  AddNamed(container, "info", 2);
  AddNamed(container, "INFO", 3);
  AddNamed(container, "\xC3\x84rger", 4);  // upper-case A with diaeresis
  AddNamed(container, "", 5);
  AddNamed(container, "", 6);
  struct TCase {
    const char* Name;
    int Width;  // 0: no match
  };
  // Any spelling of "info" finds the first of the three. Case folding covers ASCII only: the
  // upper-case ASCII tail still matches, but the spelling whose first character differs in bytes
  // beyond ASCII does not. An empty name finds the first unnamed item, and a trailing space
  // prevents a match.
  for (const TCase& c : {TCase{"iNfO", 1}, TCase{"INFO", 1}, TCase{"info", 1},
                         TCase{"\xC3\x84RGER", 4}, TCase{"\xC3\xA4rger", 0}, TCase{"", 5},
                         TCase{"Info ", 0}, TCase{"Warning", 0}}) {
    std::shared_ptr<fmx::TBitmap> found = container.FindBitmap(c.Name);
    if (c.Width == 0) {
      EXPECT_EQ(found, nullptr) << c.Name;
    } else {
      ASSERT_NE(found, nullptr) << c.Name;
      EXPECT_EQ(found->Width(), c.Width) << c.Name;
    }
  }
  EXPECT_EQ(container.FindBitmap("info").get(), &container.Items().Items(0)->Bitmap())
      << "the item's own bitmap, not a copy";
}

TEST(BitmapContainerTest, LookUpsFollowRenamesRemovalsAndMoves) {
  TQUVFMXBitmapContainer container(nullptr);
  AddNamed(container, "a", 1);
  TQUVFMXBitmapItem* b = AddNamed(container, "b", 2);
  AddNamed(container, "a", 3);
  // Of the two items named "a", the first by position wins.
  EXPECT_EQ(container.FindBitmap("A")->Width(), 1);
  b->SetName("c");
  EXPECT_EQ(container.FindBitmap("b"), nullptr);
  EXPECT_EQ(container.FindBitmap("c")->Width(), 2);
  // Deleting item 0 makes the other "a" the first match.
  container.Items().Delete(0);
  EXPECT_EQ(container.FindBitmap("a")->Width(), 3) << "the next one of that name";
  // The width-3 item moves to the front and the one behind it is renamed "a", so position alone
  // decides between them.
  container.Items().Items(1)->SetIndex(0);
  container.Items().Items(1)->SetName("a");
  EXPECT_EQ(container.FindBitmap("a")->Width(), 3) << "the first by position";
  TQUVFMXBitmapItem copy(nullptr);
  copy.SetName("d");
  // SetItems copies the loose item into slot 0; the look-up then returns that slot's own shared
  // bitmap, not the loose item's.
  container.Items().SetItems(0, &copy);
  EXPECT_EQ(container.FindBitmap("d"), container.Items().Items(0)->SharedBitmap());
  // IndexOfName also ignores case: after the replacement, the remaining "a" is at 1.
  EXPECT_EQ(container.Items().IndexOfName("A"), 1);
  container.Items().Clear();
  EXPECT_EQ(container.FindBitmap("a"), nullptr);
}

TEST(BitmapContainerTest, AFoundBitmapOutlivesItsItemAndContainer) {
  std::shared_ptr<fmx::TBitmap> kept;
  {
    auto container = std::make_unique<TQUVFMXBitmapContainer>(nullptr);
    AddNamed(*container, "Debug", 7);
    kept = container->FindBitmap("debug");
    // The container no longer finds the deleted item, yet the shared_ptr keeps its picture.
    container->Items().Delete(0);
    EXPECT_EQ(container->FindBitmap("debug"), nullptr);
    EXPECT_EQ(kept->Width(), 7);
    AddNamed(*container, "Error", 2);
    std::shared_ptr<fmx::TBitmap> error = container->FindBitmap("Error");
    // Destroying the container leaves the bitmap alive through error.
    container.reset();
    EXPECT_EQ(error->Width(), 2);
  }
  EXPECT_EQ(kept->Width(), 7);
}

TEST(BitmapContainerTest, AddFromResource) {
  TQUVFMXBitmapContainer container(nullptr);
  container.AddFromResource("RedPixels", "Red");
  // A missing resource still adds an item under its name, but with an empty bitmap.
  container.AddFromResource("NoSuchPicture", "Missing");
  EXPECT_EQ(Names(container), (std::vector<std::string>{"Red", "Missing"}));
  ASSERT_NE(container.FindBitmap("red"), nullptr);
  EXPECT_EQ(container.FindBitmap("red")->Width(), 3);
  ASSERT_NE(container.FindBitmap("missing"), nullptr);
  EXPECT_TRUE(container.FindBitmap("missing")->IsEmpty());
}

TEST(BitmapContainerTest, ItemsAreCopiedNotShared) {
  TQUVFMXBitmapContainer source(nullptr), target(nullptr);
  TQUVFMXBitmapItem* info = AddNamed(source, "Info", 4);
  info->SetTag(42);
  AddNamed(target, "Old", 1);

  // SetItems replaces target's items with copies of source's, Tag included.
  target.SetItems(&source.Items());
  ASSERT_EQ(Names(target), std::vector<std::string>{"Info"});
  TQUVFMXBitmapItem* copy = target.Items().Items(0);
  EXPECT_EQ(copy->Tag(), 42);
  EXPECT_EQ(copy->Bitmap().Width(), 4);
  info->Bitmap().SetSize(9, 9);
  EXPECT_EQ(copy->Bitmap().Width(), 4) << "the copy has a picture of its own";
  EXPECT_EQ(source.Items().Count(), 1) << "the caller keeps its items";

  AddNamed(target, "Second", 1);
  // Replacing one slot copies the item's current state, so the new width 9 is taken.
  target.Items().SetItems(1, info);
  EXPECT_EQ(target.Items().Items(1)->Name(), "Info");
  EXPECT_EQ(target.Items().Items(1)->Bitmap().Width(), 9);
  // An index past the end raises EListError.
  EXPECT_THROW(target.Items().Items(5), rtl::EListError);
}

TEST(BitmapContainerTest, DisplayNameVersionAndOwner) {
  TQUVFMXBitmapContainer container(nullptr);
  TQUVFMXBitmapItem* item = container.Items().Add();
  EXPECT_EQ(item->DisplayName(), "Item1");
  item->SetName("");
  // An empty name makes DisplayName fall back to the class name.
  EXPECT_EQ(item->DisplayName(), "TQUVFMXBitmapItem");
  EXPECT_EQ(container.Version(), "1.5.0.0");
  // SetVersion leaves the version unchanged.
  container.SetVersion("9.9.9.9");
  EXPECT_EQ(container.Version(), "1.5.0.0");
  EXPECT_EQ(container.Items().GetOwner(), &container);
}

}  // namespace
}  // namespace kit::test
