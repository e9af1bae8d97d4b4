// Painting a tree on a form: the order of the layers, the events around every element, the
// fills of rows by state, tree lines, pictures, header cells, borders and cell texts, read
// from a recording canvas and from the pixels it painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/fmx/Screen.h"
#include "tests/platform/fmx/FmxTestSupport.h"
#include "tests/treeview/PaintTestSupport.h"

namespace treeview::test {
namespace {

using fmx::test::PixelHex;

float Int(double AValue) { return float(std::trunc(AValue)); }

// The index of the first op named AOp (or starting with it) at or after AFrom, or -1.
int Find(const TRecordingCanvas& C, const std::string& AOp, int AFrom = 0) {
  // The rfind(AOp, 0) == 0 test is a prefix match, so "Node " finds a row mark such as "Node 0",
  // while a bare "Node" would also stop at "NodeColumns"; callers pick the mark text with that in
  // mind.
  for (int i = AFrom; i < int(C.Ops.size()); ++i)
    if (C.Ops[size_t(i)].Op.rfind(AOp, 0) == 0) return i;
  // Callers that index Ops with this result through size_t must already know the mark is present,
  // since -1 would turn into a huge index.
  return -1;
}

// The ops between the mark AMark and the next mark of a layer or row.
std::vector<TCanvasOp> Within(const TRecordingCanvas& C, const std::string& AMark) {
  // Collects the ops recorded for one layer or row, leaving out the mark itself; if the mark is
  // never found, the result is empty.
  std::vector<TCanvasOp> ops;
  const int start = Find(C, AMark);
  if (start < 0) return ops;
  for (size_t i = size_t(start) + 1; i < C.Ops.size(); ++i) {
    const std::string& op = C.Ops[i].Op;
    // Any op that starts another row, header, group or layer ends the run. "Column" and "Group"
    // are prefixes, so they also stop at "ColumnTop 0" or "GroupBottom 0". Ops such as Clip or
    // FillRect never stop it.
    if (op.rfind("Node ", 0) == 0 || op.rfind("Column", 0) == 0 || op.rfind("Group", 0) == 0 || op == "Borders" ||
        op == "EmptySpaces" || op == "NodeColumns")
      break;
    ops.push_back(C.Ops[i]);
  }
  return ops;
}

// Matches op names exactly, unlike Find's prefix match, so "DrawRect" does not pick up
// "DrawRectSides".
std::vector<TCanvasOp> OfKind(const std::vector<TCanvasOp>& AOps, const std::string& AOp) {
  std::vector<TCanvasOp> ops;
  for (const TCanvasOp& op : AOps)
    if (op.Op == AOp) ops.push_back(op);
  return ops;
}

// True only when a single FillText op carries exactly AText; a text drawn in several pieces does
// not match.
bool HasText(const std::vector<TCanvasOp>& AOps, const std::string& AText) {
  for (const TCanvasOp& op : AOps)
    if (op.Op == "FillText" && op.Text == AText) return true;
  return false;
}

// A solid picture of one colour.
std::shared_ptr<fmx::TBitmap> Solid(int AWidth, int AHeight, fmx::TAlphaColor AColor) {
  // Builds a bitmap of the given size and clears every pixel to AColor, for tests that compare the
  // painted pixels with that colour.
  auto b = std::make_shared<fmx::TBitmap>(AWidth, AHeight);
  b->Clear(AColor);
  return b;
}

// Sets the screen scale override for as long as the object lives and passes 0 on destruction. The
// override therefore ends with the scope even when an ASSERT returns from the test early.
class TScaleOverride {
 public:
  explicit TScaleOverride(float AScale) { fmx::TScreenService::SetScreenScaleOverride(AScale); }
  ~TScaleOverride() { fmx::TScreenService::SetScreenScaleOverride(0); }
};

// ---- Layers

TEST(TreeViewPaintTest, PaintsTheLayersInOrderEachListInItsOwnClip) {
  // The initializer list gives the column widths (two columns of 100), followed by the size of the
  // painted area.
  TPaintedTree t({100, 100}, 300, 260);
  TPaintTreeView& tree = *t.Tree;
  tree.SetStretchScrollBars(false);
  // Headers and group rows at both top and bottom, so each of the eight layers has something to
  // paint.
  tree.ColumnsAppearance()->SetLayouts({tclTop, tclBottom});
  tree.GroupsAppearance()->SetLayouts({tglTop, tglBottom});
  TQUVFMXTreeViewGroup* g = tree.Groups()->Add();
  g->SetStartColumn(0);
  g->SetEndColumn(1);
  t.Add(nullptr, {"a", "b"});
  t.Add(nullptr, {"c", "d"});
  auto c = t.Paint();

  // Builds the sequence of layers from the mark ops: the first word of each mark is taken, and
  // consecutive repeats are collapsed. For example, "Node 0" and "Node 1" in a row give one "Node"
  // entry.
  std::vector<std::string> layers;
  for (const TCanvasOp& op : c->Ops) {
    // Marks without a space, such as "Borders", give npos from find, so substr keeps the whole
    // name.
    std::string layer = op.Op.substr(0, op.Op.find(' '));
    if (layer == "Node" || layer.rfind("Column", 0) == 0 || layer.rfind("Group", 0) == 0 || layer == "Borders" ||
        layer == "EmptySpaces" || layer == "NodeColumns")
      if (layers.empty() || layers.back() != layer) layers.push_back(layer);
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"EmptySpaces", "NodeColumns", "Node", "ColumnTop", "ColumnBottom",
                                              "GroupTop", "GroupBottom", "Borders"}));
  // The control's fill and frame come first.
  EXPECT_LT(Find(*c, "FillRect"), Find(*c, "EmptySpaces"));
  // The first FillRect on the canvas carries the control's own fill colour.
  EXPECT_EQ(c->Ops[size_t(Find(*c, "FillRect"))].Fill, tree.Fill().Color());

  // The clip each layer starts in: the last clip before its first element.
  auto clipBefore = [&](const std::string& AMark) {
    const int at = Find(*c, AMark);
    for (int i = at; i >= 0; --i)
      if (c->Ops[size_t(i)].Op == "Clip") return c->Ops[size_t(i)].Rect;
    return fmx::TRectF{};
  };
  fmx::TRectF nodes = tree.GetContentClipRect();
  EXPECT_EQ(clipBefore("NodeColumns"), nodes);
  // Row painting is expected to clip one pixel wider on the right than the column backgrounds.
  nodes.Right += 1;
  EXPECT_EQ(clipBefore("Node "), nodes);
  fmx::TRectF r = tree.GetColumnsTopRect();
  // The top header clip reaches one pixel below the header rectangle, and the bottom header clip
  // (and likewise the group clips) one pixel above it.
  r.Bottom += 1;
  EXPECT_EQ(clipBefore("ColumnTop"), r);
  r = tree.GetColumnsBottomRect();
  r.Top -= 1;
  EXPECT_EQ(clipBefore("ColumnBottom"), r);
  r = tree.GetGroupsTopRect();
  r.Bottom += 1;
  EXPECT_EQ(clipBefore("GroupTop"), r);
  r = tree.GetGroupsBottomRect();
  r.Top -= 1;
  EXPECT_EQ(clipBefore("GroupBottom"), r);
  // Depth 0 after painting means every save or clip pushed during the paint was popped again.
  EXPECT_EQ(c->Depth, 0);
}

// ---- Events

TEST(TreeViewPaintTest, EveryBeforeEventHasItsAfterEventWithTheSameRectangleCopy) {
  TPaintedTree t({100, 100, 100}, 340, 200);
  TPaintTreeView& tree = *t.Tree;
  tree.SetStretchScrollBars(false);
  // Gives the column stroke a colour, so node-column frames are drawn and their events are counted
  // too.
  tree.ColumnStroke().SetColor(0xFF00FF00);
  tree.GroupsAppearance()->SetLayouts({tglTop});
  tree.Groups()->Add()->SetEndColumn(1);
  TQUVFMXTreeViewNode* a = t.Add(nullptr, {"a", "b", "c"});
  // A check box in column 1, an icon in column 2 and a child, so row a raises check, icon and
  // expand events.
  a->SetCheckType(1, tvntCheckBox);
  a->SetCollapsedIcon(2, false, Solid(8, 8, 0xFFFF0000).get());
  t.Add(a, {"child"});
  std::map<std::string, int> before, after;
  std::map<std::string, fmx::TRectF> lastBefore, mismatch;
  auto on = [&](std::string AName, fmx::TRectF& ARect) {
    lastBefore[AName] = ARect;
    ++before[AName];
    // R is the handler's by-value parameter, so this assignment changes only that copy; the after
    // event must still report the element's original rectangle, and the mismatch map catches it if
    // it does not.
    ARect = {0, 0, 1, 1};  // a copy: the element keeps its own
  };
  auto off = [&](std::string AName, const fmx::TRectF& ARect) {
    ++after[AName];
    // Compares with the most recent before rectangle of the same name. This relies on each after
    // event following its own before event, with no other element of that kind in between.
    if (!(lastBefore[AName] == ARect)) mismatch[AName] = ARect;
  };
  tree.OnBeforeDrawNode = [&](auto, auto&, fmx::TRectF R, auto, bool&, bool&) { on("Node", R); };
  tree.OnAfterDrawNode = [&](auto, auto&, fmx::TRectF R, auto) { off("Node", R); };
  tree.OnBeforeDrawNodeText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto&, bool&) { on("NodeText", R); };
  tree.OnAfterDrawNodeText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto&) { off("NodeText", R); };
  tree.OnBeforeDrawNodeIcon = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, bool&) { on("Icon", R); };
  tree.OnAfterDrawNodeIcon = [&](auto, auto&, fmx::TRectF R, auto, auto, auto) { off("Icon", R); };
  tree.OnBeforeDrawNodeCheck = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, bool&) { on("Check", R); };
  tree.OnAfterDrawNodeCheck = [&](auto, auto&, fmx::TRectF R, auto, auto, auto) { off("Check", R); };
  tree.OnBeforeDrawNodeExpand = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, bool&) { on("Expand", R); };
  tree.OnAfterDrawNodeExpand = [&](auto, auto&, fmx::TRectF R, auto, auto, auto) { off("Expand", R); };
  tree.OnBeforeDrawColumn = [&](auto, auto&, fmx::TRectF R, auto, bool&, bool&) { on("Column", R); };
  tree.OnAfterDrawColumn = [&](auto, auto&, fmx::TRectF R, auto) { off("Column", R); };
  tree.OnBeforeDrawNodeColumn = [&](auto, auto&, fmx::TRectF R, auto, bool&, bool&) { on("NodeColumn", R); };
  tree.OnAfterDrawNodeColumn = [&](auto, auto&, fmx::TRectF R, auto) { off("NodeColumn", R); };
  tree.OnBeforeDrawColumnHeader = [&](auto, auto&, fmx::TRectF R, auto, auto, bool&, bool&) { on("Header", R); };
  tree.OnAfterDrawColumnHeader = [&](auto, auto&, fmx::TRectF R, auto, auto) { off("Header", R); };
  tree.OnBeforeDrawColumnText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto&, bool&) { on("HeaderText", R); };
  tree.OnAfterDrawColumnText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto&) { off("HeaderText", R); };
  tree.OnBeforeDrawGroup = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, auto, bool&, bool&) { on("Group", R); };
  tree.OnAfterDrawGroup = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, auto) { off("Group", R); };
  tree.OnBeforeDrawGroupText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, auto, auto&, bool&) {
    on("GroupText", R);
  };
  tree.OnAfterDrawGroupText = [&](auto, auto&, fmx::TRectF R, auto, auto, auto, auto, auto&) { off("GroupText", R); };
  tree.OnBeforeDrawColumnEmptySpace = [&](auto, auto&, fmx::TRectF R, auto, bool&, bool&) { on("ColumnSpace", R); };
  tree.OnAfterDrawColumnEmptySpace = [&](auto, auto&, fmx::TRectF R, auto) { off("ColumnSpace", R); };
  tree.OnBeforeDrawGroupEmptySpace = [&](auto, auto&, fmx::TRectF R, auto, bool&, bool&) { on("GroupSpace", R); };
  tree.OnAfterDrawGroupEmptySpace = [&](auto, auto&, fmx::TRectF R, auto) { off("GroupSpace", R); };
  t.Paint();
  for (const char* name : {"Node", "NodeText", "Icon", "Check", "Expand", "Column", "NodeColumn", "Header",
                           "HeaderText", "Group", "GroupText", "ColumnSpace", "GroupSpace"}) {
    // Each kind must fire at least once, and its before and after counts must be equal.
    EXPECT_GT(before[name], 0) << name;
    EXPECT_EQ(before[name], after[name]) << name;
  }
  // The streamed message is evaluated only when the expectation fails, so begin() is never
  // dereferenced on an empty map.
  EXPECT_TRUE(mismatch.empty()) << mismatch.begin()->first;
}

TEST(TreeViewPaintTest, ABeforeNodeHandlerShadesVetoesOrDropsTheBackground) {
  TPaintedTree t({100, 100, 100}, 320, 200);
  TPaintTreeView& tree = *t.Tree;
  for (const char* text : {"zero", "one", "two", "three"}) t.Add(nullptr, {text});
  // Row 3 is selected so the check below can show that dropping the default drawing also drops the
  // selection fill.
  tree.Select(t.Row(3));
  int afterRow1 = 0;
  // Row 1 changes the canvas fill before the background is painted, row 2 vetoes the whole node,
  // and row 3 keeps its text but turns off the default background.
  tree.OnBeforeDrawNode = [](auto, fmx::TCanvas& C, auto, TQUVFMXTreeViewVirtualNode* N, bool& AAllow,
                             bool& ADefault) {
    if (N->Row() == 1) C.Fill().SetColor(0xFFF5F5F5);  // the viewer's odd-row shading
    if (N->Row() == 2) AAllow = false;
    if (N->Row() == 3) ADefault = false;
  };
  tree.OnAfterDrawNode = [&](auto, auto&, auto, TQUVFMXTreeViewVirtualNode* N) { afterRow1 += N->Row() == 2; };
  auto c = t.Paint();
  // The vertical centre of a row's draw rectangle; x = 250 in the checks lies in the third column.
  auto y = [&](int ARow) { return int(t.Row(ARow)->Cache()->DrawRect().CenterPoint().Y); };
  EXPECT_EQ(PixelHex(c->Target(), 250, y(0)), "FFFFFFFF");
  EXPECT_EQ(PixelHex(c->Target(), 250, y(1)), "FFF5F5F5");
  // Row 3 is selected, yet with the default drawing off no fill reaches the pixels and the default
  // white shows.
  EXPECT_EQ(PixelHex(c->Target(), 250, y(3)), "FFFFFFFF");  // selected, but no fill
  EXPECT_FALSE(HasText(Within(*c, "Node 2"), "two"));
  // A vetoed node raises no after event.
  EXPECT_EQ(afterRow1, 0);
  EXPECT_TRUE(HasText(Within(*c, "Node 3"), "three"));
  // Row 3 still draws its text but records no FillRect inside its row section.
  EXPECT_TRUE(OfKind(Within(*c, "Node 3"), "FillRect").empty());
}

TEST(TreeViewPaintTest, AHandlerThatRaisesLeavesEverySaveRestored) {
  TPaintedTree t;
  t.Add(nullptr, {"a", "b"});
  // Only column 1 raises, after column 0's text has already gone through the save and restore
  // path.
  t.Tree->OnBeforeDrawNodeText = [](auto, auto&, auto, int AColumn, auto, auto&, bool&) {
    if (AColumn == 1) throw std::runtime_error("handler");
  };
  std::unique_ptr<TRecordingCanvas> c;
  auto canvas = std::make_unique<TRecordingCanvas>(300, 200);
  // The scene must begin before painting, or the depth check below would say nothing.
  ASSERT_TRUE(canvas->BeginScene());
  // The handler's exception leaves PaintTo and reaches the test.
  EXPECT_THROW(t.Tree->PaintTo(*canvas, {0, 0, 300, 200}), std::runtime_error);
  canvas->EndScene();
  // All saves made before the throw were restored while the stack unwound.
  EXPECT_EQ(canvas->Depth, 0);
}

// ---- Rows by state

TEST(TreeViewPaintTest, SelectionAreaTextColoursAndTheFocusFrame) {
  struct TCase {
    TQUVFMXTreeViewSelectionArea Area;
    const char* Name;
  };
  // One pass per selection area, each on a fresh tree.
  for (TCase k : {TCase{tsaFull, "full"}, TCase{tsaFromText, "from text"}, TCase{tsaFromLevel, "from level"}}) {
    TPaintedTree t;
    TPaintTreeView& tree = *t.Tree;
    tree.NodesAppearance()->SetSelectionArea(k.Area);
    TQUVFMXTreeViewNode* p = t.Add(nullptr, {"parent"});
    t.Add(p, {"child", "x"});
    // Expanding makes the child row 1, indented one level, so the three areas give different left
    // edges.
    tree.ExpandAll();
    tree.Select(t.Row(1));
    auto c = t.Paint();
    TQUVFMXTreeViewVirtualNode* n = t.Row(1);
    std::vector<TCanvasOp> fills = OfKind(Within(*c, "Node 1"), "FillRect");
    ASSERT_FALSE(fills.empty()) << k.Name;
    EXPECT_EQ(fills[0].Fill, tree.NodesAppearance()->SelectedFill().Color()) << k.Name;
    // Full selection starts at 1.5. From-text starts at the first text rectangle, and from-level
    // starts at the row's draw rectangle. All three end at the draw rectangle's right edge.
    const float left = k.Area == tsaFull       ? 1.5f
                       : k.Area == tsaFromText ? n->TextRects()[0].Left
                                               : n->Cache()->DrawRect().Left;
    EXPECT_EQ(fills[0].Rect.Left, left) << k.Name;
    EXPECT_EQ(fills[0].Rect.Right, n->Cache()->DrawRect().Right) << k.Name;
    // Every text of the selected row is painted white.
    for (const TCanvasOp& op : OfKind(Within(*c, "Node 1"), "FillText")) EXPECT_EQ(op.Fill, 0xFFFFFFFFu) << k.Name;
  }

  TPaintedTree t;
  TPaintTreeView& tree = *t.Tree;
  t.Add(nullptr, {"on"});
  t.Add(nullptr, {"off"})->SetEnabled(false);
  tree.Focus(t.Row(0));
  // Returns the first dotted DrawRect of row 0, or a default op whose empty Op name signals that
  // there is no focus frame.
  auto dotted = [&](const TRecordingCanvas& C) {
    for (const TCanvasOp& op : OfKind(Within(C, "Node 0"), "DrawRect"))
      if (op.Dash == fmx::TStrokeDash::Dot) return op;
    return TCanvasOp{};
  };
  auto c = t.Paint();
  // The disabled row's text is drawn in 0xFFC0C0C0.
  EXPECT_EQ(OfKind(Within(*c, "Node 1"), "FillText").at(0).Fill, 0xFFC0C0C0u);
  EXPECT_EQ(dotted(*c).Op, "");  // neither focus nor ShowFocus
  // The frame needs ShowFocus, a focused node and the control itself holding focus; the three
  // paints add these one at a time.
  tree.NodesAppearance()->SetShowFocus(true);
  EXPECT_EQ(dotted(*t.Paint()).Op, "");  // no focus
  tree.SetFocus();
  ASSERT_TRUE(tree.IsFocused());
  const TCanvasOp frame = dotted(*t.Paint());
  ASSERT_EQ(frame.Op, "DrawRect");
  EXPECT_EQ(frame.Stroke, 0xFF808080u);
  fmx::TRectF inner = t.Row(0)->Cache()->DrawRect();
  // The focus frame is the row's draw rectangle inset by 2 pixels on each side.
  InflateRectEx(inner, -2, -2);
  EXPECT_EQ(frame.Rect, inner);
}

// ---- Pictures

TEST(TreeViewPaintTest, ExpandSignsCentredAtTheirOwnSizeAndLargeFormsAtHalfOnAScaledScreen) {
  TPaintedTree t;
  TPaintTreeView& tree = *t.Tree;
  // Two roots with one child each; only the first is expanded, so "shut" is row 2.
  TQUVFMXTreeViewNode* open = t.Add(nullptr, {"open"});
  t.Add(open, {"x"});
  TQUVFMXTreeViewNode* shut = t.Add(nullptr, {"shut"});
  t.Add(shut, {"y"});
  tree.ExpandNode(open, false);
  TQUVFMXTreeViewNodesAppearance& a = *tree.NodesAppearance();
  // Both pictures must exist, or the bitmap checks below would pass over nothing.
  ASSERT_FALSE(a.ExpandNodeIcon().IsEmpty());
  ASSERT_FALSE(a.CollapseNodeIconLarge().IsEmpty());
  auto c = t.Paint();
  for (int row : {0, 2}) {
    // Expand rectangles are 15 by 15, the size the centring sums below rely on.
    const fmx::TRectF e = t.Row(row)->ExpandRects()[0];
    ASSERT_EQ(e.Width(), 15);
    ASSERT_EQ(e.Height(), 15);
    // The expanded row shows the collapse picture, and the collapsed row the expand picture.
    const fmx::TBitmap& icon = row == 0 ? a.CollapseNodeIcon() : a.ExpandNodeIcon();
    std::vector<TCanvasOp> bitmaps = OfKind(Within(*c, "Node " + std::to_string(row)), "DrawBitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].Bitmap, &icon);
    // Centres the picture in the 15-pixel box and truncates. For example, a 9-pixel icon at e.Left
    // 20 gives Int(3 + 20) = 23.
    const float x = Int((15 - icon.Width()) / 2.0 + e.Left), y = Int((15 - icon.Height()) / 2.0 + e.Top);
    EXPECT_EQ(bitmaps[0].Rect, (fmx::TRectF{x, y, x + icon.Width(), y + icon.Height()}));
    // The icon's own pixels land there.
    const int cx = icon.Width() / 2, cy = icon.Height() / 2;
    // The centre pixel of the drawn picture must equal the icon's own centre pixel.
    EXPECT_EQ(PixelHex(c->Target(), int(x) + cx, int(y) + cy), PixelHex(icon, cx, cy)) << row;
  }

  // With the screen scale at 2 the large form is chosen and drawn at half its size: 22 pixels wide
  // becomes 11, centred as Int(2 + e.Left).
  TScaleOverride scale(2);
  auto c2 = t.Paint(2);
  const fmx::TRectF e = t.Row(0)->ExpandRects()[0];
  std::vector<TCanvasOp> bitmaps = OfKind(Within(*c2, "Node 0"), "DrawBitmap");
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0].Bitmap, &a.CollapseNodeIconLarge());
  EXPECT_EQ(a.CollapseNodeIconLarge().Width(), 22);
  EXPECT_EQ(bitmaps[0].Rect.Width(), 11);
  EXPECT_EQ(bitmaps[0].Rect.Left, Int((15 - 11) / 2.0 + e.Left));
}

TEST(TreeViewPaintTest, ASmallOnlyIconShowsOnAScaledScreen) {
  TPaintedTree t;
  // Only a 16-by-16 picture is given under the name "info", with no large form.
  TQUVFMXBitmapContainer container(nullptr);
  TQUVFMXBitmapItem* item = container.Items().Add();
  item->SetName("info");
  item->Bitmap() = *Solid(16, 16, 0xFF0000FF);
  t.Tree->SetBitmapContainer(&container);
  t.Add(nullptr, {"", "level"})->SetCollapsedIconName(0, false, "info");
  TScaleOverride scale(2);
  auto c = t.Paint(2);
  std::vector<TCanvasOp> bitmaps = OfKind(Within(*c, "Node 0"), "DrawBitmap");
  ASSERT_EQ(bitmaps.size(), 1u);
  // The small picture fills the node's bitmap rectangle at its own 16 logical pixels, even on a
  // scaled screen.
  EXPECT_EQ(bitmaps[0].Rect, t.Row(0)->BitmapRects()[0]);
  EXPECT_EQ(bitmaps[0].Rect.Width(), 16);
  const fmx::TPointF centre = bitmaps[0].Rect.CenterPoint();
  // The target holds device pixels at scale 2, so the logical centre is doubled before sampling.
  EXPECT_EQ(PixelHex(c->Target(), int(centre.X * 2), int(centre.Y * 2)), "FF0000FF");
  // The container is declared after t and is destroyed first, so the tree drops its pointer to it
  // here.
  t.Tree->SetBitmapContainer(nullptr);
}

TEST(TreeViewPaintTest, APictureWiderThanItsColumnLeavesTheNextCellAlone) {
  // A red icon in a column of 10 pixels, a red expand sign in an expand column of 10 pixels:
  // red shows in that cell and nowhere right of it.
  struct TCase {
    const char* Picture;
    std::initializer_list<double> Widths;
    int Column;
  };
  for (const TCase& k : {TCase{"icon", {100, 10, 100}, 1}, TCase{"expand sign", {10, 100, 100}, 0}}) {
    SCOPED_TRACE(k.Picture);
    // In the first case column 1 is 10 wide; in the second, column 0 is.
    TPaintedTree t(k.Widths);
    TQUVFMXBitmapContainer container(nullptr);
    TQUVFMXBitmapItem* item = container.Items().Add();
    item->SetName("red");
    item->Bitmap() = *Solid(16, 16, 0xFFFF0000);
    t.Tree->SetBitmapContainer(&container);
    // The expand sign is replaced by a red 15-by-15 picture, wider than the 10-pixel column.
    t.Tree->NodesAppearance()->ExpandNodeIcon() = *Solid(15, 15, 0xFFFF0000);
    TQUVFMXTreeViewNode* n = t.Add(nullptr, {"", "", ""});
    if (k.Column == 1)
      n->SetCollapsedIconName(1, false, "red");
    else
      t.Add(n, {""});
    auto c = t.Paint();
    ASSERT_FALSE(OfKind(Within(*c, "Node 0"), "DrawBitmap").empty());
    const fmx::TRectF cell = t.Row(0)->TextRects()[size_t(k.Column)];
    int inside = 0, outside = 0;
    // Scans the cell's rows across the whole target. Red left of the rounded-up right edge counts
    // as inside, and any red further right counts as outside.
    for (int y = int(cell.Top); y < int(cell.Bottom); ++y)
      for (int x = 0; x < int(c->Target().Width()); ++x)
        if (c->Target().Pixel(x, y) == 0xFFFF0000u) ++(x < int(std::ceil(cell.Right)) ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // Detached inside the loop, since this pass's container is destroyed before its tree.
    t.Tree->SetBitmapContainer(nullptr);
  }
}

TEST(TreeViewPaintTest, CheckAndRadioPicturesStretchIntoTheCheckRectangles) {
  TPaintedTree t;
  TQUVFMXTreeViewNode* n = t.Add(nullptr, {"box", "radio"});
  n->SetCheckType(0, tvntCheckBox);
  n->SetCheckType(1, tvntRadioButton);
  // An unchecked box in column 0 and a checked radio button in column 1.
  n->SetChecked(1, true);
  auto c = t.Paint();
  // Made on first need, also when no style adoption made them.
  ASSERT_NE(t.Tree->UnCheckedChk(), nullptr);
  ASSERT_NE(t.Tree->CheckedRd(), nullptr);
  std::vector<TCanvasOp> bitmaps = OfKind(Within(*c, "Node 0"), "DrawBitmap");
  // One picture per check rectangle, in column order, each drawn exactly into its rectangle
  // whatever the picture's own size.
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[0].Bitmap, t.Tree->UnCheckedChk());
  EXPECT_EQ(bitmaps[0].Rect, t.Row(0)->CheckRects()[0]);
  EXPECT_EQ(bitmaps[1].Bitmap, t.Tree->CheckedRd());
  EXPECT_EQ(bitmaps[1].Rect, t.Row(0)->CheckRects()[1]);
}

// ---- Lines

TEST(TreeViewPaintTest, TreeLinesOfFirstMiddleAndLastRootsAndNestedLastChildren) {
  TPaintedTree t({200}, 300, 260);
  TQUVFMXTreeViewNode* r0 = t.Add(nullptr, {"r0"});
  t.Add(r0, {"c0"});
  TQUVFMXTreeViewNode* last = t.Add(r0, {"c1"});
  t.Add(last, {"g"});
  t.Add(nullptr, {"r1"});
  t.Add(nullptr, {"r2"});
  // Rows after expanding: 0 r0, 1 c0, 2 c1, 3 g, 4 r1, 5 r2.
  t.Tree->ExpandAll();
  auto c = t.Paint();
  // The vertical lines of a row as (x, top, bottom).
  auto verticals = [&](int ARow) {
    std::vector<std::array<float, 3>> lines;
    for (const TCanvasOp& op : OfKind(Within(*c, "Node " + std::to_string(ARow)), "DrawLine"))
      if (op.P1.X == op.P2.X) lines.push_back({op.P1.X, op.P1.Y, op.P2.Y});
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  // x is the expand box centre snapped to a pixel centre. The row gives a top, a bottom and the
  // two half-pixel lines around its middle. For example, top 40 and height 20 give 40.5, 49.5,
  // 50.5 and 59.5.
  auto geometry = [&](int ARow) {
    const fmx::TRectF r = t.Row(ARow)->Cache()->DrawRect();
    const float x = Int(t.Row(ARow)->ExpandRects()[0].Left + 7.5) + 0.5f;
    const float mid = r.Top + r.Height() / 2;
    return std::array<float, 5>{x, Int(r.Top) + 0.5f, Int(mid) - 0.5f, Int(mid) + 0.5f, Int(r.Bottom) - 0.5f};
  };
  using TLines = std::vector<std::array<float, 3>>;
  auto [x0, top0, up0, down0, bottom0] = geometry(0);
  EXPECT_EQ(verticals(0), (TLines{{x0, down0, bottom0}}));  // first root: lower half
  auto [x4, top4, up4, down4, bottom4] = geometry(4);
  EXPECT_EQ(verticals(4), (TLines{{x4, top4, bottom4}}));  // middle root: full
  auto [x5, top5, up5, down5, bottom5] = geometry(5);
  EXPECT_EQ(verticals(5), (TLines{{x5, top5, up5}}));  // last root: upper half
  // The nested last child c1: to its middle, and its root's line on to r1.
  auto [x2, top2, up2, down2, bottom2] = geometry(2);
  // c1 is a last child, so its own line stops at the middle. r0's line, expected 20 pixels to the
  // left, runs the whole row because r1 and r2 follow.
  EXPECT_EQ(verticals(2), (TLines{{x2 - 20, top2, bottom2}, {x2, top2, up2}}));
  // g, last child of a last child: its own half line and the root's line only.
  auto [x3, top3, up3, down3, bottom3] = geometry(3);
  EXPECT_EQ(verticals(3), (TLines{{x3 - 40, top3, bottom3}, {x3, top3, up3}}));
}

TEST(TreeViewPaintTest, SeparatorsFrameOnlyInnerColumnsOfThreeOrMore) {
  // Three column counts, each on a fresh tree with columns 100 wide.
  for (int columns : {2, 3, 4}) {
    TPaintedTree t(std::initializer_list<double>{}, 420, 200);
    for (int i = 0; i < columns; ++i) t.Tree->Columns()->Add()->SetWidth(100);
    t.Tree->ColumnStroke().SetColor(0xFFFF0000);
    t.Add(nullptr, {"a"});
    auto c = t.Paint();
    std::vector<float> lefts;
    for (const TCanvasOp& op : OfKind(Within(*c, "NodeColumns"), "DrawRect"))
      if (op.Stroke == 0xFFFF0000) lefts.push_back(op.Rect.Left);
    std::vector<float> expected;
    // Only inner columns are framed: none for 2 columns, 100.5 for 3, and 100.5 and 200.5 for 4.
    for (int i = 1; i < columns - 1; ++i) expected.push_back(100 * i + 0.5f);
    EXPECT_EQ(lefts, expected) << columns;
  }
}

TEST(TreeViewPaintTest, NodeColumnBackgroundsAreFramedTopBottomAndRight) {
  TPaintedTree t;
  TQUVFMXTreeViewColumn* own = t.Tree->Columns()->GetItem(1);
  // Column 1 stops using the shared appearance, so its yellow fill and blue stroke apply.
  own->SetUseDefaultAppearance(false);
  own->Fill().SetColor(0xFFFFFF00);
  own->Stroke().SetColor(0xFF0000FF);
  t.Add(nullptr, {"a", ""});
  auto c = t.Paint();
  std::vector<TCanvasOp> frames = OfKind(Within(*c, "NodeColumns"), "DrawRectSides");
  // Each of the two columns records one DrawRectSides; index 1 is column 1.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].Sides, (fmx::TSides{fmx::TSide::Top, fmx::TSide::Bottom, fmx::TSide::Right}));
  const fmx::TRectF clip = t.Tree->GetContentClipRect();
  // The frame runs from x 101 to 200.5 and between the content clip's top and bottom, snapped half
  // a pixel inward.
  EXPECT_EQ(frames[1].Rect, (fmx::TRectF{101, Int(clip.Top) + 0.5f, 200.5f, Int(clip.Bottom) - 0.5f}));
  EXPECT_EQ(frames[1].Fill, 0xFFFFFF00u);
  // x = 150 lies inside column 1, so the yellow background reaches the pixels.
  EXPECT_EQ(PixelHex(c->Target(), 150, int(t.Row(0)->Cache()->DrawRect().CenterPoint().Y)), "FFFFFF00");
}

// ---- Headers, empty spaces, borders

TEST(TreeViewPaintTest, VerticalHeaderTextsTurnAroundTheCellCentre) {
  TPaintedTree t;
  TPaintTreeView& tree = *t.Tree;
  tree.ColumnsAppearance()->SetLayouts({tclTop, tclBottom});
  tree.ColumnsAppearance()->SetTopVerticalText(true);
  tree.ColumnsAppearance()->SetBottomVerticalText(true);
  t.Add(nullptr, {"a"});
  auto c = t.Paint();
  // The same check runs for the top and bottom header cell of column 0.
  for (const char* mark : {"ColumnTop 0", "ColumnBottom 0"}) {
    std::vector<TCanvasOp> texts = OfKind(Within(*c, mark), "FillText");
    ASSERT_EQ(texts.size(), 1u) << mark;
    const fmx::TMatrix& m = texts[0].Matrix;
    // Mapping the origin and the unit x vector through the text matrix gives the turn's centre and
    // direction.
    const fmx::TPointF o = m.Transform({0, 0}), x = m.Transform({1, 0});
    const fmx::TRectF cell = c->Ops[size_t(Find(*c, mark))].Rect;
    EXPECT_NEAR(o.X, cell.CenterPoint().X, 1e-3) << mark;
    EXPECT_NEAR(o.Y, cell.CenterPoint().Y, 1e-3) << mark;
    // -90 degrees runs the text upwards, +90 downwards.
    EXPECT_NEAR(x.X - o.X, 0, 1e-5) << mark;
    // The top header text runs up (x maps to y minus 1), and the bottom one runs down (y plus 1).
    EXPECT_NEAR(x.Y - o.Y, std::string(mark) == "ColumnTop 0" ? -1 : 1, 1e-5) << mark;
  }
}

TEST(TreeViewPaintTest, GroupRowsUseTheirOwnAlignments) {
  TPaintedTree t;
  TPaintTreeView& tree = *t.Tree;
  TQUVFMXTreeViewGroupsAppearance& g = *tree.GroupsAppearance();
  g.SetLayouts({tglTop, tglBottom});
  g.SetTopHorizontalTextAlign(tvtaLeading);
  g.SetBottomHorizontalTextAlign(tvtaTrailing);
  // The top vertical alignment is left unset and comes out as Center below.
  g.SetBottomVerticalTextAlign(tvtaLeading);
  tree.Groups()->Add()->SetEndColumn(1);
  t.Add(nullptr, {"a"});
  auto c = t.Paint();
  const TCanvasOp top = OfKind(Within(*c, "GroupTop 0"), "FillText").at(0);
  const TCanvasOp bottom = OfKind(Within(*c, "GroupBottom 0"), "FillText").at(0);
  EXPECT_EQ(top.Align, fmx::TTextAlign::Leading);
  EXPECT_EQ(top.VAlign, fmx::TTextAlign::Center);
  EXPECT_EQ(bottom.Align, fmx::TTextAlign::Trailing);
  EXPECT_EQ(bottom.VAlign, fmx::TTextAlign::Leading);
  fmx::TRectF inner = c->Ops[size_t(Find(*c, "GroupBottom 0"))].Rect;
  InflateRectEx(inner, -2, -2);
  // The group text is drawn in its cell inset 2 pixels on every side.
  EXPECT_EQ(bottom.Rect, inner);
}

TEST(TreeViewPaintTest, EmptySpacesRightOfTheHeadersOnlyWithoutStretchedScrollBars) {
  TPaintedTree t({100, 100}, 300, 200);
  TPaintTreeView& tree = *t.Tree;
  tree.ColumnsAppearance()->TopFill().SetKind(fmx::TBrushKind::Solid);
  tree.ColumnsAppearance()->TopFill().SetColor(0xFF00FF00);
  // Twenty rows overflow the 200-pixel height, so the vertical scroll bar shows and leaves space
  // right of the headers.
  for (int i = 0; i < 20; ++i) t.Add(nullptr, {"a"});  // the vertical scroll bar shows
  std::vector<fmx::TRectF> spaces;
  // The handler stays attached for both paints, so spaces gathers across them; a size of 1 later
  // means the first paint added none.
  tree.OnBeforeDrawColumnEmptySpace = [&](auto, auto&, fmx::TRectF R, TQUVFMXTreeViewColumnEmptySpace S, bool&,
                                          bool&) {
    EXPECT_EQ(S, tcesTopRight);
    spaces.push_back(R);
  };
  t.Paint();
  EXPECT_TRUE(spaces.empty());  // StretchScrollBars is on by default
  tree.SetStretchScrollBars(false);
  auto c = t.Paint();
  ASSERT_EQ(spaces.size(), 1u);
  const fmx::TRectF e = tree.GetColumnTopRightEmptyRect();
  // The event rectangle is snapped: left truncated minus 0.5, and top, right and bottom truncated
  // plus 0.5.
  EXPECT_EQ(spaces[0], (fmx::TRectF{Int(e.Left) - 0.5f, Int(e.Top) + 0.5f, Int(e.Right) + 0.5f, Int(e.Bottom) + 0.5f}));
  // The solid green top fill set above reaches the pixels in the middle of the space.
  EXPECT_EQ(PixelHex(c->Target(), int(e.CenterPoint().X), int(e.CenterPoint().Y)), "FF00FF00") << e.Left << " " << e.Right;
}

TEST(TreeViewPaintTest, BorderLinesAtTheSnappedPositions) {
  TPaintedTree t({100, 100}, 300, 200);
  TPaintTreeView& tree = *t.Tree;
  t.Add(nullptr, {"a"});
  // Every DrawLine recorded in the Borders layer.
  auto rightLine = [&](const TRecordingCanvas& C) { return OfKind(Within(C, "Borders"), "DrawLine"); };
  const fmx::TRectF ct = tree.GetColumnsTopRect(), cb = tree.GetColumnsBottomRect();
  // For example, a clip right of 278.4 rounds to 278, then Int(279.5) gives 279, so the line is
  // expected at 279.5.
  const float x = Int(std::nearbyint(tree.GetContentClipRect().Right) + 1.5);
  std::vector<TCanvasOp> lines = rightLine(*t.Paint());
  ASSERT_EQ(lines.size(), 1u);  // neither stretched nor scrolled sideways
  // Without stretching, the single line runs from just below the top headers to just above the
  // bottom ones.
  EXPECT_EQ(lines[0].P1, (fmx::TPointF{x + 0.5f, Int(ct.Bottom) + 0.5f}));
  EXPECT_EQ(lines[0].P2, (fmx::TPointF{x + 0.5f, Int(cb.Top) - 0.5f}));

  tree.ColumnsAppearance()->SetStretch(true);
  // Stretching moves the content clip, so its right edge is read again.
  const float xs = Int(std::nearbyint(tree.GetContentClipRect().Right) + 1.5);
  lines = rightLine(*t.Paint());
  // The end of the columns, the top row's two edges, the line closing the missing bottom row.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].P1.X, xs - 0.5f);
  const fmx::TRectF top = tree.GetColumnsTopRect(), bottom = tree.GetColumnsBottomRect();
  EXPECT_EQ(lines[1].P1, (fmx::TPointF{Int(top.Left) + 0.5f, Int(top.Top) + 0.5f}));
  EXPECT_EQ(lines[2].P1.X, std::nearbyint(top.Right) - 0.5f);
  EXPECT_EQ(lines[3].P1, (fmx::TPointF{Int(bottom.Left) + 0.5f, Int(bottom.Top) - 0.5f}));
  EXPECT_EQ(lines[3].P2, (fmx::TPointF{Int(bottom.Right) - 0.5f, Int(bottom.Top) - 0.5f}));
}

// ---- Cell texts

TEST(TreeViewPaintTest, CellTextsTakeAlignmentTrimmingAndWrapFromColumnAndEvents) {
  TPaintedTree t;
  TQUVFMXTreeViewColumn* col = t.Tree->Columns()->GetItem(0);
  col->SetHorizontalTextAlign(tvtaTrailing);
  col->SetTrimming(tvttCharacter);
  t.Add(nullptr, {"first", "second"});
  // Only column 1 gets a trailing vertical alignment; column 0 keeps Center.
  t.Tree->OnGetNodeVerticalTextAlign = [](auto, auto, int AColumn, TQUVFMXTreeViewTextAlign& A) {
    if (AColumn == 1) A = tvtaTrailing;
  };
  // Only column 1 wraps.
  t.Tree->OnGetNodeWordWrapping = [](auto, auto, int AColumn, bool& W) { W = AColumn == 1; };
  t.Tree->Columns()->GetItem(1)->SetTrimming(tvttWord);
  auto c = t.Paint();
  std::vector<TCanvasOp> texts = OfKind(Within(*c, "Node 0"), "FillText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Align, fmx::TTextAlign::Trailing);
  EXPECT_EQ(texts[0].VAlign, fmx::TTextAlign::Center);
  EXPECT_EQ(texts[0].Trimming, fmx::TTextTrimming::Character);
  EXPECT_FALSE(texts[0].WordWrap);
  // The text rectangle is the cell's text rectangle inset 2 pixels at the top and bottom only.
  fmx::TRectF r = t.Row(0)->TextRects()[0];
  r.Top += 2;
  r.Bottom -= 2;
  EXPECT_EQ(texts[0].Rect, r);
  EXPECT_EQ(texts[1].Align, fmx::TTextAlign::Leading);
  EXPECT_EQ(texts[1].VAlign, fmx::TTextAlign::Trailing);
  EXPECT_TRUE(texts[1].WordWrap);
  // Column 1 asked for word trimming, yet wrapped text is drawn with no trimming.
  EXPECT_EQ(texts[1].Trimming, fmx::TTextTrimming::None);  // wrapped text is not trimmed
}

TEST(TreeViewPaintTest, MarkUpGoesThroughTheHTMLEngineAndALoneLessThanStaysPlain) {
  struct TCase {
    std::string Text;
    bool MarkUp;
  };
  // A long mark-up text is told and drawn whole, its tags counting for nothing.
  const std::string longBold = "<b>" + std::string(5000, 'M') + "</b>";
  // Tags are matched regardless of case, as "<BR>" and "<Br>" show. A lone "<" or an unclosed tag
  // is not mark-up.
  for (const TCase& k : {TCase{"a <b>bold</b>", true}, TCase{"one<BR>two", true}, TCase{"x<Br>y", true},
                         TCase{"dot<hr/>", true}, TCase{longBold, true}, TCase{"1 < 2", false},
                         TCase{"<b>open", false}}) {
    TPaintedTree t;
    t.Add(nullptr, {k.Text});
    auto c = t.Paint();
    std::vector<TCanvasOp> texts = OfKind(Within(*c, "Node 0"), "FillText");
    // Messages are cut to 20 characters so the 5000-character case stays readable.
    ASSERT_FALSE(texts.empty()) << k.Text.substr(0, 20);
    if (!k.MarkUp) {
      // Plain text is drawn verbatim in one FillText.
      EXPECT_TRUE(HasText(texts, k.Text)) << k.Text;
      continue;
    }
    // For mark-up, no drawn piece may still contain a '<': the tags were consumed rather than
    // printed.
    for (const TCanvasOp& op : texts) EXPECT_EQ(op.Text.find('<'), std::string::npos) << op.Text.substr(0, 20);
  }
}

TEST(TreeViewPaintTest, AnAnchorsTextShowsInItsCell) {
  // The anchor stands alone, inside plain text, and inside bold.
  for (const std::string text :
       {"<a href=\"x\">link</a>", "see <a href=\"x\">link</a> here", "<b><a href=\"x\">link</a></b>"}) {
    TPaintedTree t;
    t.Add(nullptr, {text});
    auto c = t.Paint();
    const std::vector<TCanvasOp> texts = OfKind(Within(*c, "Node 0"), "FillText");
    const auto link = std::find_if(texts.begin(), texts.end(), [](const TCanvasOp& op) { return op.Text == "link"; });
    ASSERT_NE(link, texts.end()) << text;
    // The link text is drawn as its own piece with a fully opaque colour.
    EXPECT_EQ(link->Fill >> 24, 0xFFu) << text;
    // Its glyphs are on the pixels: some differ from the empty end of the cell.
    const fmx::TRectF cell = t.Row(0)->TextRects()[0];
    // The reference colour is sampled 2 pixels inside the cell's right end, where no text reaches.
    const fmx::TAlphaColor empty = c->Target().Pixel(int(cell.Right) - 2, int(cell.CenterPoint().Y));
    int ink = 0;
    for (int y = int(link->Rect.Top); y < int(link->Rect.Bottom); ++y)
      for (int x = int(link->Rect.Left); x < int(link->Rect.Right); ++x) ink += c->Target().Pixel(x, y) != empty;
    // More than 10 pixels in the link's rectangle differ from that colour, so its glyphs were
    // painted.
    EXPECT_GT(ink, 10) << text;
  }
}

TEST(TreeViewPaintTest, AnImageTagShowsAContainerPictureInsideTheCell) {
  TPaintedTree t;
  TQUVFMXBitmapContainer container(nullptr);
  TQUVFMXBitmapItem* item = container.Items().Add();
  item->SetName("pic1");
  item->Bitmap() = *Solid(10, 10, 0xFFFF0000);
  t.Tree->SetBitmapContainer(&container);
  // The image tag names the container item "pic1", in column 1.
  t.Add(nullptr, {"", "<img src=\"pic1\"/>"});
  auto c = t.Paint();
  std::vector<TCanvasOp> bitmaps = OfKind(Within(*c, "Node 0"), "DrawBitmap");
  ASSERT_EQ(bitmaps.size(), 1u);
  const fmx::TRectF cell = t.Row(0)->TextRects()[1];
  // Only the picture's top-left corner is required to lie inside cell 1.
  EXPECT_TRUE(cell.Contains(bitmaps[0].Rect.TopLeft()));
  const fmx::TPointF centre = bitmaps[0].Rect.CenterPoint();
  EXPECT_EQ(PixelHex(c->Target(), int(centre.X), int(centre.Y)), "FFFF0000");
  t.Tree->SetBitmapContainer(nullptr);
}

TEST(TreeViewPaintTest, TheEditedCellIsLeftToTheEditorWhileItsEventsStillFire) {
  TPaintedTree t;
  t.Add(nullptr, {"a0", "a1"});
  t.Add(nullptr, {"b0", "b1"});
  t.Tree->Focus(t.Row(0));
  // Row 1 column 1 is put in edit mode while the focus stays on row 0.
  t.Tree->Edit(t.Row(1), 1);
  int before = 0, after = 0;
  // These handlers count only the edited cell's events.
  t.Tree->OnBeforeDrawNodeText = [&](auto, auto&, auto, int AColumn, auto N, auto&, bool&) {
    before += N->Row() == 1 && AColumn == 1;
  };
  t.Tree->OnAfterDrawNodeText = [&](auto, auto&, auto, int AColumn, auto N, auto&) {
    after += N->Row() == 1 && AColumn == 1;
  };
  auto c = t.Paint();
  // The edited cell's text is not painted, while the other cells of both rows are.
  EXPECT_FALSE(HasText(c->Ops, "b1"));
  EXPECT_TRUE(HasText(c->Ops, "a1"));  // the focused node's cell is not the edited one
  EXPECT_TRUE(HasText(c->Ops, "b0"));
  // Its before and after text events still fire once each.
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

TEST(TreeViewPaintTest, AHugeTextIsCutToWhatItsCellCanShow) {
  // 16u << 20 is 16,777,216 characters on one line; the second case has 100000 numbered lines.
  const std::string oneLine(16u << 20, 'x');
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "line " + std::to_string(i) + "\n";
  for (const std::string* text : {&oneLine, static_cast<const std::string*>(&lines)}) {
    TPaintedTree t;
    t.Add(nullptr, {"a", *text});
    auto c = t.Paint();
    std::vector<TCanvasOp> texts = OfKind(Within(*c, "Node 0"), "FillText");
    ASSERT_EQ(texts.size(), 2u);
    // The drawn text is cut to fewer than 4096 characters and is a prefix of the original.
    EXPECT_LT(texts[1].Text.size(), 4096u);
    EXPECT_EQ(texts[1].Text, text->substr(0, texts[1].Text.size()));
  }
}

// ---- Selection membership

TEST(TreeViewSelectedNodesTest, KeepsAddingOrderWithConstantTimeMembership) {
  TQUVFMXCustomTreeView owner(nullptr);
  std::vector<std::unique_ptr<TQUVFMXTreeViewVirtualNode>> nodes;
  // The nodes are owned by the vector; the set holds only raw pointers to them.
  for (int i = 0; i < 5; ++i) nodes.push_back(std::make_unique<TQUVFMXTreeViewVirtualNode>(&owner));
  TQUVFMXTreeViewSelectedNodes s;
  // Add returns true for each new node and false for a duplicate or null.
  for (int i : {3, 1, 4, 0}) EXPECT_TRUE(s.Add(nodes[size_t(i)].get()));
  EXPECT_FALSE(s.Add(nodes[1].get()));  // at most once
  EXPECT_FALSE(s.Add(nullptr));
  // Remove returns false once the node is gone.
  EXPECT_TRUE(s.Remove(nodes[1].get()));
  EXPECT_FALSE(s.Remove(nodes[1].get()));
  EXPECT_FALSE(s.Contains(nodes[1].get()));
  EXPECT_TRUE(s.Contains(nodes[4].get()));
  ASSERT_EQ(s.Count(), 3);
  // Adding order is kept without gaps: removing 1 from 3, 1, 4, 0 leaves 3, 4, 0.
  EXPECT_EQ(s.Items(0), nodes[3].get());
  EXPECT_EQ(s.Items(1), nodes[4].get());
  EXPECT_EQ(s.Items(2), nodes[0].get());
  EXPECT_EQ(s.IndexOf(nodes[0].get()), 2);
  // A node added again goes to the end, at index 3.
  EXPECT_TRUE(s.Add(nodes[1].get()));
  EXPECT_EQ(s.IndexOf(nodes[1].get()), 3);
  // After Clear the count is 0 and no node is a member.
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_FALSE(s.Contains(nodes[3].get()));
}

}  // namespace
}  // namespace treeview::test
