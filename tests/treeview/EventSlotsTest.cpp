// The input, selection and editing events go through their dispatch operations: a subclass
// that overrides them sees every firing in order, can keep the event from firing, and its
// answers count as the event's would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fmx/Edit.h"
#include "tests/treeview/InputTestSupport.h"

namespace treeview::test {
namespace {

namespace vk = fmx::vk;
using Names = std::vector<std::string>;
using TNode = TQUVFMXTreeViewVirtualNode;

// Writes down each dispatch operation; unless Swallow, the inherited one fires the event.
// With Refuse every question is answered no.
class TSlotTree : public TLayoutTreeView {
  QUV_CLASS(TSlotTree, TLayoutTreeView)
 public:
  using TLayoutTreeView::TLayoutTreeView;
  // Names of the dispatch operations in call order. Each name is written before the Swallow check,
  // so a swallowed operation is still listed. Each scenario compares this list with its Fired
  // list.
  Names Slots;
  // One entry is added per expand or collapse question, taken before Seen runs, so swallowed calls
  // are sampled too. ClearLogs does not empty this list, so entries from a scenario's Prepare are
  // checked as well.
  std::vector<bool> BlockedDuringBefore;  // the node update block around the expand questions
  // Swallow skips the inherited call, so the event property never runs. Refuse sets each bool&
  // answer to false before that call, so the base class sees a no even when it still fires the
  // event.
  bool Swallow = false, Refuse = false;

  // Every override follows one pattern: record the name, then call the inherited operation only
  // when Seen returns true. The arguments pass through unchanged.
  void DoNodeClick(TNode* N) override {
    if (Seen("NodeClick")) TLayoutTreeView::DoNodeClick(N);
  }
  void DoNodeDblClick(TNode* N) override {
    if (Seen("NodeDblClick")) TLayoutTreeView::DoNodeDblClick(N);
  }
  // The bool& is the answer to the question. The two-argument Seen lets Refuse overwrite it, and
  // the inherited call receives the overwritten value.
  void DoBeforeSelectNode(TNode* N, bool& A) override {
    if (Seen("BeforeSelectNode", A)) TLayoutTreeView::DoBeforeSelectNode(N, A);
  }
  void DoBeforeUnSelectNode(TNode* N, bool& A) override {
    if (Seen("BeforeUnSelectNode", A)) TLayoutTreeView::DoBeforeUnSelectNode(N, A);
  }
  void DoBeforeUpdateNode(TNode* N, int C, std::string& T, bool& A) override {
    if (Seen("BeforeUpdateNode", A)) TLayoutTreeView::DoBeforeUpdateNode(N, C, T, A);
  }
  void DoNodeChanged(TNode* N) override {
    if (Seen("NodeChanged")) TLayoutTreeView::DoNodeChanged(N);
  }
  void DoAfterUpdateNode(TNode* N, int C) override {
    if (Seen("AfterUpdateNode")) TLayoutTreeView::DoAfterUpdateNode(N, C);
  }
  void DoBeforeExpandNode(TNode* N, bool& A) override {
    // Sampled before Seen, so the block flag is recorded for swallowed calls too. The first test
    // expects every sample to be true.
    BlockedDuringBefore.push_back(FBlockUpdateNode);
    if (Seen("BeforeExpandNode", A)) TLayoutTreeView::DoBeforeExpandNode(N, A);
  }
  void DoAfterExpandNode(TNode* N) override {
    if (Seen("AfterExpandNode")) TLayoutTreeView::DoAfterExpandNode(N);
  }
  void DoBeforeCollapseNode(TNode* N, bool& A) override {
    BlockedDuringBefore.push_back(FBlockUpdateNode);
    if (Seen("BeforeCollapseNode", A)) TLayoutTreeView::DoBeforeCollapseNode(N, A);
  }
  void DoAfterCollapseNode(TNode* N) override {
    if (Seen("AfterCollapseNode")) TLayoutTreeView::DoAfterCollapseNode(N);
  }
  void DoBeforeCheckNode(TNode* N, int C, bool& A) override {
    if (Seen("BeforeCheckNode", A)) TLayoutTreeView::DoBeforeCheckNode(N, C, A);
  }
  void DoAfterCheckNode(TNode* N, int C) override {
    if (Seen("AfterCheckNode")) TLayoutTreeView::DoAfterCheckNode(N, C);
  }
  void DoBeforeUnCheckNode(TNode* N, int C, bool& A) override {
    if (Seen("BeforeUnCheckNode", A)) TLayoutTreeView::DoBeforeUnCheckNode(N, C, A);
  }
  void DoAfterUnCheckNode(TNode* N, int C) override {
    if (Seen("AfterUnCheckNode")) TLayoutTreeView::DoAfterUnCheckNode(N, C);
  }
  void DoNodeAnchorClick(TNode* N, int C, const std::string& A) override {
    if (Seen("NodeAnchorClick")) TLayoutTreeView::DoNodeAnchorClick(N, C, A);
  }
  void DoBeforeOpenInplaceEditor(TNode* N, int C, bool& A) override {
    if (Seen("BeforeOpenInplaceEditor", A)) TLayoutTreeView::DoBeforeOpenInplaceEditor(N, C, A);
  }
  void DoAfterOpenInplaceEditor(TNode* N, int C, fmx::TControl* E, fmx::TRectF R) override {
    if (Seen("AfterOpenInplaceEditor")) TLayoutTreeView::DoAfterOpenInplaceEditor(N, C, E, R);
  }
  // A no here keeps the editor open and the cell text unchanged, as the end of the second test
  // checks.
  void DoCloseInplaceEditor(TNode* N, int C, fmx::TControl* E, bool ACancelled, bool& A) override {
    if (Seen("CloseInplaceEditor", A)) TLayoutTreeView::DoCloseInplaceEditor(N, C, E, ACancelled, A);
  }
  // Uses the one-argument Seen, so Refuse never touches this operation's bool&; only the question
  // answers are overwritten.
  void DoGetInplaceEditor(TNode* N, int C, bool& T, TQUVFMXTreeViewInplaceEditorClass& K) override {
    if (Seen("GetInplaceEditor")) TLayoutTreeView::DoGetInplaceEditor(N, C, T, K);
  }
  void DoAfterSelectNode(TNode* N) override {
    if (Seen("AfterSelectNode")) TLayoutTreeView::DoAfterSelectNode(N);
  }
  void DoAfterUnSelectNode(TNode* N) override {
    if (Seen("AfterUnSelectNode")) TLayoutTreeView::DoAfterUnSelectNode(N);
  }

 private:
  // Records first and decides second. Returning !Swallow lets a subclass keep the event from
  // firing while the log still shows the call.
  bool Seen(const char* AName) {
    Slots.push_back(AName);
    return !Swallow;
  }
  // With both Refuse and Swallow set, the answer is false and the inherited operation is skipped,
  // so no handler can turn it back to true.
  bool Seen(const char* AName, bool& AAnswer) {
    if (Refuse) AAnswer = false;
    return Seen(AName);
  }
};

// Three roots; r0 has a child, r1 a check box in column 1 and an anchor in column 2, and
// column 1 has an edit. Every event writes its name down.
struct TSlotFixture : TInputTree {
  // The factory makes the form's tree a TSlotTree, which the static_cast in Slotted relies on.
  // Handlers are attached only after the bracketed setup, so building the tree fires no logged
  // handler.
  TSlotFixture() : TInputTree(3, [](fmx::TForm* F) -> TLayoutTreeView* { return new TSlotTree(F); }) {
    Tree->BeginUpdate();
    Add(Tree->Nodes()->GetItem(0), {"c0", "", ""});
    Tree->Nodes()->GetItem(1)->SetCheckType(1, tvntCheckBox);
    Tree->Nodes()->GetItem(1)->SetText(2, "<A href=\"go\">link</A>");
    Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
    Tree->EndUpdate();
    // log returns a generic lambda that accepts any event's arguments, ignores them and appends
    // the name. AName points at a string literal, so capturing the pointer stays valid.
    auto log = [this](const char* AName) { return [this, AName](auto&&...) { Events.push_back(AName); }; };
    Tree->OnNodeClick = log("NodeClick");
    Tree->OnNodeDblClick = log("NodeDblClick");
    Tree->OnBeforeSelectNode = log("BeforeSelectNode");
    Tree->OnBeforeUnSelectNode = log("BeforeUnSelectNode");
    Tree->OnAfterSelectNode = log("AfterSelectNode");
    Tree->OnAfterUnSelectNode = log("AfterUnSelectNode");
    Tree->OnBeforeExpandNode = log("BeforeExpandNode");
    Tree->OnAfterExpandNode = log("AfterExpandNode");
    Tree->OnBeforeCollapseNode = log("BeforeCollapseNode");
    Tree->OnAfterCollapseNode = log("AfterCollapseNode");
    Tree->OnBeforeCheckNode = log("BeforeCheckNode");
    Tree->OnAfterCheckNode = log("AfterCheckNode");
    Tree->OnBeforeUnCheckNode = log("BeforeUnCheckNode");
    Tree->OnAfterUnCheckNode = log("AfterUnCheckNode");
    Tree->OnNodeAnchorClick = log("NodeAnchorClick");
    Tree->OnBeforeOpenInplaceEditor = log("BeforeOpenInplaceEditor");
    Tree->OnGetInplaceEditor = log("GetInplaceEditor");
    Tree->OnAfterOpenInplaceEditor = log("AfterOpenInplaceEditor");
    Tree->OnCloseInplaceEditor = log("CloseInplaceEditor");
    Tree->OnBeforeUpdateNode = log("BeforeUpdateNode");
    Tree->OnAfterUpdateNode = log("AfterUpdateNode");
    Tree->OnNodeChanged = log("NodeChanged");
  }
  // Valid only because every fixture's tree comes from the factory in the constructor.
  TSlotTree& Slotted() const { return *static_cast<TSlotTree*>(Tree); }
  // Called between Prepare and Act, so only Act's operations and events are compared.
  void ClearLogs() {
    Events.clear();
    Slotted().Slots.clear();
  }
  // Centre of column 1's check rect on the shown row ARow. at() throws when there is none.
  fmx::TPointF CheckBox(int ARow) const {
    const fmx::TRectF& r = Shown(ARow)->CheckRects().at(1);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // A point 8 units in from the top-left of column 2's text rect, inside the link text that opens
  // row 1's cell.
  fmx::TPointF Anchor(int ARow) const {
    const fmx::TRectF& r = Shown(ARow)->TextRects().at(2);
    return {r.Left + 8, r.Top + 8};
  }
  Names Events;
};

// Prepare brings a fresh fixture to its starting state, Act is the one action under test, and
// Fired lists the operations that action must call.
struct TScenario {
  const char* Name;
  std::function<void(TSlotFixture&)> Prepare, Act;
  Names Fired;  // the operations, and so the events, in order
};

const TScenario kScenarios[] = {
    {"click", [](TSlotFixture&) {}, [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(0), 1)); },
     {"BeforeSelectNode", "AfterSelectNode", "NodeClick"}},
    {"click on another node", [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(0), 1)); },
     [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(1), 1)); },
     {"BeforeUnSelectNode", "AfterUnSelectNode", "BeforeSelectNode", "AfterSelectNode", "NodeClick"}},
    // The release of the second press is a click on the selected node (column 0 has no editor).
    {"double click", [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(0), 0)); },
     [](TSlotFixture& f) {
       // Press and release happen at one point, so the release counts as a click rather than a
       // drag.
       const fmx::TPointF p = f.Cell(f.Shown(0), 0);
       f.Press(p, {fmx::ssDouble});
       f.Release(p);
     },
     {"NodeDblClick", "BeforeSelectNode", "AfterSelectNode", "NodeClick"}},
    {"Right key", [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(0), 1)); }, [](TSlotFixture& f) { f.Key(vk::Right); },
     {"BeforeExpandNode", "AfterExpandNode"}},
    {"Left key",
     [](TSlotFixture& f) {
       // Selects r0 and expands it, so the Left key in Act has something to collapse.
       f.Click(f.Cell(f.Shown(0), 1));
       f.Key(vk::Right);
     },
     [](TSlotFixture& f) { f.Key(vk::Left); }, {"BeforeCollapseNode", "AfterCollapseNode"}},
    {"check box click", [](TSlotFixture&) {}, [](TSlotFixture& f) { f.Click(f.CheckBox(1)); },
     {"BeforeCheckNode", "AfterCheckNode"}},
    {"second check box click", [](TSlotFixture& f) { f.Click(f.CheckBox(1)); },
     [](TSlotFixture& f) { f.Click(f.CheckBox(1)); }, {"BeforeUnCheckNode", "AfterUnCheckNode"}},
    {"anchor click", [](TSlotFixture&) {}, [](TSlotFixture& f) { f.Click(f.Anchor(1)); }, {"NodeAnchorClick"}},
    {"editor opened", [](TSlotFixture&) {},
     [](TSlotFixture& f) { f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1); },
     {"BeforeOpenInplaceEditor", "GetInplaceEditor", "AfterOpenInplaceEditor"}},
    {"editor closed with Return", [](TSlotFixture& f) { f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1); },
     [](TSlotFixture& f) {
       // The typed text gives Return a new value to commit. The close question comes first, then
       // the node update pair, then the change notice.
       f.Type("x");
       f.Key(vk::Return);
     },
     {"CloseInplaceEditor", "BeforeUpdateNode", "AfterUpdateNode", "NodeChanged"}},
};

// Each scenario runs twice on a fresh fixture: once letting the operations fire and once
// swallowing them.
TEST(TreeViewEventSlots, EveryFiringGoesThroughItsOverridableOperation) {
  for (const bool swallow : {false, true})
    for (const TScenario& s : kScenarios) {
      TSlotFixture f;
      s.Prepare(f);
      f.ClearLogs();
      f.Slotted().Swallow = swallow;
      s.Act(f);
      // Slots must match Fired in both passes. Swallowing only drops the event, and because the
      // answers keep their default, the later steps of the chain still run.
      EXPECT_EQ(f.Slotted().Slots, s.Fired) << s.Name;
      // Each event fired from its operation, and only from there.
      EXPECT_EQ(f.Events, swallow ? Names{} : s.Fired) << s.Name << (swallow ? ", swallowed" : "");
      // Every before-expand and before-collapse question, whether from Prepare or Act, must have
      // run inside the node update block.
      for (const bool blocked : f.Slotted().BlockedDuringBefore) EXPECT_TRUE(blocked) << s.Name;
    }
}

// Each case sets Swallow and Refuse together, so no handler runs and every question is answered
// no. Refused then checks that the action had no effect.
TEST(TreeViewEventSlots, TheSubclassesAnswersCount) {
  struct {
    const char* Name;
    std::function<void(TSlotFixture&)> Act;
    std::function<bool(TSlotFixture&)> Refused;
  } cases[] = {
      {"select", [](TSlotFixture& f) { f.Click(f.Cell(f.Shown(0), 1)); },
       [](TSlotFixture& f) { return f.Tree->SelectedNodeCount() == 0; }},
      {"expand",
       [](TSlotFixture& f) {
         // The focus is set directly because a click would go through the select question, which
         // Refuse answers no.
         f.Tree->SetFocusedNode(f.Tree->Nodes()->GetItem(0));
         f.Key(vk::Right);
       },
       [](TSlotFixture& f) { return !f.Tree->Nodes()->GetItem(0)->Expanded(); }},
      {"check", [](TSlotFixture& f) { f.Click(f.CheckBox(1)); },
       [](TSlotFixture& f) { return !f.Tree->Nodes()->GetItem(1)->GetChecked(1); }},
      {"open the editor", [](TSlotFixture& f) { f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1); },
       [](TSlotFixture& f) { return !f.Tree->IsEditing(); }},
  };
  for (const auto& c : cases) {
    TSlotFixture f;
    f.Slotted().Swallow = f.Slotted().Refuse = true;
    c.Act(f);
    EXPECT_TRUE(c.Refused(f)) << c.Name;
  }
  // A refused close keeps the editor open and the text as it was.
  TSlotFixture f;
  // The editor opens before Refuse is set, so only the close question is refused. Swallow stays
  // off, so the events still fire.
  f.Tree->EditNode(f.Tree->Nodes()->GetItem(1), 1);
  f.Slotted().Refuse = true;
  f.Type("x");
  f.Key(vk::Return);
  EXPECT_TRUE(f.Tree->IsEditing());
  // s1 is the fixture's text for row 1, column 1; the typed x never reaches the node.
  EXPECT_EQ(f.Tree->Nodes()->GetItem(1)->GetText(1), "s1");
}

}  // namespace
}  // namespace treeview::test
