// The string list: kept sorted ignoring ASCII case by default, duplicates ignored, found by
// binary search, copied with the receiver's own order.
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

namespace {

using rtl::TStringList;

std::vector<std::string> Sorted(std::initializer_list<std::string> AStrings, bool ACaseSensitive) {
  TStringList list;
  list.SetCaseSensitive(ACaseSensitive);
  list.SetSorted(true);
  for (const std::string& s : AStrings) list.Add(s);
  return list.Strings();
}

TEST(StringListTest, SortedListIgnoresDuplicatesAndFinds) {
  EXPECT_EQ(Sorted({"pear", "Apple", "banana", "apple", "Pear"}, false),
            (std::vector<std::string>{"Apple", "banana", "pear"}));
  EXPECT_EQ(Sorted({"pear", "Apple", "banana", "apple"}, true),
            (std::vector<std::string>{"Apple", "apple", "banana", "pear"}));
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"c", "a", "b"}) list.Add(s);
  EXPECT_EQ(list.Add("B"), 1);  // the equal string's index, nothing added
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf("C"), 2);
  EXPECT_EQ(list.IndexOf("d"), -1);
  EXPECT_THROW(list[3], rtl::EListError);
  list.Delete(0);
  EXPECT_EQ(list[0], "b");
}

TEST(StringListTest, UnsortedKeepsOrderAndAssignCopies) {
  TStringList values{"3", "1", "1"};
  EXPECT_EQ(values.Strings(), (std::vector<std::string>{"3", "1", "1"}));
  EXPECT_EQ(values.IndexOf("1"), 1);
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Assign(&values);  // the receiver's order and duplicate rule
  EXPECT_EQ(sorted.Strings(), (std::vector<std::string>{"1", "3"}));
  TStringList copy;
  copy.Assign(values);
  EXPECT_EQ(copy.Strings(), values.Strings());
  values.Add("0");
  EXPECT_EQ(copy.Count(), 3);  // a copy, not a share
}

}  // namespace
