// The persistent model: node values, columns, groups, their defaults and how their changes
// reach the grid.
#include <gtest/gtest.h>

#include "controls/FMX.QUVBitmapContainer.h"
#include "tests/treeview/TreeViewTestSupport.h"

namespace {

TEST(NodeValues, IndexedAccessGrowsTheListOnlyWhereItMust) {
  TTestTreeView tree;
  TQUVFMXTreeViewNode* n = tree.AddNode(nullptr);
  // Writing index 7 grows the values list to exactly eight entries, indices 0 to 7. The reads at 0
  // and 3 and the negative-index write below leave the count at eight, so only a write within
  // bounds adds entries.
  n->SetText(7, "h");
  EXPECT_EQ(n->Values()->Count(), 8);
  EXPECT_EQ(n->GetText(0), "");
  EXPECT_FALSE(n->GetChecked(3));
  EXPECT_EQ(n->Values()->Count(), 8);
  n->SetChecked(-1, true);  // ignored
  EXPECT_EQ(n->Values()->Count(), 8);
  // An index from outside is bounded before it allocates.
  n->SetText(1 << 30, "far");
  // The far write stored nothing: reading that index gives an empty string and the count stays at
  // eight.
  EXPECT_EQ(n->GetText(1 << 30), "");
  EXPECT_EQ(n->Values()->Count(), 8);
  // SetTextValues overwrites from index 0 onward and keeps entries past the end of its list, so
  // index 7 still reads "h" afterwards.
  n->SetTextValues({"a", "b"});
  EXPECT_EQ(n->GetText(1), "b");
  EXPECT_EQ(n->GetText(7), "h");
}

TEST(NodeValues, PicturesExistOnlyOnceSet) {
  TTestTreeView tree;
  TQUVFMXTreeViewNode* n = tree.AddNode(nullptr);
  n->SetText(0, "row");
  // A picture getter returns null until that slot is set. The boolean argument picks a separate
  // slot, so setting (0, true) leaves (0, false) null.
  EXPECT_EQ(n->GetExpandedIcon(0, false), nullptr);
  fmx::TBitmap picture(3, 2);
  n->SetCollapsedIcon(0, true, &picture);
  ASSERT_NE(n->GetCollapsedIcon(0, true), nullptr);
  EXPECT_EQ(n->GetCollapsedIcon(0, true)->Width(), 3);
  EXPECT_EQ(n->GetCollapsedIcon(0, false), nullptr);
  // Names have their own slots per state and flag, so naming the collapsed picture leaves the
  // expanded name empty.
  n->SetCollapsedIconName(0, false, "info");
  EXPECT_EQ(n->GetCollapsedIconName(0, false), "info");
  EXPECT_EQ(n->GetExpandedIconName(0, false), "");
}

TEST(NodeValues, IconsComeFromTheContainerFirst) {
  TTestTreeView tree;
  TQUVFMXBitmapContainer container(nullptr);
  // Items are looked up in this container by name when a node's icon is resolved below.
  tree.SetBitmapContainer(&container);
  TQUVFMXBitmapItem* item = container.Items().Add();
  item->SetName("info");
  item->Bitmap().SetSize(4, 4);
  // The column and node are added inside the bracket, so their rows are built once, at EndUpdate.
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* n = tree.AddNode(nullptr);
  tree.EndUpdate();
  fmx::TBitmap own(2, 2);
  n->SetCollapsedIcon(0, false, &own);
  fmx::TBitmap* icon = nullptr;
  tree.DoGetNodeIcon(n->VirtualNode(), 0, false, icon);
  EXPECT_EQ(icon, n->GetCollapsedIcon(0, false));  // no name: the value's own picture
  // The name differs from the item's "info" only in case and still finds it, so the container's
  // item takes precedence over the value's own picture.
  n->SetCollapsedIconName(0, false, "INFO");
  icon = nullptr;
  tree.DoGetNodeIcon(n->VirtualNode(), 0, false, icon);
  EXPECT_EQ(icon, &item->Bitmap());
}

TEST(Columns, DefaultsAndNames) {
  TTestTreeView tree;
  TQUVFMXTreeViewColumn* c0 = tree.Columns()->Add();
  TQUVFMXTreeViewColumn* c1 = tree.Columns()->Add();
  // Text defaults to "Column " plus the index, and Name to the same without the space.
  EXPECT_EQ(c0->Text(), "Column 0");
  EXPECT_EQ(c0->Name(), "Column0");
  EXPECT_EQ(c1->Text(), "Column 1");
  EXPECT_EQ(c0->Width(), 100);
  EXPECT_TRUE(c0->Visible());
  EXPECT_EQ(c0->HorizontalTextAlign(), tvtaLeading);
  EXPECT_EQ(c0->VerticalTextAlign(), tvtaCenter);
  EXPECT_EQ(c0->EditorType(), tcetNone);
  EXPECT_EQ(c0->Fill().Kind(), fmx::TBrushKind::Solid);
  EXPECT_EQ(c0->Fill().Color(), 0x00000000u);
  EXPECT_EQ(c0->Stroke().Color(), 0xFFA9A9A9u);
  EXPECT_EQ(c0->TopFill().Kind(), fmx::TBrushKind::None);
  EXPECT_EQ(c0->FontColor(), 0xFF808080u);
  EXPECT_EQ(c0->SelectedFontColor(), 0xFFFFFFFFu);
  EXPECT_EQ(c0->DisabledFontColor(), 0xFFC0C0C0u);

  // Each case sets Text and Name and expects GetColumnText to return the Text when it is plain.
  // Text holding a break or tags falls back to the Name. With both empty, it falls back to the
  // default "Column 0".
  struct TCase {
    const char* Text;
    const char* Name;
    const char* ColumnText;
  } cases[] = {
      {"Plain", "N", "Plain"}, {"a<BR>b", "N", "N"}, {"<b>x</b>", "N", "N"}, {"", "N", "N"}, {"", "", "Column 0"},
  };
  for (const TCase& c : cases) {
    c0->SetText(c.Text);
    c0->SetName(c.Name);
    EXPECT_EQ(c0->GetColumnText(), c.ColumnText) << c.Text;
  }
}

TEST(Columns, WidthsReachTheGrid) {
  TTestTreeView tree;
  TQUVFMXTreeViewColumn* c0 = tree.Columns()->Add();
  TQUVFMXTreeViewColumn* c1 = tree.Columns()->Add();
  // The grid reads column 0's width from the column's default of 100.
  EXPECT_EQ(tree.GetColWidths(0), 100);
  c1->SetWidth(75);  // the grid default: no entry
  // Only column 0's 100 is stored, because a width of 75 equals the grid default and makes no
  // entry.
  EXPECT_EQ(tree.ColumnWidthEntryCount(), 1);
  c0->SetVisible(false);
  // A hidden column reads as width 0 in the grid. An index with no column, such as 9, counts as
  // visible.
  EXPECT_EQ(tree.GetColWidths(0), 0);
  EXPECT_FALSE(tree.IsColumnVisible(0));
  EXPECT_TRUE(tree.IsColumnVisible(9));
  const int before = tree.Rebuilds;
  c1->SetHorizontalTextAlign(tvtaTrailing);  // every change outside an update rebuilds
  EXPECT_EQ(tree.Rebuilds, before + 1);
  // UpdateWidth changes neither the rebuild count nor the grid width, which stays at 75.
  c1->UpdateWidth(300);  // stored only
  EXPECT_EQ(tree.Rebuilds, before + 1);
  EXPECT_EQ(tree.GetColWidths(1), 75);
}

TEST(Columns, FoundByExactNameAmongTheBuiltColumns) {
  TTestTreeView tree;
  tree.Columns()->Add()->SetName("Value");
  tree.Columns()->Add()->SetName("Type");
  EXPECT_EQ(tree.FindColumnIndexByName("Type"), 1);
  // The lookup is exact and case-sensitive: "value" does not find "Value".
  EXPECT_EQ(tree.FindColumnByName("value"), nullptr);
  tree.BeginUpdate(false);
  tree.Columns()->Add()->SetName("Late");
  // The search runs over the columns as last built, so a column added inside a bracket is found
  // only after EndUpdate.
  EXPECT_EQ(tree.FindColumnByName("Late"), nullptr);  // not until the update ends
  tree.EndUpdate();
  EXPECT_EQ(tree.FindColumnIndexByName("Late"), 2);
  tree.ClearColumns();
  EXPECT_EQ(tree.Columns()->Count(), 0);
}

TEST(Groups, DefaultsAndDisplayMapping) {
  TTestTreeView tree;
  for (int i = 0; i < 3; ++i) tree.Columns()->Add();
  TQUVFMXTreeViewGroup* g0 = tree.Groups()->Add();
  TQUVFMXTreeViewGroup* g1 = tree.Groups()->Add();
  EXPECT_EQ(g0->Text(), "Group 0");
  EXPECT_EQ(g1->Text(), "Group 1");
  // A new group starts after the previous one: g1 at 1, and once g1 is moved to 2, g2 gets 3.
  EXPECT_EQ(g0->StartColumn(), 0);
  EXPECT_EQ(g1->StartColumn(), 1);
  EXPECT_EQ(g1->EndColumn(), 1);
  g1->SetStartColumn(2);
  TQUVFMXTreeViewGroup* g2 = tree.Groups()->Add();
  EXPECT_EQ(g2->StartColumn(), 3);
  EXPECT_EQ(g0->TopStroke().Color(), 0xFFA9A9A9u);
  EXPECT_EQ(g0->BottomFontColor(), 0xFF808080u);
  // These bounds lie outside the three columns (0 to 2). DisplayGroups clamps them, giving 0 to 2
  // for g0 and start 2 for g2.
  g0->SetEndColumn(9);
  g0->SetStartColumn(-4);
  // Bounds are clamped to the columns.
  ASSERT_EQ(tree.DisplayGroups().size(), 3u);
  EXPECT_EQ(tree.DisplayGroups()[0].StartColumn, 0);
  EXPECT_EQ(tree.DisplayGroups()[0].EndColumn, 2);
  EXPECT_EQ(tree.DisplayGroups()[2].StartColumn, 2);
  EXPECT_EQ(tree.FindGroupIndexByName(""), 0);
  // An empty Text makes GetText fall back to the default "Group 0".
  g0->SetText("");
  EXPECT_EQ(g0->GetText(), "Group 0");
}

TEST(Nodes, MovingANodeRebuildsItsSubtreeRows) {
  TTestTreeView tree;
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* a = tree.AddNode(nullptr);
  TQUVFMXTreeViewNode* b = tree.AddNode(nullptr);
  TQUVFMXTreeViewNode* b1 = tree.AddNode(b);
  tree.AddNode(b1);
  // Only b is expanded, so the visible rows are a, b and b1. b1's own child is in the structure
  // but hidden.
  b->SetExpanded(true);
  tree.EndUpdate();
  EXPECT_EQ(tree.VisibleNodeCount(), 3);
  // Moving b to index 0 carries its whole subtree along: b at row 0, b1 at 1, b1's child at 2, and
  // a pushed to row 3 with sibling index 1.
  b->SetIndex(0);
  EXPECT_EQ(b->VirtualNode()->Row(), 0);
  EXPECT_EQ(b1->VirtualNode()->Row(), 1);
  EXPECT_EQ(b1->VirtualNode()->TotalChildren(), 1);
  EXPECT_EQ(a->VirtualNode()->Row(), 3);
  EXPECT_EQ(a->VirtualNode()->Index(), 1);
  EXPECT_TRUE(b->VirtualNode()->Expanded());
  // Row 2, b1's child, stays hidden because b1 is still collapsed.
  EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{0, 1, 3}));
}

TEST(Nodes, ANodeWhoseInsertionRaisesLeavesNoRowPointingAtIt) {
  struct TFailingLayoutTree : TTestTreeView {
    bool Fail = false;
    // The override throws on demand to simulate a layout failure in the middle of an insertion.
    void UpdateNodesCache(bool AFull, bool AReset) override {
      if (Fail) throw rtl::Exception("layout");
      TTestTreeView::UpdateNodesCache(AFull, AReset);
    }
  } tree;
  TQUVFMXTreeViewNode* a = tree.AddNode(nullptr);
  ASSERT_TRUE(tree.NodeListBuilt());
  tree.Fail = true;
  EXPECT_THROW(tree.AddNode(nullptr), rtl::Exception);  // the new node is gone again
  EXPECT_THROW(tree.AddNode(nullptr), rtl::Exception);  // now through a full rebuild
  tree.Fail = false;
  // After both failed inserts only a remains, and every structure row is either unbound or bound
  // to a.
  EXPECT_EQ(tree.Nodes()->Count(), 1);
  for (int r = 0; r < tree.NodeStructureCount(); ++r)
    EXPECT_TRUE(tree.Row(r)->Node() == nullptr || tree.Row(r)->Node() == a) << r;
  // Once the failure is switched off, a rebuild restores one row bound to a.
  tree.UpdateTreeViewCache();
  EXPECT_EQ(tree.NodeStructureCount(), 1);
  EXPECT_EQ(a->VirtualNode(), tree.Row(0));
}

TEST(Nodes, FlagsAndAssign) {
  TTestTreeView tree;
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* a = tree.AddNode(nullptr);
  tree.AddNode(a)->SetText(0, "child");
  a->SetText(0, "a");
  a->SetTag(7);
  tree.EndUpdate();
  EXPECT_TRUE(a->Enabled());
  EXPECT_FALSE(a->Extended());
  TQUVFMXTreeViewNode* b = tree.AddNode(nullptr);
  // Assign copies the tag, the texts and the child nodes. The copy's row reports one descendant,
  // so the copied child also got a row.
  b->Assign(a);
  EXPECT_EQ(b->Tag(), 7);
  EXPECT_EQ(b->GetText(0), "a");
  EXPECT_EQ(b->NodeCount(), 1);
  EXPECT_EQ(b->ChildNode(0)->GetText(0), "child");
  EXPECT_EQ(b->VirtualNode()->TotalChildren(), 1);
}

TEST(Tree, ForgetsAContainerThatGoes) {
  TTestTreeView tree;
  auto* container = new TQUVFMXBitmapContainer(nullptr);
  tree.SetBitmapContainer(container);
  EXPECT_EQ(tree.BitmapContainer(), container);
  // Deleting the container clears the tree's reference, so the tree is told of the deletion and
  // drops the pointer.
  delete container;
  EXPECT_EQ(tree.BitmapContainer(), nullptr);
}

}  // namespace
