/*
 * Tests of the tree view's layout. Each test builds a tree on a form through TTreeOnForm
 * (TThreeRows is three columns of 100), changes appearance, columns, events or scroll position,
 * and then checks the rectangles and heights held in the node cache, the display list, the header
 * caches and the virtual nodes. Cache items hold rows in content coordinates. DrawRect and the
 * virtual node's rectangles are in control coordinates, moved down by the header area above the
 * content. Tests that change process-wide state (screen scale, translate hook) set it back before
 * they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/Screen.h"
#include "platform/fmx/Translation.h"
#include "tests/WaitBound.h"
#include "tests/treeview/LayoutTestSupport.h"

namespace treeview::test {
namespace {

using R = TQUVFMXTreeViewRectD;

// Joins the four edges with std::to_string, which prints six decimals (1.5 becomes 1.500000), so
// two rectangles compare equal only when every edge matches at that precision.
std::string Show(const R& A) {
  return std::to_string(A.Left) + "," + std::to_string(A.Top) + "," + std::to_string(A.Right) + "," +
         std::to_string(A.Bottom);
}
// Converts a float rectangle to the tree's rectangle type, so both kinds print alike and can be
// checked against the same R{...} literal.
std::string Show(const fmx::TRectF& A) { return Show(R{A.Left, A.Top, A.Right, A.Bottom}); }
// A macro, so gtest reports the caller's line and shows both four-edge strings on a mismatch.
#define EXPECT_RECT(actual, l, t, r, b) EXPECT_EQ(Show(actual), Show(R{l, t, r, b}))

// Three columns of 100; a root with an expanded child, and a second root.
struct TThreeRows : TTreeOnForm {
  // A is a root, B is its child and C is the second root; once A is expanded they are visible rows
  // 0, 1 and 2.
  TQUVFMXTreeViewNode *A, *B, *C;
  // The nodes are added inside one update bracket and A is expanded before EndUpdate, so the cache
  // is laid out from the finished tree.
  TThreeRows() : TTreeOnForm({100, 100, 100}) {
    Tree->BeginUpdate();
    A = Add(nullptr, {"a0", "a1", "a2"});
    B = Add(A, {"b0", "b1", "b2"});
    C = Add(nullptr, {"c0", "c1", "c2"});
    A->SetExpanded(true);
    Tree->EndUpdate();
  }
};

// Row 0 spans 1.5 to 25.5 (24 high) and later rows are 25 high; each row's top equals the previous
// row's bottom, and rows end at 299.5 in the 300 wide control.
TEST(TreeViewLayout, RowsStartBelowTheirTopLineAndTouch) {
  TThreeRows f;
  // One cache item per visible node: all three rows fit.
  ASSERT_EQ(f.Tree->NodeCache().Count(), 3);
  EXPECT_RECT(f.Item(0)->Rect(), 1.5, 1.5, 299.5, 25.5);
  EXPECT_RECT(f.Item(1)->Rect(), 21.5, 25.5, 299.5, 50.5);  // level 1: indented by 20
  EXPECT_RECT(f.Item(2)->Rect(), 1.5, 50.5, 299.5, 75.5);
  // Below the column header row (25): control coordinates.
  EXPECT_RECT(f.Item(1)->DrawRect(), 21.5, 50.5, 299.5, 75.5);
  // The display list also holds all three rows, since none is scrolled out.
  EXPECT_EQ(f.Tree->NodeDisplay().Count(), 3);
  // The virtual node points back to its cache item, the same pointer as cache index 1.
  EXPECT_EQ(f.B->VirtualNode()->Cache(), f.Item(1));
}

// The expand box is 15 by 15 and centred in its row: B's row runs from 25.5 to 50.5, so the box
// runs from 30 to 45. Column 0's text starts 2.5 after the box's right edge (38 + 2.5 = 40.5).
TEST(TreeViewLayout, CellRectanglesWithTheExpandBoxInColumnZero) {
  TThreeRows f;
  const TQUVFMXTreeViewCacheItem& b = *f.Item(1);
  ASSERT_EQ(b.TextRects.size(), 3u);
  EXPECT_RECT(b.ExpandRects[0], 23, 30, 38, 45);
  EXPECT_RECT(b.TextRects[0], 40.5, 25.5, 100, 50.5);
  // Columns other than the expand column take their whole width, 100 to 200 and 200 to 300.
  EXPECT_RECT(b.TextRects[1], 100, 25.5, 200, 50.5);
  EXPECT_RECT(b.TextRects[2], 200, 25.5, 300, 50.5);
  // Row 0 runs from 1.5 to 25.5, so its box runs from 6 to 21.
  EXPECT_RECT(f.Item(0)->ExpandRects[0], 3, 6, 18, 21);  // row 0 is 24 high
  // The node holds them in control coordinates.
  EXPECT_RECT(f.B->VirtualNode()->TextRects()[0], 40.5, 50.5, 100, 75.5);
  // The same box as the cache's, moved down by the 25 px header (30 + 25 = 55).
  EXPECT_RECT(f.B->VirtualNode()->ExpandRects()[0], 23, 55, 38, 70);
}

// With expand column 2, B's level-1 indent of 20 goes into column 2: its box starts at 222 (200 +
// 20 + 2) and its text at 239, 2 after the box.
TEST(TreeViewLayout, TheIndentGoesInsideTheExpandColumnWhenItIsNotTheFirst) {
  TThreeRows f;
  f.Tree->NodesAppearance()->SetExpandColumn(2);
  const TQUVFMXTreeViewCacheItem& b = *f.Item(1);
  // The row rectangle itself is no longer indented, and column 0's text starts at the row's left
  // edge.
  EXPECT_RECT(b.Rect(), 1.5, 25.5, 299.5, 50.5);
  EXPECT_RECT(b.TextRects[0], 1.5, 25.5, 100, 50.5);
  EXPECT_RECT(b.ExpandRects[2], 222, 30, 237, 45);
  EXPECT_RECT(b.TextRects[2], 239, 25.5, 300, 50.5);
}

// An extended node has one text rectangle, from after its level-0 expand area (20.5) to the end of
// the last column (300), and the virtual node holds the same single rectangle.
TEST(TreeViewLayout, AnExtendedNodeHasOneTextRectangleToTheLastColumn) {
  TThreeRows f;
  f.C->SetExtended(true);
  const TQUVFMXTreeViewCacheItem& c = *f.Item(2);
  ASSERT_EQ(c.TextRects.size(), 1u);
  EXPECT_RECT(c.TextRects[0], 20.5, 50.5, 300, 75.5);
  EXPECT_EQ(f.C->VirtualNode()->TextRects().size(), 1u);
}

// Each case builds a fresh tree in variable mode, applies one change to the first row, rebuilds
// the cache and checks that row's height, where the next row starts, and the total height.
TEST(TreeViewLayout, VariableHeightsFollowTheRowsContent) {
  fmx::TBitmap icon(30, 30);
  struct TCase {
    const char* Name;
    std::function<void(TTreeOnForm&, TQUVFMXTreeViewNode*)> Set;
    double Height;
  };
  // Plain content gives 19; an expand height of 40 gives 44; the event's 77 for column 2 becomes
  // the row's height; a minimum of 30 lifts the row above its 19.
  const TCase cases[] = {
      {"expand box and one line", [](TTreeOnForm&, TQUVFMXTreeViewNode*) {}, 19},
      {"taller expand box",
       [](TTreeOnForm& f, TQUVFMXTreeViewNode*) { f.Tree->NodesAppearance()->SetExpandHeight(40); }, 44},
      {"check box", [](TTreeOnForm&, TQUVFMXTreeViewNode* n) { n->SetCheckType(1, tvntCheckBox); }, 23},
      {"icon", [&](TTreeOnForm&, TQUVFMXTreeViewNode* n) { n->SetCollapsedIcon(1, false, &icon); }, 34},
      {"wrapped text",
       [](TTreeOnForm& f, TQUVFMXTreeViewNode* n) {
         f.Tree->Columns()->GetItem(1)->SetWordWrapping(true);
         n->SetText(1, std::string(40, 'x'));  // 14 characters a line: 3 lines
       },
       49},
      {"OnGetNodeHeight",
       [](TTreeOnForm& f, TQUVFMXTreeViewNode*) {
         // Only column 2 gets a height, yet the whole row takes 77.
         f.Tree->OnGetNodeHeight = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int AColumn, double& AHeight) {
           if (AColumn == 2) AHeight = 77;
         };
       },
       77},
      {"minimum height", [](TTreeOnForm& f, TQUVFMXTreeViewNode*) {
         f.Tree->NodesAppearance()->SetVariableMinimumHeight(30);
       }, 30},
  };
  for (const TCase& c : cases) {
    TTreeOnForm f({100, 100, 100});
    // A low minimum of 10, so that in most cases the content decides the height.
    f.Tree->NodesAppearance()->SetVariableMinimumHeight(10);
    f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
    TQUVFMXTreeViewNode* n = f.Add(nullptr, {"abc", "d", "e"});
    f.Add(nullptr, {"next"});
    c.Set(f, n);
    f.Tree->UpdateTreeViewCache();
    EXPECT_EQ(n->VirtualNode()->Height(), c.Height) << c.Name;
    // The next row begins where this one ends.
    EXPECT_EQ(f.Item(1)->Rect().Top, f.Item(0)->Rect().Bottom) << c.Name;
    // The total is one pixel more than the sum of the row heights, matching row 0's start at 1.5.
    EXPECT_EQ(f.Tree->GetTotalRowHeight(), 1 + c.Height + n->VirtualNode()->TreeView()->GetVisibleNode(1)->Height())
        << c.Name;
  }
}

// The large icon is set and no small one. At scale 1 the row keeps 25; at scale 2 the 40 px icon
// raises it to 44, and IsRetina follows the override.
TEST(TreeViewLayout, TheLargeIconStandsInForAMissingSmallOneOnlyAtAScaleAboveOne) {
  fmx::TBitmap large(40, 40);
  for (float scale : {1.0f, 2.0f}) {
    fmx::TScreenService::SetScreenScaleOverride(scale);
    TTreeOnForm f({100, 100});
    f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
    TQUVFMXTreeViewNode* n = f.Add(nullptr, {"a", "b"});
    n->SetCollapsedIcon(1, true, &large);
    EXPECT_EQ(n->VirtualNode()->Height(), scale > 1 ? 44 : 25) << scale;
    EXPECT_EQ(IsRetina(), scale > 1);
  }
  // Sets the override back to 0, so later tests don't run at scale 2.
  fmx::TScreenService::SetScreenScaleOverride(0);
}

// Setting a fixed height of 30 gives every row 30 without calling OnGetNodeHeight: row 2 spans
// 60.5 to 90.5.
TEST(TreeViewLayout, FixedModeNeverAsksForANodeHeight) {
  TThreeRows f;
  int asked = 0;
  f.Tree->OnGetNodeHeight = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int, double&) { ++asked; };
  f.Tree->NodesAppearance()->SetFixedHeight(30);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(f.A->VirtualNode()->Height(), 30);
  EXPECT_RECT(f.Item(2)->Rect(), 1.5, 60.5, 299.5, 90.5);
}

// Column 1 is hidden. One group lies over column 0 and another only over the hidden column. The
// layouts put column headers both above and below the content.
TEST(TreeViewLayout, HeaderItemsAreasAndDisplayOffsets) {
  TTreeOnForm f({100, 100, 50});
  f.Tree->BeginUpdate();
  f.Tree->Columns()->GetItem(1)->SetVisible(false);  // width 0
  f.Tree->ColumnsAppearance()->SetLayouts({tclTop, tclBottom});
  f.Tree->Groups()->Add();  // over column 0
  TQUVFMXTreeViewGroup* hidden = f.Tree->Groups()->Add();
  hidden->SetStartColumn(1);
  hidden->SetEndColumn(1);
  f.Add(nullptr, {"a"});
  f.Tree->EndUpdate();

  const TQUVFMXTreeViewColumnsTopCache& top = f.Tree->ColumnsTopCache();
  ASSERT_EQ(top.Count(), 3);  // the width-0 column has its item
  EXPECT_RECT(top.Items(0)->Rect(), 0.5, 0.5, 100.5, 25.5);
  // The hidden column's header item is zero wide, at 100.5.
  EXPECT_RECT(top.Items(1)->Rect(), 100.5, 0.5, 100.5, 25.5);
  EXPECT_RECT(top.Items(2)->Rect(), 100.5, 0.5, 150.5, 25.5);
  // The bottom header row also has an item for each column, the hidden one included.
  EXPECT_EQ(f.Tree->ColumnsBottomCache().Count(), 3);
  ASSERT_EQ(f.Tree->GroupsTopCache().Count(), 1);  // the width-0 group has none
  // The group row is 50 high, twice the column header row.
  EXPECT_RECT(f.Tree->GroupsTopCache().Items(0)->Rect(), 0.5, 0.5, 100.5, 50.5);
  EXPECT_EQ(f.Tree->GroupsTopCache().Items(0)->EndColumn(), 0);
  EXPECT_EQ(f.Tree->GroupsBottomCache().Count(), 0);  // not in the layouts

  // Groups (50) above the column headers (25); the bottom headers end at the bottom (276).
  EXPECT_RECT(f.Tree->GetGroupsTopRect(), 0, 0, 300, 50);
  EXPECT_RECT(f.Tree->GetColumnsTopRect(), 0, 50, 300, 75);
  EXPECT_RECT(f.Tree->GetColumnsBottomRect(), 0, 251, 300, 276);
  // The content is what lies between the top headers (75) and the bottom headers (251): 176 high.
  EXPECT_RECT(f.Tree->GetContentRect(), 0, 75, 300, 251);
  EXPECT_RECT(top.Items(0)->DrawRect(), 0.5, 50.5, 100.5, 75.5);
  EXPECT_RECT(f.Tree->ColumnsBottomCache().Items(0)->DrawRect(), 0.5, 250.5, 100.5, 275.5);
  // The row's draw rectangle is its cache rectangle moved down by 75, and it ends at 149.5 because
  // the visible columns add up to 150.
  EXPECT_RECT(f.Item(0)->DrawRect(), 1.5, 76.5, 149.5, 100.5);
  // The empty area right of the groups reaches 300; the one beside the column headers stops at
  // 299.
  EXPECT_EQ(f.Tree->GetGroupTopRightEmptyRect().Right, 300);
  EXPECT_EQ(f.Tree->GetColumnTopRightEmptyRect().Right, 299);
  // Zero wide: nothing lies left of the first column header.
  EXPECT_RECT(f.Tree->GetColumnTopLeftEmptyRect(), 0, 50, 0, 75);
}

// With no columns a node still counts as visible, but no cache, column or group item is made.
TEST(TreeViewLayout, WithoutColumnsNothingIsLaidOut) {
  TTreeOnForm f;
  f.Add(nullptr, {"a"});
  EXPECT_EQ(f.Tree->VisibleNodeCount(), 1);
  EXPECT_EQ(f.Tree->NodeCache().Count(), 0);
  EXPECT_EQ(f.Tree->ColumnsTopCache().Count(), 0);
  EXPECT_EQ(f.Tree->GroupsTopCache().Count(), 0);
}

// A column's text falls back to its name, then to the word "Column" and its index, even for an
// index past the three columns (7).
TEST(TreeViewLayout, HeaderTextsFallBackToNameAndNumber) {
  TTreeOnForm f({50, 50, 50});
  f.Tree->Columns()->GetItem(0)->SetText("Alpha");
  f.Tree->Columns()->GetItem(1)->SetText("");
  f.Tree->Columns()->GetItem(1)->SetName("beta");
  f.Tree->Columns()->GetItem(2)->SetText("");
  f.Tree->Columns()->GetItem(2)->SetName("");
  f.Tree->Groups()->Add()->SetText("First");
  std::string text;
  const std::pair<int, const char*> columns[] = {{0, "Alpha"}, {1, "beta"}, {2, "Column 2"}, {7, "Column 7"}};
  for (auto [column, want] : columns) {
    f.Tree->GetColumnText(column, text);
    EXPECT_EQ(text, want);
  }
  f.Tree->GetGroupText(0, text);
  EXPECT_EQ(text, "First");
  // The hook translates the word only, and the number is appended after it. The hook is global, so
  // it is cleared at the end.
  fmx::SetTranslateHook([](const std::string& A) { return A == "Column" ? "Spalte" : A == "Group" ? "Gruppe" : A; });
  f.Tree->GetColumnText(2, text);
  EXPECT_EQ(text, "Spalte 2");
  // Group 3 does not exist, yet the fallback still gives the word and the number.
  f.Tree->GetGroupText(3, text);
  EXPECT_EQ(text, "Gruppe 3");
  fmx::SetTranslateHook({});
}

// Only closing tags, img and br (in any letter case) make mark-up; an opening tag alone, stray
// angle brackets, an unclosed <br and the empty string do not.
TEST(TreeViewLayout, TheMarkUpTest) {
  const std::pair<const char*, bool> cases[] = {{"a</b>", true},  {"<img src=\"x\"/>", true}, {"x<Br>y", true},
                                                {"<BR>", true},   {"a<b>c", false},          {"1 < 2 > 0", false},
                                                {"<br", false},   {"", false}};
  for (auto [text, markUp] : cases) EXPECT_EQ(TQUVFMXCustomTreeView::IsMarkUp(text), markUp) << text;
}

TEST(TreeViewLayout, MeasuringUsesTheCanvasForPlainTextAndTheEngineForMarkUp) {
  TTreeOnForm f;
  f.Tree->PinnedMetric = false;
  fmx::TBitmap b(1, 1);
  const fmx::TRectF box{10, 20, 110, 10000};
  // Empty text gives an empty rectangle at the box's top-left corner, even with wrapping on.
  EXPECT_RECT(f.Tree->CalculateText(b.Canvas(), "", box, true), 10, 20, 10, 20);
  const fmx::TRectF one = f.Tree->CalculateText(b.Canvas(), "one line", box, false);
  EXPECT_EQ(one.Left, 10);
  EXPECT_EQ(one.Top, 20);
  EXPECT_GT(one.Width(), 20);
  const fmx::TRectF two = f.Tree->CalculateText(b.Canvas(), "one<br>two", box, false);
  // A <br> is a line break: twice one line's height, within 2 px.
  EXPECT_NEAR(two.Height(), 2 * one.Height(), 2);
  const fmx::TRectF wrapped = f.Tree->CalculateText(b.Canvas(), "word word word word word word word", box, true);
  // Wrapping at the box's width of 100 spreads the seven words over more than two lines.
  EXPECT_GT(wrapped.Height(), 2 * one.Height());
  // Long mark-up is measured whole: one bold line, as wide as its letters.
  const std::string letters(5000, 'M');
  const fmx::TRectF bold = f.Tree->CalculateText(b.Canvas(), "<b>" + letters + "</b>", box, false);
  EXPECT_GE(bold.Width(), b.Canvas().TextWidth(letters));
  EXPECT_NEAR(bold.Height(), one.Height(), 2);
}

// A cell text from a peer may be huge: measuring stops at its box.
TEST(TreeViewLayout, AHugeTextIsMeasuredOnlyAsFarAsItsBox) {
  TTreeOnForm f({100});
  f.Tree->PinnedMetric = false;
  f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
  f.Tree->Columns()->GetItem(0)->SetWordWrapping(true);
  std::string huge;
  // About 8 MB of "word " (8 << 20 split into 5-character words). Wrapped in a 100 px column it
  // must still give a height above 5000 and no more than 10000.
  for (int i = 0; i < (8 << 20) / 5; ++i) huge += "word ";
  TQUVFMXTreeViewNode* n = f.Add(nullptr, {huge});
  EXPECT_GT(n->VirtualNode()->Height(), 5000);
  EXPECT_LE(n->VirtualNode()->Height(), 10000);
  fmx::TBitmap b(1, 1);
  // An unwrapped 8 MB line stays one line high, under 40.
  const fmx::TRectF line = f.Tree->CalculateText(b.Canvas(), std::string(8 << 20, 'x'), {0, 0, 100, 10000}, false);
  EXPECT_LT(line.Height(), 40);
}

TEST(TreeViewLayout, AutoSizingMeasuresTheRowsInViewAndAsksFirst) {
  TThreeRows f;
  f.B->SetText(1, "1234567890");
  fmx::TAlphaColor unused = 0;
  (void)unused;
  // "1234567890": 70 + 4, plus the text's offset in its column (0) and 3; the header 60.
  f.Tree->AutoSizeColumn(1);
  // 74 + 0 + 3 = 77, which beats the header's 60.
  EXPECT_EQ(f.Tree->Columns()->GetItem(1)->Width(), 77);

  double offered = 0;
  // The before event is offered the computed 77 and replaces it with 90; the after event reports
  // the width that was applied.
  f.Tree->OnBeforeSizeColumn = [&](rtl::TObject*, int, double, double& ANew, bool&) {
    offered = ANew;
    ANew = 90;
  };
  int after = 0;
  f.Tree->OnAfterSizeColumn = [&](rtl::TObject*, int, double ASize) { after = int(ASize); };
  f.Tree->AutoSizeColumn(1);
  EXPECT_EQ(offered, 77);
  EXPECT_EQ(after, 90);
  EXPECT_EQ(f.Tree->Columns()->GetItem(1)->Width(), 90);
  // Refusing through AAllow leaves the width at 90.
  f.Tree->OnBeforeSizeColumn = [](rtl::TObject*, int, double, double&, bool& AAllow) { AAllow = false; };
  f.Tree->AutoSizeColumn(1);
  EXPECT_EQ(f.Tree->Columns()->GetItem(1)->Width(), 90);

  f.Tree->OnBeforeSizeColumn = nullptr;
  // With stretch on, auto-sizing leaves the stretched width as it is.
  f.Tree->ColumnsAppearance()->SetStretch(true);
  const double stretched = f.Tree->Columns()->GetItem(1)->Width();
  f.Tree->AutoSizeColumn(1);
  EXPECT_EQ(f.Tree->Columns()->GetItem(1)->Width(), stretched);
}

// The text event replaces b1 with 40 characters, so wrapped column 1 gives B three lines (49, as
// in the wrapped case). The extended event makes A extended, so its item has one text rectangle.
TEST(TreeViewLayout, QueryEventsChangeTheModelsAnswers) {
  TThreeRows f;
  f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
  f.Tree->Columns()->GetItem(1)->SetWordWrapping(true);
  f.Tree->OnGetNodeText = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode*, int AColumn, TQUVFMXTreeViewNodeTextMode,
                             std::string& AText) {
    if (AColumn == 1 && AText == "b1") AText = std::string(40, 'y');
  };
  f.Tree->OnIsNodeExtended = [&](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, bool& AExtended) {
    if (ANode == f.A->VirtualNode()) AExtended = true;
  };
  // Resets the nodes so the new events are asked again, then rebuilds the cache.
  f.Tree->ResetNodes(true);
  f.Tree->UpdateTreeViewCache();
  EXPECT_EQ(f.B->VirtualNode()->Height(), 49);
  EXPECT_EQ(f.Item(0)->TextRects.size(), 1u);
}

// The event answers 5 for the root (level below 0) and 0 for every row. Clearing the node list
// leaves five virtual rows and no real nodes, and all five fit in view.
TEST(TreeViewLayout, VirtualModeTakesTheNumberOfNodesFromTheEvent) {
  TThreeRows f;
  f.Tree->OnGetNumberOfNodes = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
    ANumber = ANode->Level() < 0 ? 5 : 0;
  };
  f.Tree->OnGetNodeText = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int, TQUVFMXTreeViewNodeTextMode,
                             std::string& AText) { AText = "row " + std::to_string(ANode->Row()); };
  f.Tree->ClearNodeList();
  EXPECT_EQ(f.Tree->Nodes()->Count(), 0);
  EXPECT_EQ(f.Tree->VisibleNodeCount(), 5);
  EXPECT_EQ(f.Tree->NodeCache().Count(), 5);
}

TEST(TreeViewLayout, TheScrollBarTimerFiresOnceAfterARebuild) {
  TThreeRows f;
  fmx::TTimer* timer = f.Tree->ScrollBarTimer();
  ASSERT_TRUE(timer->Enabled());
  // Messages are pumped until the timer stops, within the test's bound, then pumped once more to
  // show it does not start again.
  EXPECT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return !timer->Enabled(); }, quv::test::BoundMs));
  fmx::Application().ProcessMessages();
  EXPECT_FALSE(timer->Enabled());
}

// Forty rows of 25. Scrolling to 100 makes row 4 (100 / 25) the first cache item, drawn just below
// the 25 px header; OnVScroll receives the same position.
TEST(TreeViewLayout, ScrollingMovesTheDisplayAndReportsThePosition) {
  TTreeOnForm f({100});
  f.Tree->BeginUpdate();
  for (int i = 0; i < 40; ++i) f.Add(nullptr, {"r"});
  f.Tree->EndUpdate();
  float reported = -1;
  f.Tree->OnVScroll = [&](rtl::TObject*, float APosition) { reported = APosition; };
  f.Tree->SetVScrollValue(100);
  EXPECT_EQ(reported, 100);
  EXPECT_EQ(f.Item(0)->Node()->Row(), 4);
  EXPECT_RECT(f.Item(0)->DrawRect(), 1.5, 25.5, 99.5, 50.5);  // row 4 at the content's top
}

TEST(TreeViewLayout, BuildingTheDisplayTwiceGivesTheSameRectangles) {
  TThreeRows f;
  const fmx::TRectF first = f.B->VirtualNode()->TextRects()[1];
  // Building the display again must not shift rectangles a second time: B's draw rectangle stays
  // at 50.5.
  f.Tree->UpdateNodeDisplay();
  f.Tree->UpdateNodeDisplay();
  EXPECT_EQ(Show(f.B->VirtualNode()->TextRects()[1]), Show(first));
  EXPECT_EQ(Show(f.Item(1)->DrawRect()), Show(R{21.5, 50.5, 299.5, 75.5}));
}

// Deleting B inside a bracket removes its cache item at once, leaving 2. No display item may point
// to B's virtual node, which is only compared here and never read.
TEST(TreeViewLayout, ARemovalOrAClearLeavesNoItemOfAFreedNode) {
  TThreeRows f;
  const TQUVFMXTreeViewVirtualNode* b = f.B->VirtualNode();
  f.Tree->BeginUpdate();
  delete f.B;
  ASSERT_EQ(f.Tree->NodeCache().Count(), 2);
  for (int i = 0; i < f.Tree->NodeDisplay().Count(); ++i) EXPECT_NE(f.Tree->NodeDisplay().Items(i)->Node(), b);
  f.Tree->EndUpdate();
  EXPECT_EQ(f.Tree->NodeDisplay().Count(), 2);
  f.Tree->BeginUpdate();
  // Clearing the nodes and the list drops every cache item, every display item and every
  // remembered measurement.
  f.Tree->Nodes()->Clear();
  f.Tree->ClearNodeList();
  f.Tree->EndUpdate();
  EXPECT_EQ(f.Tree->NodeCache().Count(), 0);
  EXPECT_EQ(f.Tree->NodeDisplay().Count(), 0);
  EXPECT_EQ(f.Tree->MeasuredNodeCount(), 0u);
}

TEST(TreeViewLayout, AFullResetForgetsTheRowsMeasuredOutOfView) {
  TTreeOnForm f({100});
  f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
  f.Tree->Columns()->GetItem(0)->SetWordWrapping(true);
  f.Tree->BeginUpdate();
  // A hundred rows of 60 characters, wrapped. Scrolling to the end and back measures rows at both
  // ends, so more rows are measured than are in view.
  for (int i = 0; i < 100; ++i) f.Add(nullptr, {std::string(60, 'z')});
  f.Tree->EndUpdate();
  f.Tree->SetVScrollValue(1e6);  // the last rows: measured there, then the top again
  f.Tree->SetVScrollValue(0);
  EXPECT_GT(f.Tree->MeasuredNodeCount(), size_t(f.Tree->NodeCache().Count()));
  // Turning wrapping off rebuilds everything: only rows in view stay measured, the rest fall back
  // to 25 each, and the total is 2501.
  f.Tree->Columns()->GetItem(0)->SetWordWrapping(false);  // a full rebuild
  EXPECT_EQ(f.Tree->MeasuredNodeCount(), size_t(f.Tree->NodeCache().Count()));
  for (int i = 0; i < f.Tree->VisibleNodeCount(); ++i) {
    const TQUVFMXTreeViewVirtualNode* n = f.Tree->GetVisibleNode(i);
    if (!n->Calculated()) {
      EXPECT_EQ(n->Height(), 25) << i;
    }
  }
  EXPECT_EQ(f.Tree->GetTotalRowHeight(), 100 * 25 + 1);
}

// The log viewer's brackets: rows appended (or their texts set) and nothing else keep the rows
// measured before; any other bracket forgets them all.
TEST(TreeViewLayout, ABracketOfAddedRowsMeasuresOnlyTheNewRowsInView) {
  TTreeOnForm f({100, 100});
  // Room for the 25 px header and eight rows of 25.
  f.Tree->SetBounds(0, 0, 200, 25 + 8 * 25);
  f.Tree->NodesAppearance()->SetHeightMode(tnhmVariable);
  f.Tree->Columns()->GetItem(1)->SetWordWrapping(true);
  // Resets the counter, then appends rows inside a bracket; each returned count is the number of
  // cells measured in that bracket.
  auto append = [&](int ACount) {
    f.Tree->Measured = 0;
    f.Tree->BeginUpdate(false);
    for (int i = 0; i < ACount; ++i) f.Add(nullptr, {"row", std::string(20, 'w')});  // two lines
    f.Tree->EndUpdate();
    return f.Tree->Measured;
  };
  // The first append settles the starting layout.
  append(3);
  EXPECT_EQ(append(2), 2 * 2);  // the new rows' two cells
  EXPECT_EQ(append(10), 1 * 2);  // the one that comes into view, above the scroll bar
  for (int i = 0; i < f.Tree->NodeCache().Count(); ++i)
    EXPECT_EQ(f.Tree->NodeCache().Items(i)->Node()->Height(), 34) << i;

  // A text set in a bracket measures its row again, with the new rows.
  f.Tree->Measured = 0;
  f.Tree->BeginUpdate(false);
  f.Tree->Nodes()->GetItem(0)->SetText(1, std::string(40, 'w'));
  f.Add(nullptr, {"more"});
  f.Tree->EndUpdate();
  EXPECT_EQ(f.Tree->Measured, 2);
  // 40 characters wrap onto three lines: 49 high, where two lines gave 34.
  EXPECT_EQ(f.Tree->GetVisibleNode(0)->Height(), 49);

  // An empty bracket, or one that changes a column, measures every row in view again (the
  // full rebuild lays the rows out twice).
  const int inView = f.Tree->NodeCache().Count();
  f.Tree->Measured = 0;
  f.Tree->BeginUpdate(false);
  f.Tree->EndUpdate();
  EXPECT_GE(f.Tree->Measured, 2 * inView);
  f.Tree->Measured = 0;
  f.Tree->BeginUpdate(false);
  f.Add(nullptr, {"last"});
  // Narrowing column 1 to 60 turns the bracket into a full rebuild.
  f.Tree->Columns()->GetItem(1)->SetWidth(60);
  f.Tree->EndUpdate();
  EXPECT_GE(f.Tree->Measured, 2 * f.Tree->NodeCache().Count());
  EXPECT_EQ(f.Tree->GetVisibleNode(1)->Height(), 49);  // 20 characters at 8 a line
}

// A million rows: the last row is laid out on the same half-pixel edges as the first ones.
TEST(TreeViewLayout, AMillionRowsScrolledToTheEndKeepTheirHalfPixels) {
  TTreeOnForm f({100, 100});
  // The root has a million virtual rows of 25; scrolling to 3e7, beyond the 25,000,000 px of
  // content, reaches the end.
  f.Tree->OnGetNumberOfNodes = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
    ANumber = ANode->Level() < 0 ? 1000000 : 0;
  };
  f.Tree->ClearNodeList();
  ASSERT_EQ(f.Tree->VisibleNodeCount(), 1000000);
  f.Tree->SetVScrollValue(3e7f);
  const TQUVFMXTreeViewNodeCache& cache = f.Tree->NodeCache();
  ASSERT_GT(cache.Count(), 5);
  const TQUVFMXTreeViewCacheItem* last = cache.Items(cache.Count() - 1);
  EXPECT_EQ(last->Node()->Row(), 999999);
  // Near the end the engine walks the rows from the last one, whose top lies 1 below the
  // top walk's (the total counts 1 more than the rows); the half pixel is there all the same.
  EXPECT_NEAR(last->Rect().Top, 999999 * 25.0 + 1, 1);
  // The top's fractional part must be exactly 0.5, as it is for the first rows.
  EXPECT_EQ(last->Rect().Top - std::floor(last->Rect().Top), 0.5);
  EXPECT_EQ(last->Rect().Bottom - last->Rect().Top, 25);
  EXPECT_EQ(last->Rect().Right, 199.5);
  // Consecutive rows touch, and each draw top, in control coordinates, ends in .5.
  for (int i = 1; i < cache.Count(); ++i) {
    EXPECT_EQ(cache.Items(i)->Rect().Top, cache.Items(i - 1)->Rect().Bottom);
    const float top = cache.Items(i)->DrawRect().Top;
    EXPECT_EQ(top - std::floor(top), 0.5f) << i;
  }
  // The scroll value is a Single, so the view may stop a pixel or two short of the end.
  EXPECT_EQ(f.Tree->NodeDisplay().Items(f.Tree->NodeDisplay().Count() - 1), last);
  // The last row still starts inside the content rectangle.
  EXPECT_LT(last->DrawRect().Top, f.Tree->GetContentRect().Bottom);
}

}  // namespace
}  // namespace treeview::test
