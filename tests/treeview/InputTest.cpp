/*
 * Drives the tree view through simulated pointer, wheel and key input, and checks selection,
 * focus, scrolling, editing, column sizing and the events that follow. Each test builds a
 * TInputTree with a given number of root rows named r0, r1 and so on. It then calls the Press,
 * Move, Release, Click, DoubleClick and Key helpers on points taken from the shown rows' cell,
 * check and text rects. Selection() lists the selected nodes' texts in selection order, and
 * Focused() names the focused node, or - when there is none. Drag and fling cases advance the
 * fixture's clock Now between press and move. RunAnimation then drives the animation timer, after
 * which the tests expect it to be off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/treeview/InputTestSupport.h"

namespace treeview::test {
namespace {

using fmx::ssCtrl;
using fmx::ssShift;
namespace vk = fmx::vk;

// A right-button press and release neither selects a node nor sets the focus, so Focused still
// reports -.
TEST(TreeViewMouse, TheRightButtonIsIgnored) {
  TInputTree f(5);
  const fmx::TPointF p = f.Cell(f.Shown(1), 1);
  f.Press(p, {}, fmx::TMouseButton::mbRight);
  f.Release(p, {}, fmx::TMouseButton::mbRight);
  EXPECT_EQ(f.Selection(), "");
  EXPECT_EQ(f.Focused(), "-");
}

TEST(TreeViewMouse, APressOnTheExpandBoxThenADragTogglesOnReleaseWithoutScrollingOrSelecting) {
  TInputTree f(30);
  // The child gives root 0 an expand box. The press lands at the box's centre, and a release far
  // away still toggles it.
  TQUVFMXTreeViewNode* child = f.Add(f.Tree->Nodes()->GetItem(0), {"child"});
  ASSERT_TRUE(child);
  const fmx::TRectF box = f.Root(0)->ExpandRects()[0];
  f.Press({(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
  f.Move({150, 150});
  f.Release({150, 150});
  EXPECT_TRUE(f.Root(0)->Expanded());
  EXPECT_EQ(f.Tree->GetVScrollValue(), 0);
  EXPECT_EQ(f.Selection(), "");
}

// A StartV below zero is measured from the end of the range: max plus StartV.
struct TDragCase {
  const char* Name;
  float DY;            // pointer movement (negative: upward)
  int64_t Duration;    // press to release, ms
  bool NodeScrolling;
  float StartV;        // scroll value at the press
  float DraggedV;      // scroll value after the drag
  float FinalV;        // after the fling (or without one)
  bool Flings;
};

void PrintTo(const TDragCase& ACase, std::ostream* AStream) { *AStream << ACase.Name; }

class TreeViewDrag : public ::testing::TestWithParam<TDragCase> {};

TEST_P(TreeViewDrag, DragsScrollAndQuickOnesFling) {
  const TDragCase& c = GetParam();
  TInputTree f(100);
  f.Tree->SetScrollMode(c.NodeScrolling ? smNodeScrolling : smPixelScrolling);
  // The largest value the scroll can take: the bar's Max less the viewport.
  const float max = f.Tree->VerticalScrollBar()->Max() - f.Tree->GetVViewPortSize();
  const float start = c.StartV < 0 ? max + c.StartV : c.StartV;
  f.Tree->SetVScrollValue(start);
  f.Press({150, 150});
  // Advancing the clock between press and move sets the drag's duration, and with it the speed
  // that decides whether the release flings.
  f.Now += c.Duration;
  f.Move({150, 150 + c.DY});
  // The content follows the pointer, so a drag of -50 raises the value by 50 in pixel scrolling
  // and by 5 in node scrolling.
  EXPECT_FLOAT_EQ(f.Tree->GetVScrollValue(), start + c.DraggedV);
  f.Release({150, 150 + c.DY});
  EXPECT_EQ(f.Tree->AnimateTimer()->Enabled(), c.Flings);
  f.RunAnimation();
  EXPECT_FALSE(f.Tree->AnimateTimer()->Enabled());
  // A fling settles within its minimum step of the target.
  EXPECT_NEAR(f.Tree->GetVScrollValue(), c.StartV < 0 ? max : start + c.FinalV, 0.01);
}

// Each case runs on a fresh 100-row tree. DownwardFling starts at 500 so it has room to scroll
// back 75. SlowDragNoFling moves the same 50 over 300 ms, gets no fling, and ends where the drag
// left it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeViewDrag,
    ::testing::Values(
        // 3 px never scroll; the press is then a click.
        TDragCase{"ThreePixels", -3, 100, false, 0, 0, 0, false},
        // 50 px up in 100 ms: speed 0.5, Round(50 x 0.5 x 3) = 75 from the press value.
        TDragCase{"QuickFling", -50, 100, false, 0, 50, 75, true},
        TDragCase{"DownwardFling", 50, 100, false, 500, -50, -75, true},
        TDragCase{"SlowDragNoFling", -50, 300, false, 0, 50, 50, false},
        // Clamped to the range: StartV negative means that far below the end.
        TDragCase{"ClampedAtTheEnd", -50, 100, false, -60, 50, 0, true},
        // Node scrolling: a tenth of the drag, Round(7.5) = 8 for the fling.
        TDragCase{"NodeScrolling", -50, 100, true, 0, 5, 8, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A move of 3 in both directions stays under the drag threshold, so the release still selects r2.
TEST(TreeViewMouse, AThreePixelDragStillClicks) {
  TInputTree f(5);
  const fmx::TPointF p = f.Cell(f.Shown(2), 1);
  f.Press(p);
  f.Move({p.X + 3, p.Y - 3});
  f.Release({p.X + 3, p.Y - 3});
  EXPECT_EQ(f.Selection(), "r2");
}

// The Fling helper starts a fling, and one Animate tick moves the view before the press. The press
// then lands on a shown row but selects nothing.
TEST(TreeViewMouse, APressDuringAFlingStopsItWithoutSelecting) {
  TInputTree f(100);
  f.Fling();
  ASSERT_TRUE(f.Tree->AnimateTimer()->Enabled());
  f.Tree->Animate();
  const fmx::TPointF p = f.Cell(f.Shown(f.Tree->StartRow() + 1), 1);
  f.Press(p);  // the scroll bar's change stops the timer; the press must not select
  f.Release(p);
  EXPECT_EQ(f.Selection(), "");
}

// AnimateDouble moves the value by Step towards Target, never by less than MinStep, and returns
// false once the value is within MinStep. So 9.995 snaps to 10 without counting as a move, and a
// 0.001 step still moves 0.01.
TEST(TreeViewAnimation, AnimateDoubleStepsTowardsTheTarget) {
  struct TCase {
    double Value, Target, MinStep, Step, Expected;
    bool Moved;
  };
  for (const TCase& c : std::vector<TCase>{{0, 10, 0.01, 2, 2, true},
                                           {10, 0, 0.01, 2, 8, true},
                                           {0, 10, 0.01, 0.001, 0.01, true},
                                           {9.995, 10, 0.01, 2, 10, false},
                                           {10, 10, 0.01, 2, 10, false}}) {
    double v = c.Value;
    EXPECT_EQ(TQUVFMXCustomTreeView::AnimateDouble(v, c.Target, c.MinStep, c.Step), c.Moved) << c.Value;
    EXPECT_DOUBLE_EQ(v, c.Expected) << c.Value;
  }
}

TEST(TreeViewAnimation, EachTickCoversASixthOfTheRestPerPixelPerMillisecond) {
  TInputTree f(100);
  f.Fling();  // speed 0.5: each tick covers 1 / max(3, 1) of the rest
  f.Tree->Animate();
  // The fling runs from 50 towards 75, and one tick covers a third of the remaining 25.
  EXPECT_NEAR(f.Tree->GetVScrollValue(), 50 + 25.0 / 3, 1e-3);
  EXPECT_TRUE(f.Tree->Animating());
}

// A fling far down, where a Single cannot take steps of 0.01, and one whose range shrinks
// under it, both come to an end.
TEST(TreeViewAnimation, AFlingEndsWhereTheScrollValueCannotMoveOrTheRangeShrank) {
  TInputTree f(20000);
  f.Tree->SetVScrollValue(400000);
  f.Fling();
  ASSERT_TRUE(f.Tree->AnimateTimer()->Enabled());
  // At 400000 a Single's spacing is 1/32, larger than the 0.01 minimum step. The fling must
  // therefore stop on its own, near 400000 + 75.
  EXPECT_LT(f.RunAnimation(), 100000);
  EXPECT_FALSE(f.Tree->AnimateTimer()->Enabled());
  EXPECT_NEAR(f.Tree->GetVScrollValue(), 400075, 0.1);

  f.Fling();
  ASSERT_TRUE(f.Tree->AnimateTimer()->Enabled());
  // Clearing the nodes shrinks the range under the running fling, and the timer must still stop.
  f.Tree->ClearNodes();
  EXPECT_LT(f.RunAnimation(), 100000);
  EXPECT_FALSE(f.Tree->AnimateTimer()->Enabled());
}

TEST(TreeViewMouse, AWheelNotchMovesByOneRow) {
  TInputTree f(100);
  f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
  // Wrapping makes row 0 taller, so the scroll distance shows which row's height each notch uses.
  f.Tree->Nodes()->GetItem(0)->SetText(0, std::string(60, 'w'));  // wraps: a taller row 0
  f.Tree->Columns()->GetItem(0)->SetWordWrapping(true);
  const double h0 = f.Tree->GetRowHeight(0), h1 = f.Tree->GetRowHeight(1);
  ASSERT_GT(h0, h1);
  // The pointer is moved over the tree first, so the form's wheel event goes to it.
  f.Move({150, 100});
  bool handled = false;
  f.Form.MouseWheel({}, -120, handled);
  EXPECT_TRUE(handled);
  EXPECT_FLOAT_EQ(f.Tree->GetVScrollValue(), h0);  // down: the first visible row's height
  handled = false;
  f.Form.MouseWheel({}, -120, handled);
  EXPECT_FLOAT_EQ(f.Tree->GetVScrollValue(), h0 + h1);
  handled = false;
  f.Form.MouseWheel({}, 120, handled);  // up: the height of the row above the first visible
  EXPECT_FLOAT_EQ(f.Tree->GetVScrollValue(), h0);
}

// ---- Clicks

struct TEditModeCase {
  const char* Name;
  TQUVFMXTreeViewMouseEditMode Mode;
  bool AfterFirstClick, AfterSecondClick, AfterDoubleClick;
};

class TreeViewMouseEditMode : public ::testing::TestWithParam<TEditModeCase> {};

TEST_P(TreeViewMouseEditMode, ClicksOpenTheEditorAsTheModeSays) {
  const TEditModeCase& c = GetParam();
  TInputTree f(5);
  f.Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
  f.Tree->Interaction()->SetMouseEditMode(c.Mode);
  const fmx::TPointF p = f.Cell(f.Shown(1), 1);
  // The first click selects r1 in every mode; only SingleClick opens the editor on it.
  f.Click(p);
  EXPECT_EQ(f.Tree->IsEditing(), c.AfterFirstClick);
  EXPECT_EQ(f.Selection(), "r1");
  f.Tree->CancelEditing();
  // The same cell again, now on the selected node, so SingleClickOnSelected opens here as well.
  f.Click(p);
  EXPECT_EQ(f.Tree->IsEditing(), c.AfterSecondClick);
  f.Tree->CancelEditing();
  // Selection and focus are cleared so the double click starts on a node that is not yet selected.
  f.Tree->UnSelectAllNodes();
  f.Tree->SetFocusedVirtualNode(nullptr);
  f.DoubleClick(f.Cell(f.Shown(3), 1));
  EXPECT_EQ(f.Tree->IsEditing(), c.AfterDoubleClick);
  // Read-only: never.
  f.Tree->CancelEditing();
  f.Tree->Interaction()->SetReadOnly(true);
  f.DoubleClick(p);
  f.Click(p);
  EXPECT_FALSE(f.Tree->IsEditing());
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeViewMouseEditMode,
                         ::testing::Values(TEditModeCase{"DoubleClick", tmemDoubleClick, false, false, true},
                                           TEditModeCase{"SingleClick", tmemSingleClick, true, true, true},
                                           TEditModeCase{"SingleClickOnSelected", tmemSingleClickOnSelectedNode,
                                                         false, true, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(TreeViewMouse, CtrlAndShiftClicksWithMultiSelect) {
  TInputTree f(8);
  f.Tree->Interaction()->SetMultiSelect(true);
  std::vector<std::string> clicks;
  // Collects the first column's text of each node a click event fires for.
  f.Tree->OnNodeClick = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N) { clicks.push_back(N->Node()->GetText(0)); };
  f.Click(f.Cell(f.Shown(0), 1));
  f.Click(f.Cell(f.Shown(2), 1), {ssCtrl});
  EXPECT_EQ(f.Selection(), "r0,r2");
  f.Click(f.Cell(f.Shown(0), 1), {ssCtrl});  // toggles off
  EXPECT_EQ(f.Selection(), "r2");
  // The toggled-off node still takes the focus, and its Ctrl click adds nothing to clicks.
  EXPECT_EQ(f.Focused(), "r0");
  f.Click(f.Cell(f.Shown(4), 1), {ssShift});  // the rows after the focused one, to the clicked
  // The range runs from r0 to r4. r2 keeps its place and is not fired again, so clicks grows by
  // r1, r3 and r4 only.
  EXPECT_EQ(f.Selection(), "r2,r1,r3,r4");
  EXPECT_EQ(f.Focused(), "r4");
  f.Click(f.Cell(f.Shown(5), 1));  // a plain click: that node alone
  EXPECT_EQ(f.Selection(), "r5");
  f.Click(f.Cell(f.Shown(5), 1));  // again: still selected, its events fired again
  EXPECT_EQ(f.Selection(), "r5");
  EXPECT_EQ(clicks, (std::vector<std::string>{"r0", "r2", "r1", "r3", "r4", "r5", "r5"}));
}

// Without MultiSelect, a Ctrl or Shift click acts as a plain click: the clicked node alone is
// selected.
TEST(TreeViewMouse, WithoutMultiSelectCtrlAndShiftKeepOneNode) {
  TInputTree f(6);
  f.Click(f.Cell(f.Shown(0), 1));
  f.Click(f.Cell(f.Shown(2), 1), {ssCtrl});
  EXPECT_EQ(f.Selection(), "r2");
  f.Click(f.Cell(f.Shown(4), 1), {ssShift});
  EXPECT_EQ(f.Selection(), "r4");
}

// Collapsed nodes above: a Shift range takes only shown rows.
TEST(TreeViewMouse, AShiftClickRangeSkipsCollapsedChildren) {
  // Fifty collapsed children go under r1. The Shift range from r0 to r3 counts only the four shown
  // rows.
  TInputTree f(4);
  f.Tree->Interaction()->SetMultiSelect(true);
  f.Tree->BeginUpdate();
  for (int i = 0; i < 50; ++i) f.Add(f.Tree->Nodes()->GetItem(1), {"hidden"});
  f.Tree->EndUpdate();
  f.Click(f.Cell(f.Shown(0), 1));
  f.Click(f.Cell(f.Shown(3), 1), {ssShift});
  EXPECT_EQ(f.Selection(), "r0,r1,r2,r3");
}

// ---- Column sizing, auto-size, anchors

TEST(TreeViewMouse, TheTopHeaderEdgeSizesAColumn) {
  // Column 0 is 100 wide, so its edge in the top header lies at Left + 100. The event handler caps
  // the new width at 150 and can refuse it.
  TInputTree f(3);
  f.Tree->Interaction()->SetColumnSizing(true);
  const fmx::TRectF top = f.Tree->GetColumnsTopRect();
  const float edge = top.Left + 100, y = (top.Top + top.Bottom) / 2;
  std::vector<double> before;
  int after = 0;
  bool refuse = false;
  f.Tree->OnBeforeSizeColumn = [&](rtl::TObject*, int AColumn, double AOld, double& ANew, bool& AAllow) {
    EXPECT_EQ(AColumn, 0);
    before.push_back(AOld);
    if (ANew > 150) ANew = 150;
    AAllow = !refuse;
  };
  f.Tree->OnAfterSizeColumn = [&](rtl::TObject*, int, double) { ++after; };
  f.Move({edge, y});
  EXPECT_EQ(f.Tree->Cursor(), fmx::crSizeWE);
  // The press two units left of the edge is inside the grip. The width follows the pointer's
  // movement from the press, so +30 gives 130 and +80 asks for 180.
  f.Press({edge - 2, y});
  f.Move({edge + 28, y});
  EXPECT_EQ(f.Tree->GetColWidths(0), 130);
  EXPECT_EQ(f.Tree->Columns()->GetItem(0)->Width(), 130);
  f.Move({edge + 78, y});
  EXPECT_EQ(f.Tree->GetColWidths(0), 150);  // changed by the event
  refuse = true;
  // Refused: +100 would give 200, so the width stays 150.
  f.Move({edge + 98, y});
  EXPECT_EQ(f.Tree->GetColWidths(0), 150);
  f.Release({edge + 98, y});
  EXPECT_EQ(before, (std::vector<double>{100, 130, 180}));
  EXPECT_EQ(after, 0);
  // Ending a sizing drag selects no node.
  EXPECT_EQ(f.Selection(), "");
  // Only the top header row is a grip.
  EXPECT_EQ(f.Tree->XYToColumnSize(edge, f.Cell(f.Shown(0), 0).Y), -1);
}

TEST(TreeViewMouse, TheSizingGripHoldsItsLeftAndTopEdgesButNotItsRightAndBottom) {
  TInputTree f(3);
  // The grip reaches 4 to the left of an edge and up to, but not including, 4 to the right. It
  // spans the top header's height down to, but not including, its bottom line. Edge + 96 lies 4
  // left of column 1's edge at Left + 200.
  const fmx::TRectF top = f.Tree->GetColumnsTopRect();
  const float edge = top.Left + 100, y = (top.Top + top.Bottom) / 2;
  struct {
    float X, Y;
    int Column;
  } cases[] = {
      {edge - 4, y, 0},      {edge - 4.01f, y, -1},         {edge + 3.99f, y, 0},  {edge + 4, y, -1},
      {edge, top.Top, 0},    {edge, top.Bottom - 0.01f, 0}, {edge, top.Bottom, -1},
      {edge + 96, y, 1},     {edge + 100 - 4, top.Top, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(f.Tree->XYToColumnSize(c.X, c.Y), c.Column) << c.X << "," << c.Y;
  // The press at the grip's corner starts the sizing.
  f.Tree->Interaction()->SetColumnSizing(true);
  f.Press({edge - 4, top.Top});
  f.Move({edge + 16, top.Top});
  f.Release({edge + 16, top.Top});
  // From the grip's corner, a move of 20 makes column 0 120 wide.
  EXPECT_EQ(f.Tree->GetColWidths(0), 120);
}

TEST(TreeViewMouse, ADoubleClickOnAnEdgeAutoSizesTheColumn) {
  TInputTree f(3);
  const fmx::TRectF top = f.Tree->GetColumnsTopRect();
  const fmx::TPointF edge{top.Left + 100, (top.Top + top.Bottom) / 2};
  f.DoubleClick(edge);
  EXPECT_EQ(f.Tree->GetColWidths(0), 100);  // off by default
  f.Tree->Interaction()->SetColumnAutoSizeOnDblClick(true);
  f.DoubleClick(edge);
  // With the option on, the double click fits the column to its content, which here is narrower
  // than 100.
  EXPECT_LT(f.Tree->GetColWidths(0), 100);
}

TEST(TreeViewMouse, AnAnchorShowsTheHandAndItsClickFires) {
  TInputTree f(3);
  f.Tree->Nodes()->GetItem(1)->SetText(1, "<A href=\"go\">link</A>");
  const fmx::TRectF cell = f.Shown(1)->TextRects()[1];
  // on lies just inside the link at the start of the cell; off lies near the cell's right end,
  // past the link text.
  const fmx::TPointF on{cell.Left + 8, cell.Top + 8}, off{cell.Right - 5, cell.Top + 8};
  std::vector<std::string> anchors;
  f.Tree->OnNodeAnchorClick = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode* N, int AColumn, const std::string& A) {
    anchors.push_back(N->Node()->GetText(0) + ":" + std::to_string(AColumn) + ":" + A);
  };
  f.Move(on);
  EXPECT_EQ(f.Tree->Cursor(), fmx::crHandPoint);
  f.Move(off);
  EXPECT_EQ(f.Tree->Cursor(), fmx::crDefault);
  f.Click(on);
  EXPECT_EQ(anchors, std::vector<std::string>{"r1:1:go"});
  EXPECT_EQ(f.Selection(), "");  // an anchor click does not select
  f.Press(on);
  f.Release(off);  // the release must confirm the anchor
  EXPECT_EQ(anchors.size(), 1u);
}

TEST(TreeViewMouse, ACheckBoxClickTogglesAndARadioButtonStaysChecked) {
  TInputTree f(3);
  f.Tree->Nodes()->GetItem(0)->SetCheckType(1, tvntCheckBox);
  f.Tree->Nodes()->GetItem(1)->SetCheckType(1, tvntRadioButton);
  // Only the before-check and after-uncheck handlers are hooked. The box's check and uncheck and
  // the radio button's first check each log once; the second click on the radio button leaves it
  // checked and logs nothing.
  std::vector<std::string> events;
  f.Tree->OnBeforeCheckNode = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, bool&) { events.push_back("bc"); };
  f.Tree->OnAfterUnCheckNode = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int) { events.push_back("au"); };
  auto box = [&](int ARow) {
    const fmx::TRectF r = f.Shown(ARow)->CheckRects()[1];
    return fmx::TPointF{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  f.Click(box(0));
  EXPECT_TRUE(f.Tree->Nodes()->GetItem(0)->GetChecked(1));
  f.Click(box(0));
  EXPECT_FALSE(f.Tree->Nodes()->GetItem(0)->GetChecked(1));
  f.Click(box(1));
  f.Click(box(1));
  EXPECT_TRUE(f.Tree->Nodes()->GetItem(1)->GetChecked(1));
  EXPECT_EQ(events, (std::vector<std::string>{"bc", "au", "bc"}));
  EXPECT_EQ(f.Selection(), "");
}

// ---- Keys

TEST(TreeViewKeys, ArrowsHomeEndAndPagesMoveTheFocusWithTheSelection) {
  TInputTree f(40);
  f.Click(f.Cell(f.Shown(0), 1));
  // page is the number of rows from start to stop of the shown range. Next and Prior move the
  // focus by that much, stopping at the ends, and the selection follows the focus.
  const int page = f.Tree->StopRow() - f.Tree->StartRow();
  ASSERT_GT(page, 2);
  struct TStep {
    uint16_t Key;
    std::string Focus;
  };
  for (const TStep& s : std::vector<TStep>{{vk::Down, "r1"},
                                           {vk::Down, "r2"},
                                           {vk::Up, "r1"},
                                           {vk::Next, "r" + std::to_string(1 + page)},
                                           {vk::Prior, "r1"},
                                           {vk::Prior, "r0"},
                                           {vk::End, "r39"},
                                           {vk::Next, "r39"},
                                           {vk::Home, "r0"}}) {
    f.Key(s.Key);
    EXPECT_EQ(f.Focused(), s.Focus) << s.Key;
    EXPECT_EQ(f.Selection(), s.Focus) << s.Key;
  }
  f.Key(vk::End);
  EXPECT_GT(f.Tree->GetVScrollValue(), 0);  // scrolled into view
}

// Collapsed children above and disabled rows: keys stay on shown, enabled rows.
TEST(TreeViewKeys, NavigationSkipsHiddenAndDisabledRows) {
  TInputTree f(40);
  f.Tree->BeginUpdate();
  // A thousand collapsed children under r0 would shift every page step if hidden rows counted.
  for (int i = 0; i < 1000; ++i) f.Add(f.Tree->Nodes()->GetItem(0), {"hidden"});
  f.Tree->Nodes()->GetItem(2)->SetEnabled(false);
  f.Tree->Nodes()->GetItem(4)->SetExtended(true);
  f.Tree->EndUpdate();
  f.Click(f.Cell(f.Shown(0), 1));
  const int page = f.Tree->StopRow() - f.Tree->StartRow();
  f.Key(vk::Down);
  EXPECT_EQ(f.Focused(), "r1");
  f.Key(vk::Down);
  EXPECT_EQ(f.Focused(), "r3");  // r2 disabled
  f.Key(vk::Down);
  EXPECT_EQ(f.Focused(), "r5");  // r4 extended, ExtendedSelectable off
  f.Key(vk::Home);
  f.Key(vk::Next);
  // Next from r0 lands page rows down among the roots, so the hidden children were skipped.
  EXPECT_EQ(f.Focused(), "r" + std::to_string(page));
  f.Key(vk::Home);
  f.Key(vk::Right);
  EXPECT_TRUE(f.Root(0)->Expanded());
  // Once r0 is expanded, its first child is the next shown row.
  f.Key(vk::Down);
  EXPECT_EQ(f.Focused(), "hidden");
  f.Key(vk::Up);
  f.Key(vk::Left);
  EXPECT_FALSE(f.Root(0)->Expanded());
}

TEST(TreeViewKeys, ShiftDownThenShiftUp) {
  TInputTree f(6);
  f.Tree->Interaction()->SetMultiSelect(true);
  f.Click(f.Cell(f.Shown(1), 1));
  f.Key(vk::Down, {ssShift});
  EXPECT_EQ(f.Selection(), "r1,r2");
  f.Key(vk::Down, {ssShift});
  EXPECT_EQ(f.Selection(), "r1,r2,r3");
  // Shift+Up first shrinks the range back to the anchor r1, then extends it above. r1 stays first
  // in selection order.
  f.Key(vk::Up, {ssShift});
  EXPECT_EQ(f.Selection(), "r1,r2");
  f.Key(vk::Up, {ssShift});
  EXPECT_EQ(f.Selection(), "r1");
  f.Key(vk::Up, {ssShift});
  EXPECT_EQ(f.Selection(), "r1,r0");
  EXPECT_EQ(f.Focused(), "r0");
}

TEST(TreeViewKeys, SpaceTogglesTheFirstCheckBoxOnceAndCtrlSpaceSelects) {
  TInputTree f(4);
  f.Tree->Interaction()->SetMultiSelect(true);
  f.Tree->Nodes()->GetItem(1)->SetCheckType(0, tvntCheckBox);
  f.Click(f.Cell(f.Shown(1), 1));
  f.Key(vk::Space, {}, U' ');  // key code and character: one action
  EXPECT_TRUE(f.Tree->Nodes()->GetItem(1)->GetChecked(0));
  f.Key(vk::Space, {}, U' ');
  EXPECT_FALSE(f.Tree->Nodes()->GetItem(1)->GetChecked(0));
  f.Tree->SetFocusedVirtualNode(f.Shown(2));
  // With Ctrl, Space toggles the focused node's selection and leaves its check box alone.
  f.Key(vk::Space, {ssCtrl}, U' ');
  EXPECT_EQ(f.Selection(), "r1,r2");
  f.Key(vk::Space, {ssCtrl}, U' ');
  EXPECT_EQ(f.Selection(), "r1");
  EXPECT_FALSE(f.Tree->Nodes()->GetItem(1)->GetChecked(0));
}

TEST(TreeViewKeys, CtrlASelectsAllShownSelectableNodes) {
  TInputTree f(5);
  f.Tree->BeginUpdate();
  f.Add(f.Tree->Nodes()->GetItem(0), {"hidden"});
  f.Tree->Nodes()->GetItem(3)->SetEnabled(false);
  f.Tree->EndUpdate();
  f.Tree->Interaction()->SetMultiSelect(true);
  // Ctrl+A skips the collapsed child of r0 and the disabled r3.
  f.Key(vk::KeyA, {ssCtrl});
  EXPECT_EQ(f.Selection(), "r0,r1,r2,r4");
}

TEST(TreeViewKeys, EnterAndF2OpenTheFirstEditableColumnOnlyWhenThereIsOne) {
  TInputTree f(3);
  f.Click(f.Cell(f.Shown(1), 0));
  // Return and F2 open the editor only on a column with an editor type. Here no column has one
  // until column 2 gets an edit.
  f.Key(vk::Return);
  EXPECT_FALSE(f.Tree->IsEditing());
  f.Tree->Columns()->GetItem(2)->SetEditorType(tcetEdit);
  f.Key(vkF2);
  ASSERT_TRUE(f.Tree->IsEditing());
  EXPECT_EQ(f.Tree->UpdateNodeColumn(), 2);
  f.Key(vkF2);  // closes; its release does not open again
  EXPECT_FALSE(f.Tree->IsEditing());
  f.Key(vk::Return, {ssShift});
  EXPECT_FALSE(f.Tree->IsEditing());
  // With keyboard editing off, Return no longer opens the editor.
  f.Tree->Interaction()->SetKeyboardEdit(false);
  f.Key(vk::Return);
  EXPECT_FALSE(f.Tree->IsEditing());
}

}  // namespace
}  // namespace treeview::test
