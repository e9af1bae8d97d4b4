// The node structure and the visible list through building, inserting, removing, expanding,
// collapsing, the limits, checking, navigation, scrolling a node into view and sorting.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/treeview/TreeViewTestSupport.h"

namespace {

// A tree whose visibility and comparison answers the test gives.
class TQueryTree : public TTestTreeView {
 public:
  // Nodes in this set are reported hidden. The override only ever sets AVisible to false and
  // otherwise leaves the answer it was given.
  std::set<TQUVFMXTreeViewNode*> Hidden;
  // The handler receives AResult already holding the default comparison's answer and may replace
  // it. With no handler, the default answer stands.
  std::function<void(TQUVFMXTreeViewNode*, TQUVFMXTreeViewNode*, int&)> OnCompare;
  void DoIsNodeVisible(TQUVFMXTreeViewVirtualNode* ANode, bool& AVisible) override {
    if (ANode->Node() && Hidden.count(ANode->Node())) AVisible = false;
  }
  void DoNodeCompare(TQUVFMXTreeViewNode* A, TQUVFMXTreeViewNode* B, int, int& AResult) override {
    if (OnCompare) OnCompare(A, B, AResult);
  }
};

class NodeStructure : public ::testing::Test {
 protected:
  TQueryTree tree;
  TQUVFMXTreeViewNode *A = nullptr, *A1 = nullptr, *A2 = nullptr, *B = nullptr;

  TQUVFMXTreeViewNode* Add(TQUVFMXTreeViewNode* AParent, const std::string& AText) {
    TQUVFMXTreeViewNode* n = tree.AddNode(AParent);
    n->SetText(0, AText);
    return n;
  }
  // Roots A (children A1, A2) and B, built in one bracket.
  void BuildSample() {
    tree.BeginUpdate(false);
    tree.Columns()->Add();
    A = Add(nullptr, "A");
    A1 = Add(A, "A1");
    A2 = Add(A, "A2");
    B = Add(nullptr, "B");
    tree.EndUpdate();
  }
  std::vector<std::string> VisibleTexts() {
    std::vector<std::string> texts;
    // Reads the column-0 text of each visible row, in display order.
    for (int i = 0; i < tree.VisibleNodeCount(); ++i) texts.push_back(tree.GetVisibleNode(i)->Node()->GetText(0));
    return texts;
  }
  void ExpectConsistent() {
    // Every row number, parent, index and total matches a walk of the structure.
    double heights = 1;
    for (int i = 0; i < tree.VisibleNodeCount(); ++i) heights += tree.GetVisibleNode(i)->Height();
    EXPECT_EQ(tree.GetTotalRowHeight(), heights);
    EXPECT_EQ(tree.RowCount(), tree.VisibleNodeCount());
    for (int r = 0; r < tree.NodeStructureCount(); ++r) {
      TQUVFMXTreeViewVirtualNode* n = tree.Row(r);
      ASSERT_EQ(n->Row(), r);
      int total = 0, children = 0;
      // A row's subtree is the run of following rows whose level is greater than its own.
      // TotalChildren must equal the length of that run. Children counts only the rows whose
      // ParentNode is r, and their Index values must run 0, 1, 2 and so on.
      for (int c = r + 1; c < tree.NodeStructureCount() && tree.Row(c)->Level() > n->Level(); ++c) {
        ++total;
        if (tree.Row(c)->ParentNode() == r) {
          EXPECT_EQ(tree.Row(c)->Index(), children++);
        }
      }
      EXPECT_EQ(n->TotalChildren(), total) << "row " << r;
      EXPECT_EQ(n->Children(), children) << "row " << r;
      if (n->Node()) {
        // A bound row's node must point back to this same row.
        EXPECT_EQ(n->Node()->VirtualNode(), n);
      }
    }
  }
};

TEST_F(NodeStructure, BuildsRowsParentsAndTotals) {
  BuildSample();
  // The rows follow pre-order: A at 0, A1 at 1, A2 at 2, B at 3. A root's ParentNode is -1.
  ASSERT_EQ(tree.NodeStructureCount(), 4);
  EXPECT_EQ(A->VirtualNode()->Row(), 0);
  EXPECT_EQ(A->VirtualNode()->TotalChildren(), 2);
  EXPECT_EQ(A1->VirtualNode()->ParentNode(), 0);
  EXPECT_EQ(A2->VirtualNode()->Row(), 2);
  EXPECT_EQ(B->VirtualNode()->Index(), 1);
  EXPECT_EQ(B->VirtualNode()->ParentNode(), -1);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(tree.RowCount(), 2);
  A->SetExpanded(true);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "A1", "A2", "B"}));
  // Four visible rows at the default height of 25 give 1 + 100.
  EXPECT_EQ(tree.GetTotalRowHeight(), 1 + 4 * 25);
  A->SetExpanded(false);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "B"}));
  ExpectConsistent();
}

TEST_F(NodeStructure, AGrandchildShowsOnceWhenItsGrandparentOpens) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* g = Add(nullptr, "G");
  TQUVFMXTreeViewNode* p = Add(g, "P");
  Add(p, "C");
  // P is expanded while its parent G stays collapsed, so nothing below G shows yet.
  p->SetExpanded(true);
  tree.EndUpdate();
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"G"}));
  g->SetExpanded(true);
  // Opening G also restores P's own expanded state, and C appears exactly once.
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"G", "P", "C"}));
  ExpectConsistent();
}

TEST_F(NodeStructure, InsertingShowsRowsAtTheirPlaceAndRenumbers) {
  BuildSample();
  // A child added under a collapsed parent gets a row but no visible place.
  Add(A, "A3");  // under a collapsed parent
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "B"}));
  A->SetExpanded(true);
  Add(A, "A4");
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "A1", "A2", "A3", "A4", "B"}));
  Add(nullptr, "C");
  EXPECT_EQ(VisibleTexts().back(), "C");
  // In the middle: every later row moves down, later siblings count on.
  TQUVFMXTreeViewNode* first = tree.InsertNode(0, A);
  first->SetText(0, "A0");
  // The new first child of A takes row 1. A1 moves to row 2 with sibling index 1. B moves to row
  // 6, after A, A0, A1, A2, A3 and A4.
  EXPECT_EQ(first->VirtualNode()->Row(), 1);
  EXPECT_EQ(A1->VirtualNode()->Row(), 2);
  EXPECT_EQ(A1->VirtualNode()->Index(), 1);
  EXPECT_EQ(B->VirtualNode()->Row(), 6);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "A0", "A1", "A2", "A3", "A4", "B", "C"}));
  ExpectConsistent();
}

TEST_F(NodeStructure, InsertPositionSkipsRowsHiddenByTheVisibilityQuery) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  std::vector<TQUVFMXTreeViewNode*> roots;
  for (const char* t : {"R0", "R1", "R2", "R3", "R4"}) roots.push_back(Add(nullptr, t));
  // R0 and R1 are hidden before the rows are built, so they keep structure rows 0 and 1 but are
  // never shown.
  tree.Hidden = {roots[0], roots[1]};
  tree.EndUpdate();
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"R2", "R3", "R4"}));
  // Index 3 counts persistent roots, hidden ones included, so the new node lands before R3, not
  // after the third visible row.
  tree.InsertNode(3, nullptr)->SetText(0, "New");
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"R2", "New", "R3", "R4"}));
  // The hidden rows 0 and 1 stay in the structure, so the visible rows are 2 to 5.
  EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(NodeStructure, RemovingASubtreeRenumbersTheLaterRows) {
  BuildSample();
  A->SetExpanded(true);
  TQUVFMXTreeViewNode* c = Add(nullptr, "C");
  TQUVFMXTreeViewVirtualNode* vA = A->VirtualNode();
  TQUVFMXTreeViewVirtualNode* vA1 = A1->VirtualNode();
  TQUVFMXTreeViewVirtualNode* vA2 = A2->VirtualNode();
  TQUVFMXTreeViewVirtualNode* vB = B->VirtualNode();
  TQUVFMXTreeViewVirtualNode* vC = c->VirtualNode();
  TQUVFMXTreeViewNodeRemoveInfo info;
  // Removes A's row together with its two child rows. info reports the first removed row (0), how
  // many rows went (3) and the parent row (-1 for a root).
  tree.RemoveNodeInternal(vA, true, info);
  EXPECT_EQ(info.Row, 0);
  EXPECT_EQ(info.Count, 3);
  EXPECT_EQ(info.ParentRow, -1);
  // The removed rows are reported from the last row back to the first: A2, then A1, then A.
  EXPECT_EQ(tree.LeftSelection, (std::vector<TQUVFMXTreeViewVirtualNode*>{vA2, vA1, vA}));
  EXPECT_EQ(vB->Row(), 0);
  EXPECT_EQ(vB->Index(), 0);
  EXPECT_EQ(vC->Row(), 1);
  EXPECT_EQ(vC->Index(), 1);
  EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{0, 1}));
  // Binding is by position, so the rows now stand for the first two persistent roots.
  EXPECT_EQ(vB->Node(), A);
  EXPECT_EQ(A->VirtualNode(), vB);
  // Only two rows remain for three persistent roots, so the third root, c, is left without a row.
  EXPECT_EQ(c->VirtualNode(), nullptr);
}

TEST_F(NodeStructure, FreeingAPersistentNodeTakesItsRowsOnce) {
  BuildSample();
  A->SetExpanded(true);
  // Deleting a persistent node removes its own row and its children's rows, each exactly once,
  // leaving only B's row.
  delete A;
  EXPECT_EQ(tree.NodeStructureCount(), 1);
  EXPECT_EQ(B->VirtualNode()->Row(), 0);
  EXPECT_EQ(B->VirtualNode()->Node(), B);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"B"}));
  // An empty structure still counts as built, so the next add goes straight into row 0.
  delete B;  // the list stays built with an empty structure
  EXPECT_EQ(tree.NodeStructureCount(), 0);
  EXPECT_TRUE(tree.NodeListBuilt());
  Add(nullptr, "R");
  EXPECT_EQ(tree.Row(0)->Node()->GetText(0), "R");
}

TEST_F(NodeStructure, AnEmptyBuildAsksForTheFullRebuildOnTheFirstNode) {
  tree.Columns()->Add();
  EXPECT_FALSE(tree.NodeListBuilt());
  const int before = tree.Rebuilds;
  // Adding the first node to a tree whose list was never built costs exactly one full rebuild.
  Add(nullptr, "first");
  EXPECT_EQ(tree.Rebuilds, before + 1);
  EXPECT_TRUE(tree.NodeListBuilt());
  EXPECT_EQ(tree.NodeStructureCount(), 1);
}

TEST_F(NodeStructure, NodesAddedToAnEmptyTreeInABracketKnowTheirParents) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* a = Add(nullptr, "a");
  TQUVFMXTreeViewNode* b = Add(a, "b");
  TQUVFMXTreeViewNode* c = Add(b, "c");
  // Inside the bracket no rows exist yet, but the parent lookups below still answer through the
  // persistent nodes.
  ASSERT_EQ(c->VirtualNode(), nullptr) << "the rows come at the bracket's end";
  EXPECT_EQ(tree.GetParentNode(c), b);
  EXPECT_EQ(c->GetParent(), b);
  EXPECT_EQ(tree.GetParentNode(b), a);
  EXPECT_EQ(tree.GetParentNode(a), nullptr);
  tree.EndUpdate();
  EXPECT_EQ(tree.GetParentNode(c), b);
}

TEST_F(NodeStructure, RemovingChildrenKeepsTheNode) {
  BuildSample();
  TQUVFMXTreeViewVirtualNode* vA = A->VirtualNode();
  // The child rows are dropped (4 rows become 2) but A's own row remains. On a leaf, the call
  // changes nothing.
  tree.RemoveVirtualNodeChildren(vA);
  EXPECT_EQ(vA->Children(), 0);
  EXPECT_EQ(vA->TotalChildren(), 0);
  EXPECT_EQ(tree.NodeStructureCount(), 2);
  tree.RemoveVirtualNodeChildren(B->VirtualNode());  // a leaf: nothing
  EXPECT_EQ(tree.NodeStructureCount(), 2);
  ExpectConsistent();
}

TEST_F(NodeStructure, ExpandAllAndCollapseAll) {
  BuildSample();
  tree.ExpandAll();
  EXPECT_EQ(tree.VisibleNodeCount(), 4);
  EXPECT_TRUE(A->Expanded());
  // A1 has no children and still reads as expanded, so ExpandAll sets the flag on every node.
  EXPECT_TRUE(A1->Expanded());
  tree.CollapseAll();
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(A->Expanded());
}

TEST_F(NodeStructure, DepthStopsAtLevel100ForBuildAndInsert) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* n = Add(nullptr, "L0");
  std::vector<TQUVFMXTreeViewNode*> chain{n};
  // The chain holds 103 nodes, from L0 to L102. Only levels 0 to 100 get rows, which gives the 101
  // rows asserted next.
  for (int level = 1; level <= 102; ++level) chain.push_back(n = Add(n, "L" + std::to_string(level)));
  tree.EndUpdate();
  ASSERT_EQ(tree.NodeStructureCount(), 101);
  TQUVFMXTreeViewVirtualNode* deepest = chain[100]->VirtualNode();
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->Level(), 100);
  EXPECT_EQ(deepest->Children(), 0);
  EXPECT_EQ(chain[101]->VirtualNode(), nullptr);
  EXPECT_EQ(chain[101]->GetParent(), chain[100]) << "a node without a row knows its parent";
  // A single insert below the last level makes no row, nor one among the roots.
  EXPECT_EQ(Add(chain[100], "more")->VirtualNode(), nullptr);
  EXPECT_EQ(Add(chain[101], "below a node without a row")->VirtualNode(), nullptr);
  EXPECT_EQ(tree.NodeStructureCount(), 101);
  EXPECT_EQ(tree.AddVirtualNode(deepest), nullptr);
  ExpectConsistent();
}

TEST_F(NodeStructure, TheNodeLimitHoldsForBuildAndInsert) {
  tree.SetMaxNodeCount(5);
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* r = Add(nullptr, "R");
  // Eight nodes are added but the limit is 5, so the build takes R and c0 to c3. c4, c5 and late
  // get no row.
  for (int i = 0; i < 6; ++i) Add(r, "c" + std::to_string(i));
  TQUVFMXTreeViewNode* late = Add(nullptr, "late");
  tree.EndUpdate();
  ASSERT_EQ(tree.NodeStructureCount(), 5);
  EXPECT_EQ(r->VirtualNode()->Children(), 4);  // the counts hold what was built
  EXPECT_EQ(r->VirtualNode()->TotalChildren(), 4);
  EXPECT_EQ(late->VirtualNode(), nullptr);
  ExpectConsistent();
  // An insert at the limit goes through the full build, which decides as before.
  TQUVFMXTreeViewNode* first = tree.InsertNode(0, nullptr);
  EXPECT_EQ(tree.NodeStructureCount(), 5);
  EXPECT_EQ(first->VirtualNode()->Row(), 0);
  EXPECT_EQ(r->VirtualNode()->Children(), 3);
  ExpectConsistent();
}

TEST_F(NodeStructure, RootByIndexStepsOverSubtrees) {
  BuildSample();
  // Index 1 skips A's two child rows and lands on B at row 3. An index past the last root or below
  // zero gives null.
  EXPECT_EQ(tree.GetRootVirtualNodeByIndex(1), B->VirtualNode());
  EXPECT_EQ(tree.GetRootNodeByIndex(0), A);
  EXPECT_EQ(tree.GetRootVirtualNodeByIndex(2), nullptr);
  EXPECT_EQ(tree.GetRootVirtualNodeByIndex(-1), nullptr);
}

TEST_F(NodeStructure, Navigation) {
  BuildSample();
  Add(A1, "A1a");
  EXPECT_EQ(tree.GetNextSiblingNode(A), B);
  EXPECT_EQ(tree.GetNextSiblingNode(A1), A2);
  EXPECT_EQ(tree.GetNextSiblingNode(A2), nullptr);
  EXPECT_EQ(tree.GetPreviousSiblingNode(A2), A1);
  EXPECT_EQ(tree.GetPreviousSiblingNode(B), A);
  EXPECT_EQ(tree.GetPreviousSiblingNode(A1), nullptr);
  EXPECT_EQ(tree.GetLastChildNode(A), A2);
  EXPECT_EQ(tree.GetFirstChildNode(A), A1);
  EXPECT_EQ(tree.GetParentNode(A2), A);
  EXPECT_EQ(tree.GetLastRootNode(), B);
  EXPECT_EQ(tree.GetLastNode(), B);
  // The previous node in pre-order is the last descendant of the previous sibling, so A2's
  // predecessor is A1a rather than A1.
  EXPECT_EQ(A2->GetPrevious()->GetText(0), "A1a");
  EXPECT_EQ(tree.GetNodeChildCount(A), 2);
  EXPECT_EQ(tree.GetNextSiblingNode(nullptr), nullptr);
}

// ---- Checking

struct TCheckCase {
  const char* Name;
  TQUVFMXTreeViewNodeCheckType First, Second;
  // Recheck checks the first node a third time, after the second, to show a radio button taking
  // the group back.
  bool Recheck;  // check the first again after the second
  bool ExpectFirst, ExpectSecond;
};

TEST_F(NodeStructure, CheckBoxesAndRadioGroups) {
  const TCheckCase cases[] = {
      {"radio clears radio", tvntRadioButton, tvntRadioButton, false, false, true},
      {"radio leaves check box", tvntCheckBox, tvntRadioButton, false, true, true},
      {"check boxes stand alone", tvntCheckBox, tvntCheckBox, false, true, true},
      {"radio back", tvntRadioButton, tvntRadioButton, true, true, false},
  };
  // Each case uses a fresh tree with two siblings under p, checks them in order, then compares the
  // persistent values with the row's CheckStates. The update count must be back at 0 after each
  // check.
  for (const TCheckCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQueryTree t;
    t.BeginUpdate(false);
    t.Columns()->Add();
    TQUVFMXTreeViewNode* p = t.AddNode(nullptr);
    TQUVFMXTreeViewNode* first = t.AddNode(p);
    TQUVFMXTreeViewNode* second = t.AddNode(p);
    first->SetCheckType(0, c.First);
    second->SetCheckType(0, c.Second);
    t.EndUpdate();
    t.CheckNode(first, 0, false);
    t.CheckNode(second, 0, false);
    if (c.Recheck) t.CheckNode(first, 0, false);
    EXPECT_EQ(first->GetChecked(0), c.ExpectFirst);
    EXPECT_EQ(second->GetChecked(0), c.ExpectSecond);
    EXPECT_EQ(first->VirtualNode()->CheckStates()[0], c.ExpectFirst);
    EXPECT_EQ(t.UpdateCount(), 0);
  }
}

// A row holds states of its own only while one is checked; it reads one per column either way.
TEST_F(NodeStructure, ARowsCheckStatesHaveOneEntryPerColumnCheckedOrNot) {
  TQueryTree t;
  t.BeginUpdate(false);
  for (int c = 0; c < 3; ++c) t.Columns()->Add();
  TQUVFMXTreeViewNode* boxed = t.AddNode(nullptr);
  TQUVFMXTreeViewNode* plain = t.AddNode(nullptr);
  boxed->SetCheckType(1, tvntCheckBox);
  t.EndUpdate();
  using TStates = TQUVFMXTreeViewNodeCheckStates;
  // The box sits in column 1, yet the row reads three unchecked entries, one per column.
  EXPECT_EQ(boxed->VirtualNode()->CheckStates(), (TStates{false, false, false}));
  t.ToggleCheckNode(boxed, 1, false);
  EXPECT_EQ(boxed->VirtualNode()->CheckStates(), (TStates{false, true, false}));
  EXPECT_EQ(plain->VirtualNode()->CheckStates(), (TStates{false, false, false}));
  t.ToggleCheckNode(boxed, 1, false);
  EXPECT_FALSE(boxed->GetChecked(1));
  EXPECT_EQ(boxed->VirtualNode()->CheckStates(), (TStates{false, false, false}));
  t.Columns()->Add();
  // A column added later extends every row's reading to four entries.
  EXPECT_EQ(plain->VirtualNode()->CheckStates(), (TStates{false, false, false, false}));
}

TEST_F(NodeStructure, UncheckingAndTogglingWithDescendants) {
  BuildSample();
  A1->SetCheckType(0, tvntRadioButton);
  A2->SetCheckType(0, tvntRadioButton);
  A->SetCheckType(0, tvntCheckBox);
  // With descendants included, checking A also checks both radio children in row order. Each radio
  // clears its sibling, so only A2, the last one, stays checked.
  tree.ToggleCheckNode(A, 0, true);
  EXPECT_TRUE(A->GetChecked(0));
  EXPECT_FALSE(A1->GetChecked(0));  // the last radio button in row order stays checked
  EXPECT_TRUE(A2->GetChecked(0));
  tree.UnCheckNode(A2, 0, false);  // a radio button is not unchecked directly
  EXPECT_TRUE(A2->GetChecked(0));
  // The toggle unchecks A but leaves A2 checked, since a radio button is not unchecked by this
  // path either.
  tree.ToggleCheckNode(A, 0, true);
  EXPECT_FALSE(A->GetChecked(0));
  EXPECT_TRUE(A2->GetChecked(0));
  tree.ToggleCheckNode(A, 5, false);  // beyond the check states: nothing
  tree.ToggleCheckNode(A, -1, false);
  EXPECT_FALSE(A->GetChecked(0));
}

// ---- Scrolling a node into view

TEST_F(NodeStructure, ScrollToTopBottomAndMiddle) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  std::vector<TQUVFMXTreeViewNode*> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(Add(nullptr, std::to_string(i)));
  tree.EndUpdate();
  fmx::TScrollBar* bar = tree.VerticalScrollBar();
  // Forty rows of 25 px under a 100 px viewport. Row 10 spans 250 to 275.
  bar->SetMax(1001);
  bar->SetViewportSize(100);
  struct TCase {
    TQUVFMXTreeViewNodeScrollPosition Position;
    float Expected;
  } cases[] = {{tvnspTop, 250}, {tvnspBottom, 175}, {tvnspMiddle, 212.5f}};
  for (const TCase& c : cases) {
    tree.ScrollToNode(rows[10], false, c.Position);
    EXPECT_EQ(tree.GetVScrollValue(), c.Expected);
  }
  // Row 11 spans 275 to 300, inside the current view of 212.5 to 312.5, so the scroll value does
  // not move.
  tree.ScrollToNode(rows[11], true, tvnspTop);  // wholly in view already
  EXPECT_EQ(tree.GetVScrollValue(), 212.5f);
  tree.Measure(rows[3]->VirtualNode(), 40);  // a measured row above counts its own height
  tree.ScrollToNode(rows[10], false, tvnspTop);
  // Row 3 at 40 px instead of 25 moves row 10's top from 250 to 265.
  EXPECT_EQ(tree.GetVScrollValue(), 265);
}

// ---- Row-height sums

TEST_F(NodeStructure, HeightSumsFollowEveryChange) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  std::vector<TQUVFMXTreeViewNode*> roots;
  for (int i = 0; i < 30; ++i) {
    roots.push_back(Add(nullptr, "r"));
    for (int k = 0; k < i % 4; ++k) Add(roots.back(), "c");
  }
  tree.EndUpdate();
  auto check = [&] {
    double sum = 0;
    for (int k = 0; k <= tree.VisibleNodeCount(); ++k) {
      // GetRowsHeight(k) must equal the sum of the first k visible rows' heights, for every k up
      // to the count. A failed ASSERT leaves only the lambda.
      ASSERT_EQ(tree.GetRowsHeight(k), sum) << k;
      if (k < tree.VisibleNodeCount()) sum += tree.GetRowHeight(k);
    }
  };
  // Roots 0, 3, 6 and so on up to 27 get their own heights of 30 + i px, so the sums mix measured
  // and default rows.
  for (int i = 0; i < 30; i += 3) tree.Measure(roots[static_cast<size_t>(i)]->VirtualNode(), 30 + i);
  check();
  roots[7]->SetExpanded(true);
  roots[2]->SetExpanded(true);
  tree.Measure(roots[7]->VirtualNode()->GetFirstChild(), 61);
  check();
  roots[2]->SetExpanded(false);
  check();
  delete roots[9];
  check();
  tree.InsertNode(4, nullptr);
  check();
  tree.SetDefaultRowHeight(20);
  check();
  tree.ExpandAll();
  check();
}

// ---- Sorting

TEST_F(NodeStructure, SortingWithAndWithoutCase) {
  struct TCase {
    const char* Name;
    bool CaseSensitive;
    TQUVFMXTreeViewNodesSortingMode Mode;
    std::vector<std::string> Expected;
  } cases[] = {
      {"ascending, case", true, nsmAscending, {"B", "C", "a", "d"}},
      {"ascending, no case", false, nsmAscending, {"a", "B", "C", "d"}},
      {"descending, no case", false, nsmDescending, {"d", "C", "B", "a"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQueryTree t;
    t.BeginUpdate(false);
    t.Columns()->Add();
    // All texts share the same bold tags, so the order below depends only on the letters. The
    // checks read the text with the mark-up stripped.
    for (const char* s : {"d", "B", "a", "C"}) t.AddNode(nullptr)->SetText(0, std::string("<b>") + s + "</b>");
    t.EndUpdate();
    t.Nodes()->Sort(0, false, c.CaseSensitive, c.Mode);
    std::vector<std::string> rows;
    for (int i = 0; i < t.VisibleNodeCount(); ++i) rows.push_back(t.GetVisibleNode(i)->Node()->GetStrippedHTMLText(0));
    EXPECT_EQ(rows, c.Expected);
    EXPECT_EQ(t.UpdateCount(), 0);
  }
}

TEST_F(NodeStructure, SortingRecursesBelowASingleNodeAndTheHandlerWins) {
  BuildSample();
  A1->SetText(0, "z");
  A2->SetText(0, "y");
  delete B;
  // B is gone, so A is the only root. With true as the second argument, the sort also reaches A's
  // children and puts y (A2) before z (A1).
  tree.Nodes()->Sort(0, true, true, nsmAscending);
  EXPECT_EQ(A->Nodes()->GetItem(0), A2);
  // A handler's answer replaces the comparison: reversed here.
  tree.OnCompare = [](TQUVFMXTreeViewNode*, TQUVFMXTreeViewNode*, int& AResult) { AResult = -AResult; };
  tree.Nodes()->Sort(0, true, true, nsmAscending);
  EXPECT_EQ(A->Nodes()->GetItem(0), A1);
  // The negated comparison puts z first again, and A1's row is renumbered to 1.
  EXPECT_EQ(A1->VirtualNode()->Row(), 1);
  // A handler that fails leaves the bracket closed and the list rebuilt.
  tree.OnCompare = [](TQUVFMXTreeViewNode*, TQUVFMXTreeViewNode*, int&) { throw rtl::Exception("compare"); };
  EXPECT_THROW(tree.Nodes()->Sort(0, true, true, nsmAscending), rtl::Exception);
  // The exception from the handler propagates, yet the update count is back at 0 and the list is
  // built again.
  EXPECT_EQ(tree.UpdateCount(), 0);
  EXPECT_TRUE(tree.NodeListBuilt());
}

TEST_F(NodeStructure, SortingAnAdversarialOrderStaysShallow) {
  // A comparison that decides its answers as it goes (the classic adversary of quicksort,
  // consistent with its final order) drives the sort into its worst partitions; the
  // recursion must not grow with them.
  constexpr int kCount = 1000, kUndecided = -1;  // undecided items sort below decided ones
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  for (int i = 0; i < kCount; ++i) tree.AddNode(nullptr)->SetTag(i);
  tree.EndUpdate();
  std::vector<int> value(kCount, kUndecided);
  int next = kCount, candidate = -1;  // decided values fall towards the undecided ones
  uintptr_t deepest = UINTPTR_MAX, shallowest = 0;
  tree.OnCompare = [&](TQUVFMXTreeViewNode* A, TQUVFMXTreeViewNode* B, int& AResult) {
    // Each comparison records its stack frame address. The spread between the lowest and highest
    // address seen bounds how deep the sort's recursion went.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    deepest = std::min(deepest, frame);
    shallowest = std::max(shallowest, frame);
    const auto x = static_cast<int>(A->Tag()), y = static_cast<int>(B->Tag());
    int& vx = value[static_cast<size_t>(x)];
    int& vy = value[static_cast<size_t>(y)];
    // When both items are undecided, the item that is not the current candidate gets the next,
    // falling value, so items given values earlier end up with higher values.
    if (vx == kUndecided && vy == kUndecided) (x == candidate ? vx : vy) = next--;
    if (vx == kUndecided)
      candidate = x;
    else if (vy == kUndecided)
      candidate = y;
    // The comparison answers from the values, so it stays consistent with the final order that the
    // check below verifies.
    AResult = (vx > vy) - (vx < vy);
  };
  tree.Nodes()->Sort(0, false, true, nsmAscending);
  EXPECT_LT(shallowest - deepest, 16u * 1024u);
  for (int i = 1; i < kCount; ++i)
    EXPECT_LE(value[static_cast<size_t>(tree.Nodes()->GetItem(i - 1)->Tag())],
              value[static_cast<size_t>(tree.Nodes()->GetItem(i)->Tag())]) << i;
}

// ---- Deep trees

TEST_F(NodeStructure, DeepTreesAreBuiltSortedAndFreedWithoutRecursion) {
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  TQUVFMXTreeViewNode* n = Add(nullptr, "top");
  // The chain is 200001 nodes deep. The depth limit keeps the rows at 101, while the sort,
  // ExpandAll and ClearNodes still walk every persistent node.
  for (int i = 0; i < 200000; ++i) n = Add(n, "x");
  tree.EndUpdate();
  EXPECT_EQ(tree.NodeStructureCount(), 101);
  tree.Nodes()->Sort(0, true, true, nsmAscending);
  tree.ExpandAll();
  EXPECT_EQ(tree.VisibleNodeCount(), 101);
  tree.ClearNodes();
  EXPECT_EQ(tree.Nodes()->Count(), 0);
  EXPECT_EQ(tree.NodeStructureCount(), 0);
}

// ---- Stripping mark-up

TEST(HTMLStrip, TagsBreaksAndLoneBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"a<b>c<BR>d", "ac\r\nd"},
      {"x<hr>y<Br>z", "x\r\ny\r\nz"},
      {"plain", "plain"},
      {"a<b", "a<b"},          // a "<" without a ">" stays, once
      {"a<b>c<d", "ac<d"},
      {"a>b<c", "a>b<c"},      // the ">" before it closes nothing
      {"<i>", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HTMLStrip(in), out) << in;
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "<br>";
  // 100000 breaks give 200000 characters, two per break.
  EXPECT_EQ(HTMLStrip(many).size(), 200000u);
}

}  // namespace
