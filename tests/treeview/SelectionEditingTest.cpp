/*
 * Tests the tree view's selection and its in-place editor: which nodes can be selected, which
 * selection calls fire events, removing selected nodes in one pass with plain and virtual nodes,
 * and the editor's open, store, cancel, placement, kinds, Tab moves, appearance and lifetime.
 * TLoggedTree hooks every selection and editor event into one string log, so a test can drain it
 * with TakeLog and compare the exact order of events. Rows flattens the node structure into text
 * lines. A tree left by RemoveSelectedNodes can then be compared with the one ClearNodeList
 * rebuilds from scratch.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fmx/ComboBox.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Memo.h"
#include "platform/fmx/Styles.h"
#include "tests/treeview/InputTestSupport.h"

namespace treeview::test {
namespace {

namespace vk = fmx::vk;

// Every selection and editor event, in order, as "event node[:column][=text]".
struct TLoggedTree : TInputTree {
  // Appended to by each handler in the order the tree fires them; TakeLog reads it and leaves it
  // empty.
  std::vector<std::string> Log;
  explicit TLoggedTree(int ARows) : TInputTree(ARows) {
    // Column 0 text of the node behind the virtual node, or "?" when either pointer is null, so an
    // event on a node without a backing node still logs.
    auto name = [](TQUVFMXTreeViewVirtualNode* N) { return N && N->Node() ? N->Node()->GetText(0) : "?"; };
    // Builds a handler for the plain (sender, node) events; AEvent points at a string literal, so
    // capturing the pointer stays valid for the tree's whole life.
    auto node = [this, name](const char* AEvent) {
      return [this, name, AEvent](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N) {
        Log.push_back(std::string(AEvent) + " " + name(N));
      };
    };
    // Same for the Before events that carry an allow flag; the flag is left as the tree passed it,
    // so logging alone never vetoes a change.
    auto before = [this, name](const char* AEvent) {
      return [this, name, AEvent](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N, bool&) {
        Log.push_back(std::string(AEvent) + " " + name(N));
      };
    };
    Tree->OnBeforeSelectNode = before("bs");
    Tree->OnBeforeUnSelectNode = before("bu");
    Tree->OnAfterSelectNode = node("as");
    Tree->OnAfterUnSelectNode = node("au");
    Tree->OnNodeClick = node("click");
    Tree->OnNodeChanged = node("changed");
    // Logs the node and the column as "r1:1", so a test can see which cell the editor opens on.
    Tree->OnBeforeOpenInplaceEditor = [this, name](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N, int C, bool&) {
      Log.push_back("beforeopen " + name(N) + ":" + std::to_string(C));
    };
    // Leaves both the transparency flag and the editor class as given, so the tree's own choice of
    // editor applies.
    Tree->OnGetInplaceEditor = [this](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, bool&,
                                      TQUVFMXTreeViewInplaceEditorClass&) { Log.push_back("get"); };
    Tree->OnGetInplaceEditorRect = [this](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, fmx::TControl*,
                                          fmx::TRectF&) { Log.push_back("rect"); };
    Tree->OnCustomizeInplaceEditor = [this](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, fmx::TControl*) {
      Log.push_back("customize");
    };
    Tree->OnAfterOpenInplaceEditor = [this](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, fmx::TControl*,
                                            fmx::TRectF) { Log.push_back("afteropen"); };
    // ACancelled tells an Escape close from a storing one. The answer comes from RefuseClose,
    // which is read at each request, so a test can flip it between two closes.
    Tree->OnCloseInplaceEditor = [this](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, fmx::TControl*,
                                        bool ACancelled, bool& ACanClose) {
      Log.push_back(ACancelled ? "close cancelled" : "close");
      ACanClose = !RefuseClose;
    };
    // Logs the text about to be stored, e.g. "s1xy" after typing, or nothing after Escape.
    Tree->OnBeforeUpdateNode = [this, name](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N, int C, std::string& AText,
                                            bool&) { Log.push_back("beforeupdate " + name(N) + ":" + std::to_string(C) + "=" + AText); };
    Tree->OnAfterUpdateNode = [this, name](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N, int C) {
      Log.push_back("afterupdate " + name(N) + ":" + std::to_string(C));
    };
  }
  // Read only inside the close handler; false lets every close through.
  bool RefuseClose = false;
  // Tests call this after their setup so that only the events of the step under test remain.
  std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }
  // Null both when no editor is open and when the open editor is not an edit (a combo box or a
  // memo).
  fmx::TEdit* Edit() const { return dynamic_cast<fmx::TEdit*>(Tree->GetInplaceEditor()); }
};

using Log = std::vector<std::string>;

// ---- Selectability and the operations without events

TEST(TreeViewSelection, DisabledExtendedAndCollapsedNodesAreNotSelectable) {
  // Four roots; a child goes under r0, which stays collapsed, r1 is disabled and r2 is extended.
  TInputTree f(4);
  f.Tree->BeginUpdate();
  TQUVFMXTreeViewNode* child = f.Add(f.Tree->Nodes()->GetItem(0), {"child"});
  f.Tree->Nodes()->GetItem(1)->SetEnabled(false);
  f.Tree->Nodes()->GetItem(2)->SetExtended(true);
  f.Tree->EndUpdate();
  // Selectable is the answer with ExtendedSelectable off, WithExtendedSelectable the answer with
  // it on.
  struct TCase {
    TQUVFMXTreeViewNode* Node;
    bool Selectable, WithExtendedSelectable;
  };
  // Null counts as selectable either way; a disabled node and a child of a collapsed parent never
  // do; an extended node only when ExtendedSelectable is on.
  for (const TCase& c : std::vector<TCase>{{nullptr, true, true},
                                           {f.Tree->Nodes()->GetItem(0), true, true},
                                           {f.Tree->Nodes()->GetItem(1), false, false},
                                           {f.Tree->Nodes()->GetItem(2), false, true},
                                           {child, false, false},
                                           {f.Tree->Nodes()->GetItem(3), true, true}}) {
    // Both settings are checked for each case, then the option is reset to off for the SelectNode
    // checks below.
    f.Tree->Interaction()->SetExtendedSelectable(false);
    EXPECT_EQ(f.Tree->IsNodeSelectable(c.Node), c.Selectable) << (c.Node ? c.Node->GetText(0) : "none");
    f.Tree->Interaction()->SetExtendedSelectable(true);
    EXPECT_EQ(f.Tree->IsNodeSelectable(c.Node), c.WithExtendedSelectable) << (c.Node ? c.Node->GetText(0) : "none");
  }
  f.Tree->Interaction()->SetExtendedSelectable(false);
  // SelectNode on a node that is not selectable leaves the selection empty instead of adding it.
  f.Tree->SelectNode(child);
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
  f.Tree->SelectNode(f.Tree->Nodes()->GetItem(1));
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
}

TEST(TreeViewSelection, TheOperationsFireNoEvents) {
  TLoggedTree f(5);
  TQUVFMXTreeViewNodes& n = *f.Tree->Nodes();
  // SelectNode replaces the selection and moves the focus to the node.
  f.Tree->SelectNode(n.GetItem(2));
  EXPECT_EQ(f.Selection(), "r2");
  EXPECT_EQ(f.Focused(), "r2");
  // The selection keeps the order the nodes were given in, r4 before r1. The focus stays on r2:
  // SelectNodes does not move it.
  f.Tree->SelectNodes({n.GetItem(4), n.GetItem(1), n.GetItem(4)});  // each node once
  EXPECT_EQ(f.Selection(), "r4,r1");
  EXPECT_EQ(f.Focused(), "r2");
  f.Tree->SelectAllNodes();
  EXPECT_EQ(f.Selection(), "r0,r1,r2,r3,r4");
  f.Tree->UnSelectNodes({n.GetItem(0), n.GetItem(3)});
  f.Tree->UnSelectNode(n.GetItem(4));
  EXPECT_EQ(f.Selection(), "r1,r2");
  EXPECT_TRUE(f.Tree->IsNodeSelected(n.GetItem(1)));
  EXPECT_FALSE(f.Tree->IsNodeSelected(n.GetItem(0)));
  EXPECT_FALSE(f.Tree->IsNodeSelected(nullptr));
  // Selection r1,r2: index 1 is r2, index 2 is past the end and -1 is before it, both giving null.
  EXPECT_EQ(f.Tree->SelectedNodes(1), n.GetItem(2));
  EXPECT_EQ(f.Tree->SelectedNodes(2), nullptr);
  EXPECT_EQ(f.Tree->SelectedVirtualNodes(-1), nullptr);
  // Null clears the selection instead of being added.
  f.Tree->SelectNode(nullptr);
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
  f.Tree->SelectAllNodes();
  f.Tree->UnSelectAllNodes();
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
  // None of the calls above fired a single logged event.
  EXPECT_EQ(f.TakeLog(), Log{});
  f.Tree->SetFocusedNode(nullptr);  // does nothing
  EXPECT_EQ(f.Focused(), "r2");
}

TEST(TreeViewSelection, HandleSelectNodeFiresItsEventsAndTheClickOnlyWhenANodeIsAdded) {
  TLoggedTree f(4);
  TQUVFMXTreeViewVirtualNode *a = f.Root(0), *b = f.Root(1), *c = f.Root(2);
  // Third and fourth arguments false: r0 is selected with its events and a click. With the third
  // true, r1 joins r0 instead of replacing it.
  f.Tree->HandleSelectNode(a, true, false, false);
  f.Tree->HandleSelectNode(b, true, true, false);
  EXPECT_EQ(f.TakeLog(), (Log{"bs r0", "as r0", "click r0", "bs r1", "as r1", "click r1"}));
  // The fourth argument true unselects the others, r1 first then r0, before r2 is selected.
  f.Tree->HandleSelectNode(c, true, false, true);  // the others go, last first; no click
  EXPECT_EQ(f.TakeLog(), (Log{"bu r1", "au r1", "bu r0", "au r0", "bs r2", "as r2"}));
  f.Tree->HandleSelectNode(c, true, true, false);  // selected already: toggled off
  EXPECT_EQ(f.TakeLog(), (Log{"bu r2", "au r2"}));
  // Replacing the logging handler with a veto means not even "bs" is logged, and the refused
  // select fires no after event.
  f.Tree->OnBeforeSelectNode = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, bool& AAllow) { AAllow = false; };
  f.Tree->HandleSelectNode(a, true, false, false);
  EXPECT_EQ(f.Selection(), "");
  EXPECT_EQ(f.TakeLog(), Log{});
  f.Tree->OnBeforeSelectNode = nullptr;
  // The second argument false selects r0 with no event at all.
  f.Tree->HandleSelectNode(a, false, false, false);  // without events
  EXPECT_EQ(f.Selection(), "r0");
  EXPECT_EQ(f.TakeLog(), Log{});
}

TEST(TreeViewSelection, RemovingSelectedNodesAndNodesThatOthersReferTo) {
  TLoggedTree f(6);
  f.Tree->Interaction()->SetMultiSelect(true);
  f.Tree->SelectNodes({f.Tree->Nodes()->GetItem(1), f.Tree->Nodes()->GetItem(3)});
  // Two of the six roots go, leaving four, and the selection empties with them.
  f.Tree->RemoveSelectedNodes();
  EXPECT_EQ(f.Tree->Nodes()->Count(), 4);
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
  // The focused and the edited node go: the editor closes without storing.
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->SelectNode(f.Tree->Nodes()->GetItem(2));
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(2), 1);
  ASSERT_TRUE(f.Tree->IsEditing());
  // Drops the events of the select and of the editor's opening.
  f.TakeLog();
  // The edited, focused node is deleted directly: the editor closes and the focus clears without a
  // close or update event.
  delete f.Tree->Nodes()->GetItem(2);
  EXPECT_FALSE(f.Tree->IsEditing());
  EXPECT_EQ(f.Tree->FocusedVirtualNode(), nullptr);
  EXPECT_EQ(f.TakeLog(), Log{});
}

TEST(TreeViewSelection, InVirtualModeRemoveSelectedNodesRemovesTheVirtualNodes) {
  TInputTree f;
  // Level below zero is the hidden root: five roots, none with children.
  f.Tree->OnGetNumberOfNodes = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
    ANumber = ANode->Level() < 0 ? 5 : 0;
  };
  // Builds the virtual nodes from the events above.
  f.Tree->ClearNodeList();
  ASSERT_EQ(f.Tree->VisibleNodeCount(), 5);
  f.Tree->SelectVirtualNodes({f.Shown(1), f.Shown(3)});
  f.Tree->RemoveSelectedNodes();
  // Five shown rows less the two selected gives three.
  EXPECT_EQ(f.Tree->VisibleNodeCount(), 3);
  EXPECT_EQ(f.Tree->SelectedVirtualNodeCount(), 0);
}

// Each row as "text level parent index children total", then the shown rows' texts.
std::vector<std::string> Rows(TQUVFMXCustomTreeView& ATree) {
  // Format: "text level parent index children total". parent is the row of the parent node, -1 for
  // a root; index is the place among siblings.
  std::vector<std::string> rows;
  for (int r = 0; r < ATree.NodeStructureCount(); ++r) {
    TQUVFMXTreeViewVirtualNode* n = ATree.GetNodeFromNodeStructure(r);
    std::string text;
    // Drawing mode text comes from the node, or from OnGetNodeText for virtual nodes, so this
    // works in both modes.
    ATree.DoGetNodeText(n, 0, tntmDrawing, text);
    rows.push_back(text + " " + std::to_string(n->Level()) + " " + std::to_string(n->ParentNode()) + " " +
                   std::to_string(n->Index()) + " " + std::to_string(n->Children()) + " " +
                   std::to_string(n->TotalChildren()) + (n->Row() == r ? "" : " misnumbered"));
  }
  // After the marker come the texts of the visible rows in order, which shows what collapsed
  // parents hide.
  rows.push_back("shown:");
  for (int i = 0; i < ATree.VisibleNodeCount(); ++i) {
    std::string text;
    ATree.DoGetNodeText(ATree.GetVisibleNode(i), 0, tntmDrawing, text);
    rows.push_back(text);
  }
  return rows;
}

TEST(TreeViewSelection, RemovingSelectedNodesOfMixedLevelsInOnePassLeavesWhatARebuildMakes) {
  // r0 (a, b (b1, b2 (x)), c), r1 collapsed (d), r2 (e, f), r3.
  TInputTree f;
  f.Tree->Interaction()->SetMultiSelect(true);
  f.Tree->BeginUpdate();
  TQUVFMXTreeViewNode* r0 = f.Add(nullptr, {"r0"});
  TQUVFMXTreeViewNode* a = f.Add(r0, {"a"});
  TQUVFMXTreeViewNode* b = f.Add(r0, {"b"});
  f.Add(b, {"b1"});
  TQUVFMXTreeViewNode* b2 = f.Add(b, {"b2"});
  TQUVFMXTreeViewNode* x = f.Add(b2, {"x"});
  TQUVFMXTreeViewNode* c = f.Add(r0, {"c"});
  TQUVFMXTreeViewNode* r1 = f.Add(nullptr, {"r1"});
  f.Add(r1, {"d"});
  TQUVFMXTreeViewNode* r2 = f.Add(nullptr, {"r2"});
  TQUVFMXTreeViewNode* e = f.Add(r2, {"e"});
  f.Add(r2, {"f"});
  f.Add(nullptr, {"r3"});
  for (TQUVFMXTreeViewNode* n : {r0, b, b2, r2}) n->SetExpanded(true);
  f.Tree->EndUpdate();
  // Selected: a parent with a selected descendant (b, x), a leaf before them (a), a leaf of
  // another parent (e) and a collapsed root (r1, with its hidden child); c stays focused.
  f.Tree->SelectNodes({e, x, a, b, r1});
  ASSERT_EQ(f.Tree->SelectedNodeCount(), 5);
  f.Tree->SetFocusedVirtualNode(c->VirtualNode());
  f.Tree->RemoveSelectedNodes();

  // r0 keeps only c, so it has 1 child and 1 in total. r2 moves to row 2 and keeps f, whose parent
  // column reads 2. r3 becomes root index 2.
  const std::vector<std::string> expected{"r0 0 -1 0 1 1", "c 1 0 0 0 0", "r2 0 -1 1 1 1", "f 1 2 0 0 0",
                                          "r3 0 -1 2 0 0", "shown:", "r0", "c", "r2", "f", "r3"};
  EXPECT_EQ(Rows(*f.Tree), expected);
  EXPECT_EQ(f.Tree->SelectedNodeCount(), 0);
  EXPECT_EQ(f.Tree->FocusedNode(), c);
  EXPECT_EQ(f.Tree->Nodes()->Count(), 3);
  EXPECT_EQ(r0->NodeCount(), 1);
  EXPECT_EQ(r2->NodeCount(), 1);
  EXPECT_EQ(c->VirtualNode()->Node(), c);
  // The height sums and the row count follow.
  EXPECT_EQ(f.Tree->RowCount(), 5);
  const double heights = f.Tree->GetTotalRowHeight();
  // A full rebuild from the nodes must give the same rows and the same height sum, so the one-pass
  // removal left nothing stale.
  f.Tree->ClearNodeList();
  EXPECT_EQ(Rows(*f.Tree), expected);
  EXPECT_EQ(f.Tree->GetTotalRowHeight(), heights);

  // A focused node that goes with its parent lets go of the focus.
  f.Tree->SelectNode(r2);
  f.Tree->SetFocusedVirtualNode(r2->GetFirstChild()->VirtualNode());
  f.Tree->RemoveSelectedNodes();
  EXPECT_EQ(f.Tree->FocusedVirtualNode(), nullptr);
  EXPECT_EQ(Rows(*f.Tree), (std::vector<std::string>{"r0 0 -1 0 1 1", "c 1 0 0 0 0", "r3 0 -1 1 0 0", "shown:",
                                                     "r0", "c", "r3"}));
}

TEST(TreeViewSelection, InVirtualModeTheSelectedRowsGoInOnePass) {
  // Four roots of two children each, all expanded; the rows' texts name their first place.
  TInputTree f;
  f.Tree->Interaction()->SetMultiSelect(true);
  std::map<TQUVFMXTreeViewVirtualNode*, std::string> names;
  f.Tree->OnGetNumberOfNodes = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
    // Four roots of two children each: 4 + 8 = 12 rows.
    ANumber = ANode->Level() < 0 ? 4 : ANode->Level() == 0 ? 2 : 0;
  };
  f.Tree->OnIsNodeExpanded = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, bool& AExpanded) { AExpanded = true; };
  f.Tree->OnGetNodeText = [&names](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int, TQUVFMXTreeViewNodeTextMode,
                                   std::string& AText) {
    // try_emplace keeps the first name given, so a node keeps its original row number as its text
    // after the rows below it shift.
    auto [it, added] = names.try_emplace(ANode, std::to_string(ANode->Row()));
    AText = it->second;
  };
  f.Tree->ClearNodeList();
  ASSERT_EQ(f.Tree->VisibleNodeCount(), 12);
  // Asking every row for its text here fixes each name before rows move.
  Rows(*f.Tree);  // names every row
  // Rows: 0 (1, 2), 3 (4, 5), 6 (7, 8), 9 (10, 11). Selected: root 3, its child 5, the child 7.
  f.Tree->SelectVirtualNodes({f.Shown(5), f.Shown(3), f.Shown(7)});
  f.Tree->SetFocusedVirtualNode(f.Shown(4));
  f.Tree->RemoveSelectedNodes();
  // Root 6 is now at row 3, so its remaining child 8 shows parent 3.
  EXPECT_EQ(Rows(*f.Tree), (std::vector<std::string>{"0 0 -1 0 2 2", "1 1 0 0 0 0", "2 1 0 1 0 0", "6 0 -1 1 1 1",
                                                     "8 1 3 0 0 0", "9 0 -1 2 2 2", "10 1 5 0 0 0", "11 1 5 1 0 0",
                                                     "shown:", "0", "1", "2", "6", "8", "9", "10", "11"}));
  EXPECT_EQ(f.Tree->FocusedVirtualNode(), nullptr);
  EXPECT_EQ(f.Tree->SelectedVirtualNodeCount(), 0);
  EXPECT_EQ(f.Tree->RowCount(), 8);
}

// ---- Editable columns and the editor

TEST(TreeViewEditing, EditableColumns) {
  TInputTree f;
  f.Tree->BeginUpdate();
  // Column 1 becomes editable by its editor type, column 3 by a custom editor; every other column
  // has neither.
  for (int i = 0; i < 3; ++i) f.Tree->Columns()->Add();  // six in all
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->Columns()->GetItem(3)->SetCustomEditor(true);
  f.Tree->EndUpdate();
  EXPECT_EQ(f.Tree->GetFirstEditableColumn(), 1);
  EXPECT_EQ(f.Tree->GetLastEditableColumn(), 3);
  struct TCase {
    int Index, Next, Previous;
  };
  // Out of range indexes (-1, 6) give -1 both ways. Next of 1 skips 2 and gives 3; previous of 4
  // and 5 is 3; nothing before column 1.
  for (const TCase& c : std::vector<TCase>{{-1, -1, -1}, {0, 1, -1}, {1, 3, -1}, {2, 3, 1}, {3, -1, 1},
                                           {4, -1, 3}, {5, -1, 3}, {6, -1, -1}})
    EXPECT_EQ(std::make_pair(f.Tree->GetNextEditableColumn(c.Index), f.Tree->GetPreviousEditableColumn(c.Index)),
              std::make_pair(c.Next, c.Previous))
        << c.Index;
}

TEST(TreeViewEditing, TheEditorsEventsInOrderAndTypedTextStoredByEnter) {
  TLoggedTree f(3);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->SelectNode(f.Tree->Nodes()->GetItem(1));
  f.TakeLog();
  // Enter on the selected, focused r1 opens the editor on the first editable column, 1.
  f.Key(vk::Return);
  ASSERT_TRUE(f.Edit());
  EXPECT_EQ(f.Edit()->Text(), "s1");
  // The caret sits after the last character of "s1", at 2.
  EXPECT_EQ(f.Edit()->CaretPosition(), 2);
  EXPECT_TRUE(f.Edit()->IsFocused());
  EXPECT_EQ(f.TakeLog(), (Log{"beforeopen r1:1", "get", "rect", "customize", "afteropen"}));
  f.Type("xy");
  f.Key(vk::Return);
  EXPECT_FALSE(f.Tree->IsEditing());
  EXPECT_TRUE(f.Tree->IsFocused());
  EXPECT_EQ(f.Tree->Nodes()->GetItem(1)->GetText(1), "s1xy");
  // After the close comes the update pair with the new text, then the node's change notice; Enter
  // also hands the focus back to the tree.
  EXPECT_EQ(f.TakeLog(), (Log{"close", "beforeupdate r1:1=s1xy", "afterupdate r1:1", "changed r1"}));
}

TEST(TreeViewEditing, EscapeCancelsWithAnEmptyValueOffered) {
  TLoggedTree f(3);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);
  f.Type("zz");
  f.TakeLog();
  // Escape asks to close as cancelled and offers an empty text to beforeupdate. There is no
  // afterupdate, and the cell keeps "s0".
  f.Key(vk::Escape);
  EXPECT_FALSE(f.Tree->IsEditing());
  EXPECT_EQ(f.Tree->Nodes()->GetItem(0)->GetText(1), "s0");
  EXPECT_EQ(f.TakeLog(), (Log{"close cancelled", "beforeupdate r0:1="}));
}

TEST(TreeViewEditing, TheRectangleIsTheClippedCellFlooredAndRoundedCentredAtTheEditorsHeight) {
  TInputTree f(3);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  // Cell of column 1 on the second shown row.
  const fmx::TRectF cell = f.Shown(1)->TextRects()[1];
  ASSERT_EQ(cell.Top, 50.5f);  // below the header and row 0
  const fmx::TRectF r = f.Tree->GetInplaceEditorRect(f.Shown(1), 1);
  // Left is floored like the top.
  EXPECT_EQ(r.Left, std::floor(cell.Left));
  EXPECT_EQ(r.Top, 50);                      // floored
  // 75.5 rounds under the default mode, halves to even, giving 76; a plain half-up rounding would
  // also give 76, while a floor would give 75.
  EXPECT_EQ(r.Bottom, std::nearbyint(75.5f));  // halves to even: 76
  EXPECT_EQ(r.Bottom, 76);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  fmx::TControl* e = f.Tree->GetInplaceEditor();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Height(), 22);
  // The rectangle is 76 - 50 = 26 high; the 22-high edit is centred in it at 50 + (26 - 22) / 2 =
  // 52.
  EXPECT_EQ(e->Position().Y, 50 + (26 - 22) / 2.0f);
  EXPECT_EQ(e->Width(), r.Width());
  // No node, a negative column or one beyond the node's cells: empty.
  EXPECT_EQ(f.Tree->GetInplaceEditorRect(nullptr, 1).Width(), 0);
  EXPECT_EQ(f.Tree->GetInplaceEditorRect(f.Shown(1), -1).Width(), 0);
  EXPECT_EQ(f.Tree->GetInplaceEditorRect(f.Shown(1), 7).Width(), 0);
}

TEST(TreeViewEditing, AComboBoxShowsTheColumnsItemsAndStoresTheChosenOne) {
  TInputTree f(3);
  TQUVFMXTreeViewColumn* column = f.Tree->Columns()->GetItem(1);
  column->SetEditorType(tcetComboBox);
  column->SetEditorItems({"a", "s1", "c"});
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  auto* combo = dynamic_cast<fmx::TComboBox*>(f.Tree->GetInplaceEditor());
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->Count(), 3);
  // "s1" is item 1, so the combo opens with that item chosen.
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetItemIndex(2);
  // StopEditing stores the text of the chosen item, "c", instead of the old value.
  f.Tree->StopEditing();
  EXPECT_EQ(f.Tree->Nodes()->GetItem(1)->GetText(1), "c");
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);  // "s0" is not an item
  combo = dynamic_cast<fmx::TComboBox*>(f.Tree->GetInplaceEditor());
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(TreeViewEditing, EditorKinds) {
  TInputTree f(2);
  TQUVFMXTreeViewColumn* column = f.Tree->Columns()->GetItem(1);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);  // tcetNone: nothing
  EXPECT_FALSE(f.Tree->IsEditing());
  column->SetCustomEditor(true);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);  // custom without a class: an edit
  EXPECT_TRUE(dynamic_cast<fmx::TEdit*>(f.Tree->GetInplaceEditor()));
  // The class is a factory taking the owner; a memo takes the cell's text like an edit does.
  f.Tree->OnGetInplaceEditor = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, bool&,
                                  TQUVFMXTreeViewInplaceEditorClass& AClass) {
    AClass = [](rtl::TComponent* AOwner) { return new fmx::TMemo(AOwner); };
  };
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);  // the open one goes unstored
  auto* memo = dynamic_cast<fmx::TMemo*>(f.Tree->GetInplaceEditor());
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->Text(), "s1");
  EXPECT_EQ(f.Tree->Nodes()->GetItem(0)->GetText(1), "s0");
  f.Key(vk::Return);  // a memo keeps Enter
  EXPECT_TRUE(f.Tree->IsEditing());
  // F2 closes the memo even though Enter did not.
  f.Key(vkF2);
  EXPECT_FALSE(f.Tree->IsEditing());
}

TEST(TreeViewEditing, TabMovesAcrossCellsAndNodes) {
  TInputTree f(3);
  // Columns 0 and 2 are editable and column 1 is not, so Tab has to skip it.
  f.Tree->Columns()->GetItem(0)->SetEditorType(tcetEdit);
  f.Tree->Columns()->GetItem(2)->SetEditorType(tcetEdit);
  f.Tree->SelectNode(f.Tree->Nodes()->GetItem(0));
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 0);
  struct TStep {
    fmx::TShiftState Shift;
    std::string Node;
    int Column;
  };
  // Tab goes from column 2 of r0 to column 0 of r1, and Shift+Tab goes back the same way. Each
  // step moves the selection and the focus to the edited node and gives the new editor the key
  // focus.
  for (const TStep& s : std::vector<TStep>{{{}, "r0", 2},
                                           {{}, "r1", 0},
                                           {{}, "r1", 2},
                                           {{fmx::ssShift}, "r1", 0},
                                           {{fmx::ssShift}, "r0", 2}}) {
    f.Key(vk::Tab, s.Shift);
    ASSERT_TRUE(f.Tree->IsEditing());
    EXPECT_EQ(f.Tree->UpdateNode()->Node()->GetText(0), s.Node);
    EXPECT_EQ(f.Tree->UpdateNodeColumn(), s.Column);
    EXPECT_EQ(f.Selection(), s.Node);
    EXPECT_EQ(f.Focused(), s.Node);
    EXPECT_TRUE(f.Tree->GetInplaceEditor()->IsFocused());
  }
}

TEST(TreeViewEditing, ATransparentEditorLosesItsBackgroundAndTakesTheCellsFontAndColour) {
  TInputTree f(2);
  TQUVFMXTreeViewColumn* column = f.Tree->Columns()->GetItem(1);
  column->SetEditorType(tcetEdit);
  // Without the default appearance, the column's font and colours are used for its editor.
  column->SetUseDefaultAppearance(false);
  column->Font().SetSize(20);
  column->SetFontColor(0xFF112233);
  column->SetSelectedFontColor(0xFF445566);
  // The style lookup must be applied before searching, or the background resource is not there
  // yet.
  auto background = [&] {
    auto* edit = dynamic_cast<fmx::TEdit*>(f.Tree->GetInplaceEditor());
    edit->ApplyStyleLookup();
    return dynamic_cast<fmx::TStyleObject*>(edit->FindStyleResource("background"));
  };
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);
  ASSERT_TRUE(background());
  // Transparent by default: the background has no source, the focus effect is off, and no styled
  // setting overrides the column's font size 20 and its plain colour, as r0 is not selected.
  EXPECT_FALSE(background()->HasSource());
  auto* edit = dynamic_cast<fmx::TEdit*>(f.Tree->GetInplaceEditor());
  EXPECT_TRUE(edit->DisableFocusEffect());
  EXPECT_TRUE(edit->StyledSettings().Empty());
  EXPECT_EQ(edit->Font().Size(), 20);
  EXPECT_EQ(edit->FontColor(), 0xFF112233u);
  f.Tree->CancelEditing();
  // r1 is selected now, so the editor should take the selected font colour.
  f.Tree->SelectNode(f.Tree->Nodes()->GetItem(1));
  // An opaque editor keeps its styled background.
  f.Tree->OnGetInplaceEditor = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, bool& ATransparent,
                                  TQUVFMXTreeViewInplaceEditorClass&) { ATransparent = false; };
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  ASSERT_TRUE(background());
  EXPECT_TRUE(background()->HasSource());
  EXPECT_EQ(dynamic_cast<fmx::TEdit*>(f.Tree->GetInplaceEditor())->FontColor(), 0xFF445566u);
}

TEST(TreeViewEditing, TheEditorHidesWhileItsRowIsScrolledOut) {
  TInputTree f(100);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  fmx::TControl* e = f.Tree->GetInplaceEditor();
  const float y = e->Position().Y;
  // Scrolling far down takes the editor off the tree while editing goes on.
  f.Tree->SetVScrollValue(1000);
  EXPECT_TRUE(f.Tree->IsEditing());
  EXPECT_EQ(e->Parent(), nullptr);
  // Scrolling back gives it back to the tree at the same spot.
  f.Tree->SetVScrollValue(0);
  EXPECT_EQ(e->Parent(), f.Tree);
  EXPECT_EQ(e->Position().Y, y);
  // Collapsing a node above moves it with its row.
  f.Tree->SetVScrollValue(0);
  f.Tree->CancelEditing();
  f.Tree->BeginUpdate();
  // Forty children under r0, expanded, push r1 far below the view.
  for (int i = 0; i < 40; ++i) f.Add(f.Tree->Nodes()->GetItem(0), {"child"});
  f.Tree->Nodes()->GetItem(0)->SetExpanded(true);
  f.Tree->EndUpdate();
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  EXPECT_EQ(f.Tree->GetInplaceEditor()->Parent(), nullptr);  // its row is far below
  // Collapsing r0 brings r1 back to row 1, and the editor moves with it.
  f.Tree->Nodes()->GetItem(0)->SetExpanded(false);
  EXPECT_EQ(f.Tree->GetInplaceEditor()->Parent(), f.Tree);
  EXPECT_EQ(f.Tree->GetInplaceEditor()->Position().Y, y);
}

TEST(TreeViewEditing, ARefusedCloseKeepsTheEditorAndItsFocus) {
  TLoggedTree f(4);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  // A single click on a cell opens its editor, and a click on another cell asks the open one to
  // close.
  f.Tree->Interaction()->SetMouseEditMode(tmemSingleClick);
  f.Click(f.Cell(f.Shown(0), 1));
  fmx::TControl* e = f.Tree->GetInplaceEditor();
  ASSERT_TRUE(e);
  f.RefuseClose = true;
  // The refused close keeps the editor on row 0 instead of moving it to row 2, and keeps its
  // focus.
  f.Click(f.Cell(f.Shown(2), 1));
  EXPECT_EQ(f.Tree->GetInplaceEditor(), e);
  EXPECT_EQ(f.Tree->UpdateNode(), f.Shown(0));
  EXPECT_TRUE(e->IsFocused());
  // Tab also needs a close first, so it is refused the same way.
  f.Key(vk::Tab);
  EXPECT_EQ(f.Tree->GetInplaceEditor(), e);
  EXPECT_TRUE(e->IsFocused());
  f.RefuseClose = false;
  f.Key(vk::Return);
  EXPECT_FALSE(f.Tree->IsEditing());
}

TEST(TreeViewEditing, AnEditorClosedFromItsOwnKeyEventIsReleasedAfterIt) {
  TInputTree f(2);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(0), 1);
  // The editor's own key handler stops editing while its key event is still running.
  f.Tree->GetInplaceEditor()->OnKeyDown = [&](fmx::TFmxObject*, uint16_t&, char32_t&, fmx::TShiftState) {
    f.Tree->StopEditing();
  };
  f.Type("q");  // the edit goes on typing after its event: it must still be there
  EXPECT_FALSE(f.Tree->IsEditing());
  // The test expects the stored text to be the unchanged "s0": the stop happened at key down,
  // before the q reached the edit.
  EXPECT_EQ(f.Tree->Nodes()->GetItem(0)->GetText(1), "s0");
}

}  // namespace
}  // namespace treeview::test
