// The grid and scroll engine: sparse column lists, the visual range, viewport sizes, scroll
// bars, stretching and the update protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/fmx/Controls.h"
#include "tests/treeview/TreeViewTestSupport.h"

namespace {

// A bare grid whose rows have the heights the test gives.
class TTestGrid : public TQUVFMXTreeViewBase {
  QUV_CLASS(TTestGrid, TQUVFMXTreeViewBase)
 public:
  // Created without an owner and sized 400 by 200. Tests that need another view size call SetSize
  // again.
  TTestGrid() : TQUVFMXTreeViewBase(nullptr) { SetSize(400, 200); }
  ~TTestGrid() override { Destroying(); }
  // GetRowHeight reads this vector with no bounds check, so the row count must equal its size.
  // SetRows keeps the two in step.
  std::vector<double> Heights;
  fmx::TRectF CalculationRect{0, 0, 0, 0};
  // When set, GetCalculationRect returns CalculationRect instead of the base rect, which confines
  // the scroll bars in MarginsAndSmallChange.
  bool UseCalculationRect = false;

  double GetRowHeight(int ARow) override { return Heights[static_cast<size_t>(ARow)]; }
  fmx::TRectF GetCalculationRect() override {
    return UseCalculationRect ? CalculationRect : TQUVFMXTreeViewBase::GetCalculationRect();
  }
  // The empty overrides leave only the base engine's range, viewport and scroll bar arithmetic
  // running, with no columns, nodes or caches behind them.
  void UpdateColumns() override {}
  void AutoSizeColumnInternal(int, bool, bool) override {}
  void StopAnimationTimer() override {}
  void VerticalScrollPositionChanged() override {}
  void HorizontalScrollPositionChanged() override {}
  void UpdateAutoSizing() override {}
  void UpdateColumnRowCalculations(bool) override {}
  void UpdateCalculations() override {}
  void ResetNodes(bool) override {}
  void UpdateColumnsCache() override {}
  void UpdateGroupsCache() override {}
  void UpdateNodesCache(bool, bool) override {}
  // Every column is visible except the one numbered Hidden; the default of -1 hides none.
  bool IsColumnVisible(int ACol) override { return ACol != Hidden; }
  int Hidden = -1;

  // The total is 1 plus the sum of the heights. Ten rows of 25 give 251, the Max the visual range
  // test refers to.
  void SetRows(std::vector<double> AHeights) {
    Heights = std::move(AHeights);
    SetRowCount(static_cast<int>(Heights.size()));
    double sum = 1;
    for (double h : Heights) sum += h;
    FTotalRowHeight = sum;
  }
  // The view is the whole control, and the vertical bar scrolls over the rows.
  void HideBars() {
    VerticalScrollBar()->SetVisible(false);
    HorizontalScrollBar()->SetVisible(false);
  }
  // Max is set to the total with a zero viewport, so the value can reach any offset up to the
  // total. The visual range is then read from the bar's value.
  void ScrollTo(float AValue) {
    VerticalScrollBar()->SetMax(static_cast<float>(FTotalRowHeight));
    VerticalScrollBar()->SetViewportSize(0);
    VerticalScrollBar()->SetValue(AValue);
  }
  using TQUVFMXTreeViewBase::SetColPos;
  using TQUVFMXTreeViewBase::SetColumnCount;
  using TQUVFMXTreeViewBase::SetColWidths;
  using TQUVFMXTreeViewBase::SetDefaultRowHeight;
  using TQUVFMXTreeViewBase::SetRowCount;
  using TQUVFMXTreeViewBase::UpdateScrollBars;
  // Writes the totals directly, bypassing the row heights, for tests that only look at the scroll
  // bars.
  void SetTotals(double AWidth, double AHeight) {
    FTotalColumnWidth = AWidth;
    FTotalRowHeight = AHeight;
  }
};

// The walk over every row from one end, as the range is defined.
struct TRange {
  int StartRow = -1, StopRow = -1;
  double StartOffset = 0, StartY = 0, StopY = 0;
};
// Forward, y is each row's bottom edge relative to the view: the start row is the first ending
// below 0, and the stop row is the first ending at or past AH. Backward, y is each row's top edge
// counted down from ATotal: the start row is the first beginning at or above 0. Example with ten
// rows of 25, ATotal 251, AH 60 and AVp 150: y goes 76, 51, 26, 1, -24, giving StopRow 8 with
// StopY 76, and StartRow 5 with offset -24.
TRange WalkRows(const std::vector<double>& AHeights, double ATotal, double AVp, double AH, bool ABackward) {
  TRange r;
  const int n = static_cast<int>(AHeights.size());
  if (!ABackward) {
    double y = -AVp;
    for (int j = 0; j < n; ++j) {
      const double h = AHeights[static_cast<size_t>(j)];
      y += h;
      if (y > 0 && r.StartRow == -1) {
        r.StartRow = j;
        r.StartOffset = y - h;
        r.StartY = std::trunc(r.StartOffset);
      }
      if (y >= AH && r.StopRow == -1) {
        r.StopRow = j;
        r.StopY = std::trunc(y);
      }
      if (r.StartRow != -1 && r.StopRow != -1) break;
    }
  } else {
    double y = ATotal - AVp;
    for (int j = n - 1; j >= 0; --j) {
      const double h = AHeights[static_cast<size_t>(j)];
      y -= h;
      if (y <= 0 && r.StartRow == -1) {
        r.StartRow = j;
        r.StartOffset = y;
        r.StartY = std::trunc(y);
      }
      if (y < AH && r.StopRow == -1) {
        r.StopRow = j;
        r.StopY = std::trunc(y + h);
      }
      if (r.StartRow != -1 && r.StopRow != -1) break;
    }
  }
  // When the rows end inside the view, the walk never reaches AH, so the last row becomes the stop
  // row.
  if (r.StartRow >= 0 && r.StopRow == -1) r.StopRow = n - 1;
  return r;
}

// Untouched columns read the default width of 75 and the position -1. Only values that differ from
// the default take an entry.
TEST(GridEngineColumns, WidthsAndPositionsAreSparse) {
  TTestGrid grid;
  for (int c : {0, 3, 50}) {
    EXPECT_EQ(grid.GetColWidths(c), 75);
    EXPECT_EQ(grid.GetColPos(c), -1);
  }
  grid.SetColWidths(2, 120);
  EXPECT_EQ(grid.GetColWidths(2), 120);
  EXPECT_EQ(grid.ColumnWidthEntryCount(), 1);
  grid.SetColWidths(2, 75);  // back to the default: no entry
  EXPECT_EQ(grid.ColumnWidthEntryCount(), 0);
  // A negative width is stored as 0, which is not the default. Column 2 therefore keeps an entry,
  // and the count after the next call is 1.
  grid.SetColWidths(2, -10);
  EXPECT_EQ(grid.GetColWidths(2), 0);
  grid.SetColWidths(4, 75);
  EXPECT_EQ(grid.ColumnWidthEntryCount(), 1);

  grid.SetColPos(1, 80);
  // A negative position other than -1 is stored as 0, while -1 removes the entry, leaving only
  // column 3's.
  grid.SetColPos(3, -7);
  EXPECT_EQ(grid.GetColPos(1), 80);
  EXPECT_EQ(grid.GetColPos(3), 0);
  grid.SetColPos(1, -1);
  EXPECT_EQ(grid.GetColPos(1), -1);
  EXPECT_EQ(grid.ColumnPositionEntryCount(), 1);
}

TEST(GridEngineVisualRange, TenRowsOf25InAView60High) {
  struct TCase {
    float Value;
    int StartRow, StopRow;
    double StartOffset, StartY, StopY;
  };
  // Max is 251 (ten rows + 1): from 125.5 on the walk starts at the last row and measures
  // every row one unit lower.
  const TCase cases[] = {
      {0, 0, 2, 0, 0, 75},       {30, 1, 3, -5, -5, 70},     {125, 5, 7, -0, 0, 75},
      {150, 5, 8, -24, -24, 76}, {190, 7, 9, -14, -14, 61},
  };
  for (const TCase& c : cases) {
    TTestGrid grid;
    // A 60-high view with the bars hidden, so the rows are measured against the whole control
    // height.
    grid.SetSize(400, 60);
    grid.HideBars();
    grid.SetRows(std::vector<double>(10, 25));
    // Forward example at 30: the bottoms run -5, 20, 45, 70. Row 1 starts at -5, and row 3, ending
    // at 70, is the first to reach 60.
    grid.ScrollTo(c.Value);
    grid.UpdateVisualRange();
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(grid.StartRow(), c.StartRow);
    EXPECT_EQ(grid.StopRow(), c.StopRow);
    EXPECT_EQ(grid.StartOffset(), c.StartOffset);
    EXPECT_EQ(grid.StartY(), c.StartY);
    EXPECT_EQ(grid.StopY(), c.StopY);
  }
}

TEST(GridEngineVisualRange, BinarySearchFindsTheRowsOfTheWalk) {
  std::vector<double> heights;
  // Every seventh row has zero height and the rest vary between 20 and 48. The search must
  // therefore skip empty rows and cope with uneven ones.
  for (int i = 0; i < 300; ++i) heights.push_back(i % 7 == 3 ? 0 : 20 + (i * 37) % 29);
  TTestGrid grid;
  grid.SetSize(400, 130);
  grid.HideBars();
  grid.SetRows(heights);
  const double total = grid.GetTotalRowHeight();
  for (float v = 0; v < total; v += 13.25f) {
    grid.ScrollTo(v);
    grid.UpdateVisualRange();
    // The rule of walking backward beyond half of Max chooses the direction of the reference walk.
    const bool backward = v > grid.VerticalScrollBar()->Max() / 2;
    const TRange expected = WalkRows(heights, total, v, 130, backward);
    SCOPED_TRACE(v);
    EXPECT_EQ(grid.StartRow(), expected.StartRow);
    EXPECT_EQ(grid.StopRow(), expected.StopRow);
    EXPECT_EQ(grid.StartOffset(), expected.StartOffset);
    EXPECT_EQ(grid.StartY(), expected.StartY);
    EXPECT_EQ(grid.StopY(), expected.StopY);
  }
}

// With no rows and no columns, every bound stays -1.
TEST(GridEngineVisualRange, EmptyGridsAndShortRows) {
  TTestGrid grid;
  grid.HideBars();
  grid.UpdateVisualRange();
  EXPECT_EQ(grid.StartRow(), -1);
  EXPECT_EQ(grid.StopRow(), -1);
  EXPECT_EQ(grid.StartCol(), -1);
  EXPECT_EQ(grid.StopCol(), -1);

  grid.SetRows({25, 25});  // the rows end inside the view
  grid.SetColumnCount(3);  // so do the columns (3 x 75 in 400)
  grid.ScrollTo(0);
  // Two rows of 25 and three columns of 75 both end inside the 400 by 200 view, so each stop is
  // the last one.
  grid.UpdateVisualRange();
  EXPECT_EQ(grid.StartRow(), 0);
  EXPECT_EQ(grid.StopRow(), 1);
  EXPECT_EQ(grid.StartCol(), 0);
  EXPECT_EQ(grid.StopCol(), 2);
  EXPECT_EQ(grid.StartX(), 0);

  grid.SetColumnCount(8);  // 600 wide: column 5 reaches x = 450
  grid.UpdateVisualRange();
  EXPECT_EQ(grid.StopCol(), 5);
  EXPECT_EQ(grid.StopX(), 450);
}

// The count of rows that fit when scrolled to the end: two of the 25-high rows fit in 60. A value
// of 0 means everything fits without scrolling.
TEST(GridEngineViewport, RowsAndColumnsThatFit) {
  TTestGrid grid;
  grid.SetSize(400, 60);
  grid.HideBars();
  grid.SetRows(std::vector<double>(10, 25));
  EXPECT_EQ(grid.GetRowViewPortSize(), 2);
  grid.SetRows({25, 25});
  EXPECT_EQ(grid.GetRowViewPortSize(), 0);
  grid.SetRows({100, 25});  // the last row alone fits, the next one does not: at least 1
  EXPECT_EQ(grid.GetRowViewPortSize(), 1);
  grid.SetColumnCount(8);  // 75 each in 400: five fit from the end
  EXPECT_EQ(grid.GetColumnViewPortSize(), 5);
  grid.SetColumnCount(2);
  EXPECT_EQ(grid.GetColumnViewPortSize(), 0);
}

// Values are clamped to the range 0 through Max minus ViewportSize, here 0 to 400. An in-range
// fraction is kept as given.
TEST(GridEngineScrollBars, ScrollValuesAreClamped) {
  TTestGrid grid;
  fmx::TScrollBar* bar = grid.VerticalScrollBar();
  bar->SetMax(500);
  bar->SetViewportSize(100);
  grid.SetVScrollValue(-5);
  EXPECT_EQ(grid.GetVScrollValue(), 0);
  grid.SetVScrollValue(1000);
  EXPECT_EQ(grid.GetVScrollValue(), 400);
  grid.SetVScrollValue(123.5f);
  EXPECT_EQ(grid.GetVScrollValue(), 123.5f);
}

// A bar shows only when the total exceeds the view: 200 in a 200-high view does not, 201 does. The
// bar's Max is the total and its ViewportSize is the view height. Turning the permission off hides
// the bar whatever the totals.
TEST(GridEngineScrollBars, VisibilityFollowsTheTotalsAndThePermission) {
  TTestGrid grid;
  grid.SetSize(400, 200);
  grid.HideBars();  // the content is the whole control
  grid.SetTotals(100, 200);
  grid.UpdateScrollBars(true, false);
  EXPECT_FALSE(grid.VerticalScrollBar()->Visible());
  EXPECT_FALSE(grid.HorizontalScrollBar()->Visible());
  grid.SetTotals(100, 201);
  grid.UpdateScrollBars(true, false);
  EXPECT_TRUE(grid.VerticalScrollBar()->Visible());
  EXPECT_FALSE(grid.HorizontalScrollBar()->Visible());
  EXPECT_EQ(grid.VerticalScrollBar()->Max(), 201);
  EXPECT_EQ(grid.VerticalScrollBar()->ViewportSize(), 200);
  grid.SetVerticalScrollBarVisible(false);
  grid.UpdateScrollBars(true, false);
  EXPECT_FALSE(grid.VerticalScrollBar()->Visible());
}

TEST(GridEngineScrollBars, MarginsAndSmallChange) {
  TTestGrid grid;
  grid.SetSize(400, 200);
  grid.SetTotals(1000, 1000);
  grid.SetDefaultRowHeight(25.5);  // halves round to even
  grid.UpdateScrollBars(true, false);
  // The horizontal bar's right margin is the vertical bar's width plus 1, so the two bars do not
  // overlap at the corner. The vertical bar's bottom margin is -1.
  const float vWidth = grid.VerticalScrollBar()->Width();
  EXPECT_EQ(grid.HorizontalScrollBar()->Margins().Rect(), fmx::TRectF(1, 1, vWidth + 1, 1));
  EXPECT_EQ(grid.VerticalScrollBar()->Margins().Top(), 1);
  EXPECT_EQ(grid.VerticalScrollBar()->Margins().Right(), 1);
  EXPECT_EQ(grid.VerticalScrollBar()->Margins().Bottom(), -1);
  // 25.5 gives 26 here, and 24.5 gives 24 below.
  EXPECT_EQ(grid.VerticalScrollBar()->SmallChange(), 26);
  grid.SetDefaultRowHeight(24.5);
  grid.UpdateScrollBars(true, false);
  EXPECT_EQ(grid.VerticalScrollBar()->SmallChange(), 24);

  // Confined to the node area.
  grid.UseCalculationRect = true;
  grid.CalculationRect = {10, 20, 395, 193};
  // SetStretchScrollBars lays out the bars itself, since the margins are read with no
  // UpdateScrollBars call after it.
  grid.SetStretchScrollBars(false);
  // Each margin comes from the calculation rect, plus 1: left 10 + 1 = 11, right 400 - 395 + 1 =
  // 6, top 20 + 1 = 21, bottom 200 - 193 + 1 = 6.
  EXPECT_EQ(grid.HorizontalScrollBar()->Margins().Rect(), fmx::TRectF(11, 1, 6, 1));
  EXPECT_EQ(grid.VerticalScrollBar()->Margins().Top(), 21);
  EXPECT_EQ(grid.VerticalScrollBar()->Margins().Bottom(), 6);
}

TEST(GridEngineStretch, ColumnsTakeTheWidth) {
  TTestGrid grid;
  grid.SetColumnCount(8);
  // Index 8 is one past the eight columns, and the stretch throws with this message.
  try {
    grid.StretchColumn(false, 8, -1);
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Stretch column index out of range");
  }
  // Stretching all columns splits 400 evenly: 400 / 8 = 50 each.
  grid.StretchColumn(true, 8, 400);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(grid.GetColWidths(c), 50);
  grid.StretchColumn(false, -1, 400);  // the last column takes what the others leave
  EXPECT_EQ(grid.GetColWidths(7), 50);
  grid.SetColWidths(0, 100);
  grid.StretchColumn(false, -1, 400);
  EXPECT_EQ(grid.GetColWidths(7), 0);  // 400 - 100 - 6 x 50 = 0
  grid.Hidden = 7;  // a hidden stretch column takes nothing, where it would show
  grid.SetColWidths(7, 0);
  grid.SetColWidths(0, 50);
  grid.StretchColumn(false, -1, 400);
  // Column 7 is skipped because it is hidden, so its width stays 0 even though 400 - 7 x 50 = 50
  // would be left.
  EXPECT_EQ(grid.GetColWidths(7), 0);
  grid.Hidden = -1;
  grid.SetColumnCount(1);
  // A single column takes the whole width given, here 333.
  grid.StretchColumn(false, 0, 333);
  EXPECT_EQ(grid.GetColWidths(0), 333);
}

TEST(GridEngineVersion, FourBytesJoined) {
  TTestGrid grid;
  // The four numbers are joined with dots in order, each written in decimal.
  EXPECT_EQ(grid.GetVersionNumber(1, 5, 1, 0), "1.5.1.0");
  EXPECT_EQ(grid.GetVersionNumber(2, 0, 255, 7), "2.0.255.7");
}

// ---- Update protocol

TEST(GridEngineUpdate, OneRebuildAtTheOutermostEnd) {
  // TTestTreeView counts its rebuilds in Rebuilds. Nested brackets rebuild once, at the outermost
  // EndUpdate, however many changes were made inside them.
  TTestTreeView tree;
  const int before = tree.Rebuilds;
  tree.BeginUpdate(false);
  tree.BeginUpdate(false);
  tree.Columns()->Add();
  tree.AddNode(nullptr);
  tree.EndUpdate();
  EXPECT_EQ(tree.Rebuilds, before);
  tree.EndUpdate();
  EXPECT_EQ(tree.Rebuilds, before + 1);
  EXPECT_EQ(tree.UpdateCount(), 0);
  EXPECT_TRUE(tree.NodeListBuilt());

  // BeginUpdate(True) makes that rebuild build the node list again.
  TQUVFMXTreeViewVirtualNode* old = tree.Row(0);
  // BeginUpdate(true) drops the node list at once, and the rebuild creates new virtual nodes, so
  // row 0's pointer changes.
  tree.BeginUpdate(true);
  EXPECT_FALSE(tree.NodeListBuilt());
  tree.EndUpdate();
  EXPECT_TRUE(tree.NodeListBuilt());
  EXPECT_NE(tree.Row(0), old);
}

TEST(GridEngineUpdate, AFrameworkBracketKeepsTheCount) {
  // The parent's BeginUpdate reaches the tree as a bracket of its own, raising its count to 1. The
  // parent's EndUpdate closes it with one rebuild.
  fmx::TControl parent(nullptr);
  auto* tree = new TTestTreeView(&parent);
  tree->SetParent(&parent);
  const int before = tree->Rebuilds;
  parent.BeginUpdate();  // reaches the tree as the framework's own bracket
  EXPECT_EQ(tree->UpdateCount(), 1);
  parent.EndUpdate();
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_EQ(tree->Rebuilds, before + 1);
  tree->BeginUpdate(false);
  tree->EndUpdate();
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_EQ(tree->Rebuilds, before + 2);
  tree->EndUpdate();  // an end without a begin changes nothing
  EXPECT_EQ(tree->UpdateCount(), 0);
}

TEST(GridEngineUpdate, FlagsAndCountSurviveAFailingRebuild) {
  // A stretch index past the only column makes every rebuild throw. The count and
  // BlockScrollingUpdate must still be reset afterwards, both from EndUpdate and from a direct
  // UpdateTreeViewCache.
  TTestTreeView tree;
  tree.Columns()->Add();
  tree.Stretch = true;
  tree.StretchColumnIndex = 5;  // beyond the one column
  tree.BeginUpdate(false);
  EXPECT_THROW(tree.EndUpdate(), rtl::Exception);
  EXPECT_EQ(tree.UpdateCount(), 0);
  EXPECT_FALSE(tree.BlockScrollingUpdate());
  EXPECT_THROW(tree.UpdateTreeViewCache(), rtl::Exception);
  EXPECT_FALSE(tree.BlockScrollingUpdate());
  // Once the setting is right the tree lays itself out again.
  tree.StretchColumnIndex = 0;
  tree.UpdateTreeViewCache();
  tree.UpdateTreeViewCache();  // now without the bars the first pass found
  // With a valid index, the single column fills the content width.
  EXPECT_EQ(tree.GetColWidths(0), tree.GetContentRect().Width());
}

TEST(GridEngineUpdate, AFailingEndClosesEveryBracket) {
  // The tree's rebuild fails inside its parent's bracket: the parent's bracket ends all the same.
  fmx::TControl parent(nullptr);
  auto* tree = new TTestTreeView(&parent);
  tree->SetParent(&parent);
  tree->Columns()->Add();
  tree->Stretch = true;
  tree->StretchColumnIndex = 5;
  // The tree's failing rebuild raises out of the parent's EndUpdate, yet neither control is left
  // updating.
  parent.BeginUpdate();
  EXPECT_THROW(parent.EndUpdate(), rtl::Exception);
  EXPECT_FALSE(parent.IsUpdating());
  EXPECT_FALSE(tree->IsUpdating());
  EXPECT_EQ(tree->UpdateCount(), 0);
  // Stretch is turned off so the next EndUpdate can fail only through the child's resize handler.
  tree->Stretch = false;

  // The framework's own end of the tree's bracket fails (a child's resize handler raises):
  // the tree's count goes down with it.
  auto* kid = new fmx::TControl(tree);
  kid->SetParent(tree);
  tree->BeginUpdate(false);
  // Aligned to the client area, the child is resized when the tree's EndUpdate lays it out, which
  // is where the handler raises.
  kid->SetAlign(fmx::TAlignLayout::Client);
  kid->OnResize = [](fmx::TFmxObject*) { throw std::runtime_error("resize"); };
  EXPECT_THROW(tree->EndUpdate(), std::runtime_error);
  EXPECT_FALSE(tree->IsUpdating());
  EXPECT_EQ(tree->UpdateCount(), 0);
  // Cleared so that a later resize of the child does not raise again.
  kid->OnResize = nullptr;
}

}  // namespace
