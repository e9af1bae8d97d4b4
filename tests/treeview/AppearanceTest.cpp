/*
 * Checks the tree view's default look, its design-time sample content, which appearance setters
 * rebuild the node list, Assign, the generated default icons, style adoption and the check and
 * radio pictures. Most tests use TTreeOnForm, whose TLayoutTreeView counts rebuilds in Rebuilds.
 * The style tests use TStyledTree, a form whose style book gives each element a distinct marker
 * colour, so every adopted colour can be traced to the element it came from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "tests/controls/StyleTestSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"
#include "tests/treeview/LayoutTestSupport.h"

namespace treeview::test {
namespace {

using fmx::test::Hex;

// A new control checks its default size, fill and stroke first. Header and group bands take no
// height until a column or group exists; after that, columns add a 25-pixel top band and groups a
// 50-pixel one, and neither adds a bottom band.
TEST(TreeViewAppearance, ANewControlHasItsDocumentedLook) {
  TTreeOnForm f;
  TLayoutTreeView& t = *f.Tree;
  EXPECT_EQ(t.Width(), 300);
  EXPECT_EQ(t.Height(), 276);
  EXPECT_EQ(t.Fill().Kind(), fmx::TBrushKind::Solid);
  EXPECT_EQ(Hex(t.Fill().Color()), Hex(0xFFFFFFFF));
  EXPECT_EQ(t.Stroke().Kind(), fmx::TBrushKind::Solid);
  EXPECT_EQ(Hex(t.Stroke().Color()), Hex(0xFFC0C0C0));
  // Header rows only once there is a column; group rows only once there is a group.
  EXPECT_EQ(t.GetColumnsTopSize(), 0);
  t.Columns()->Add();
  EXPECT_EQ(t.GetColumnsTopSize(), 25);
  EXPECT_EQ(t.GetColumnsBottomSize(), 0);
  EXPECT_EQ(t.GetGroupsTopSize(), 0);
  t.Groups()->Add();
  EXPECT_EQ(t.GetGroupsTopSize(), 50);
  EXPECT_EQ(t.GetGroupsBottomSize(), 0);

  TQUVFMXTreeViewNodesAppearance& n = *t.NodesAppearance();
  EXPECT_EQ(n.FixedHeight(), 25);
  EXPECT_EQ(n.LevelIndent(), 20);
  EXPECT_EQ(n.ExpandWidth(), 15);
  EXPECT_EQ(n.ExpandHeight(), 15);
  EXPECT_EQ(n.ExpandColumn(), 0);
  EXPECT_EQ(Hex(n.SelectedFill().Color()), Hex(0xFF1BADF8));
  EXPECT_EQ(Hex(n.SelectedFontColor()), Hex(0xFFFFFFFF));
  EXPECT_EQ(Hex(n.FontColor()), Hex(0xFF808080));
  EXPECT_EQ(n.LineStroke().Dash(), fmx::TStrokeDash::Dot);
  EXPECT_EQ(n.SelectionArea(), tsaFromText);
  EXPECT_TRUE(t.Interaction()->SelectionFollowsFocus());
  EXPECT_EQ(t.Interaction()->MouseEditMode(), tmemSingleClickOnSelectedNode);

  // SetVersion has no effect, and Version keeps returning the control's own value.
  t.SetVersion("9.9.9.9");
  EXPECT_EQ(t.Version(), "1.0.2.4");
  EXPECT_NE(rtl::GetClass("TQUVFMXTreeView"), nullptr);
}

// The sample is built only if the owner is designing when the tree is constructed, so a tree
// created before SetDesigning(true) stays empty.
TEST(TreeViewAppearance, OnlyAtDesignTimeTheControlShowsASample) {
  fmx::TForm form(nullptr);
  auto* plain = new TQUVFMXTreeView(&form);
  EXPECT_EQ(plain->Columns()->Count(), 0);
  EXPECT_EQ(plain->Nodes()->Count(), 0);

  form.SetDesigning(true);
  auto* sample = new TQUVFMXTreeView(&form);
  // ASSERT rather than EXPECT, because the checks below index into the sample's columns and nodes.
  ASSERT_TRUE(sample->IsDesignTime());
  ASSERT_EQ(sample->Columns()->Count(), 3);
  EXPECT_EQ(sample->Columns()->GetItem(0)->Text(), "Model");
  EXPECT_EQ(sample->Columns()->GetItem(1)->Text(), "Year");
  EXPECT_EQ(sample->Columns()->GetItem(2)->Text(), "Miles");
  // Two extended roots with children and grandchildren whose texts fill the columns, all
  // expanded, so every node has a row.
  ASSERT_EQ(sample->Nodes()->Count(), 2);
  int grandchildren = 0;
  for (int r = 0; r < 2; ++r) {
    TQUVFMXTreeViewNode* root = sample->Nodes()->GetItem(r);
    EXPECT_TRUE(root->Extended());
    EXPECT_FALSE(root->GetText(0).empty());
    ASSERT_GT(root->NodeCount(), 1);
    for (int c = 0; c < root->NodeCount(); ++c) {
      TQUVFMXTreeViewNode* child = root->Nodes()->GetItem(c);
      grandchildren += child->NodeCount();
      // Checks each child and, if it has one, its first grandchild; a leaf child is simply checked
      // twice.
      for (TQUVFMXTreeViewNode* n : {child, child->NodeCount() > 0 ? child->Nodes()->GetItem(0) : child})
        for (int column = 0; column < 3; ++column) EXPECT_FALSE(n->GetText(column).empty()) << r << c << column;
    }
  }
  EXPECT_GT(grandchildren, 0);
  // Every node is expanded, so the visible count must equal the whole structure.
  EXPECT_EQ(sample->VisibleNodeCount(), sample->NodeStructureCount());
}

// All changes run on one tree, so each count is a difference from before. Paint-only changes and a
// value set to what it already was cause no rebuild, while size, height mode, font, icon and fill
// changes cause exactly one. Edits made in place on a sub-object count like setter calls.
TEST(TreeViewAppearance, SettersRebuildOrOnlyRepaintAsDocumented) {
  TTreeOnForm f({100});
  TLayoutTreeView& t = *f.Tree;
  TQUVFMXTreeViewNodesAppearance& n = *t.NodesAppearance();
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    int Rebuilds;
  };
  const TCase cases[] = {
      {"SelectionArea", [&] { n.SetSelectionArea(tsaFull); }, 0},
      {"ShowFocus", [&] { n.SetShowFocus(true); }, 0},
      {"FillEmptySpaces", [&] { t.ColumnsAppearance()->SetFillEmptySpaces(false); }, 0},
      {"LineStroke in place", [&] { n.LineStroke().SetColor(0xFF123456); }, 0},
      {"ColumnStroke in place", [&] { n.ColumnStroke().SetColor(0xFF123456); }, 0},
      {"Interaction", [&] { t.Interaction()->SetMultiSelect(true); }, 0},
      {"same LevelIndent", [&] { n.SetLevelIndent(20); }, 0},
      {"LevelIndent", [&] { n.SetLevelIndent(30); }, 1},
      {"HeightMode", [&] { n.SetHeightMode(tnhmVariable); }, 1},
      {"SelectedFill in place", [&] { n.SelectedFill().SetColor(0xFF00FF00); }, 1},
      {"Font in place", [&] { n.Font().SetSize(20); }, 1},
      {"ExpandNodeIcon in place", [&] { n.ExpandNodeIcon().SetSize(3, 3); }, 1},
      {"CollapseNodeIcon in place", [&] { n.CollapseNodeIcon().SetSize(3, 3); }, 1},
      {"TopSize", [&] { t.ColumnsAppearance()->SetTopSize(30); }, 1},
      {"Groups TopFill", [&] { t.GroupsAppearance()->TopFill().SetColor(0xFF00FF00); }, 1},
  };
  for (const TCase& c : cases) {
    const int before = t.Rebuilds;
    c.Change();
    EXPECT_EQ(t.Rebuilds - before, c.Rebuilds) << c.Name;
  }
}

// Assign copies indent, fills, font and column band sizes, but not SelectionArea or the icons. The
// tree's Assign also leaves Interaction alone, though Interaction's own Assign copies it.
TEST(TreeViewAppearance, AssignCopiesTheLookButKeepsSelectionAreaAndIcons) {
  TTreeOnForm a, b;
  TQUVFMXTreeViewNodesAppearance& src = *a.Tree->NodesAppearance();
  TQUVFMXTreeViewNodesAppearance& dst = *b.Tree->NodesAppearance();
  src.SetLevelIndent(33);
  src.SelectedFill().SetColor(0xFF112233);
  src.Font().SetSize(19);
  src.SetSelectionArea(tsaFull);
  src.ExpandNodeIcon().SetSize(2, 2);
  a.Tree->ColumnsAppearance()->SetTopSize(40);
  a.Tree->Interaction()->SetReadOnly(true);

  b.Tree->Assign(a.Tree);
  EXPECT_EQ(dst.LevelIndent(), 33);
  EXPECT_EQ(Hex(dst.SelectedFill().Color()), Hex(0xFF112233));
  EXPECT_EQ(dst.Font().Size(), 19);
  EXPECT_EQ(dst.SelectionArea(), tsaFromText);
  // 11 is the default small icon size, which shows the 2x2 icon was not copied.
  EXPECT_EQ(dst.ExpandNodeIcon().Width(), 11);
  EXPECT_EQ(b.Tree->ColumnsAppearance()->TopSize(), 40);
  EXPECT_FALSE(b.Tree->Interaction()->ReadOnly());  // the control's Assign leaves it
  TQUVFMXTreeViewInteraction copy(nullptr);
  copy.Assign(a.Tree->Interaction());
  EXPECT_TRUE(copy.ReadOnly());
  dst.Assign(b.Tree->ColumnsAppearance());  // another class: ignored
  EXPECT_EQ(dst.LevelIndent(), 33);
}

// The default icons: a white square, a grey frame and a dark grey sign at the centre.
TEST(TreeViewAppearance, TheFourDefaultIconsMatchTheirPixelDescription) {
  TTreeOnForm f;
  TQUVFMXTreeViewNodesAppearance& n = *f.Tree->NodesAppearance();
  struct TIcon {
    const char* Name;
    fmx::TBitmap& Bitmap;
    int Size, Frame, Bar, Thick;
    bool Plus;
  };
  const TIcon icons[] = {{"expand", n.ExpandNodeIcon(), 11, 1, 7, 1, true},
                         {"collapse", n.CollapseNodeIcon(), 11, 1, 5, 1, false},
                         {"expand large", n.ExpandNodeIconLarge(), 22, 2, 14, 2, true},
                         {"collapse large", n.CollapseNodeIconLarge(), 22, 2, 10, 2, false}};
  for (const TIcon& i : icons) {
    ASSERT_EQ(i.Bitmap.Width(), i.Size) << i.Name;
    ASSERT_EQ(i.Bitmap.Height(), i.Size) << i.Name;
    // start centres the bar along its axis, so (11-7)/2 = 2 and the small expand bar covers 2..8.
    // mid centres it across, giving 11/2 - 0 = 5 for thickness 1, and 22/2 - 1 = 10 for the large
    // icon, covering 10..11.
    const int start = (i.Size - i.Bar) / 2, mid = i.Size / 2 - (i.Thick - 1);
    auto onBar = [&](int along, int across) {
      return along >= start && along < start + i.Bar && across >= mid && across < mid + i.Thick;
    };
    int wrong = 0;
    for (int y = 0; y < i.Size; ++y)
      for (int x = 0; x < i.Size; ++x) {
        // The frame wins over the sign, and white fills the rest; the plus adds the same bar
        // transposed.
        const bool frame = x < i.Frame || y < i.Frame || x >= i.Size - i.Frame || y >= i.Size - i.Frame;
        const bool sign = onBar(x, y) || (i.Plus && onBar(y, x));
        const fmx::TAlphaColor want = frame ? 0xFF7B7D7B : sign ? 0xFF4A4D4A : 0xFFFFFFFF;
        // Only the first three mismatches are reported to keep the output short, while wrong still
        // counts all of them.
        if (i.Bitmap.Pixel(x, y) != want && ++wrong < 4)
          ADD_FAILURE() << i.Name << " at " << x << "," << y << ": " << Hex(i.Bitmap.Pixel(x, y));
      }
    EXPECT_EQ(wrong, 0) << i.Name;
  }
  // An unknown resource name gives an empty bitmap, not a null pointer.
  EXPECT_TRUE(CreateBitmapFromResource("TQUVFMXTREEVIEWNOSUCHICON")->IsEmpty());
}

// A form whose style book holds the elements the tree view adopts.
struct TStyledTree {
  // Book is declared before F, so the form is destroyed first and never points at a destroyed
  // style book.
  fmx::TStyleBook Book{nullptr};
  TTreeOnForm F;
  TStyledTree() {
    // Builds headeritemstyle and gridstyle resources whose elements each carry a distinct marker
    // colour, then hands the style tree to the book and the book to the form.
    kit::test::TStyleTree s;
    auto* header = kit::test::AddStyleChild<fmx::TRectangle>(*s.Resource("headeritemstyle"), "background");
    header->Fill().SetColor(0xFF000001);
    header->Stroke().SetColor(0xFF000002);
    kit::test::AddStyleChild<fmx::TText>(*s.Resource("headeritemstyle"), "text")
        ->TextSettings()
        .SetFontColor(0xFF00000C);
    auto* grid = kit::test::AddStyleChild<fmx::TRectangle>(*s.Resource("gridstyle"), "background");
    grid->Fill().SetColor(0xFF000003);
    grid->Stroke().SetColor(0xFF000004);
    kit::test::AddStyleChild<fmx::TBrushObject>(*s.Resource("gridstyle"), "selection")->Brush().SetColor(0xFF000007);
    kit::test::AddStyleChild<fmx::TBrushObject>(*s.Resource("gridstyle"), "linefill")->Brush().SetColor(0xFF000009);
    Book.SetStyle(std::move(s.Root));
    F.Form.SetStyleBook(&Book);
  }
};

// Turning adaptation on takes colours from the style in one rebuild and leaves no update bracket
// or block open. Header fills and font colour come from headeritemstyle; all strokes come from
// gridstyle's background, the selection from its selection brush, and extended rows from linefill.
// Turning it off restores the defaults, except the selected fill, which keeps the adopted colour.
TEST(TreeViewAppearance, StyleAdoptionReachesEveryObjectInOneCacheUpdate) {
  TStyledTree s;
  TLayoutTreeView& t = *s.F.Tree;
  s.F.Add(nullptr, {"a"});
  const int before = t.Rebuilds;
  t.SetAdaptToStyle(true);
  EXPECT_EQ(t.Rebuilds - before, 1);
  EXPECT_FALSE(t.BlockUpdateNodeList());
  EXPECT_EQ(t.UpdateCount(), 0);
  EXPECT_EQ(Hex(t.Fill().Color()), Hex(0xFF000003));
  EXPECT_EQ(Hex(t.Stroke().Color()), Hex(0xFF000004));
  for (TQUVFMXTreeViewBrush* fill : {&t.ColumnsAppearance()->TopFill(), &t.ColumnsAppearance()->BottomFill(),
                                     &t.GroupsAppearance()->TopFill(), &t.GroupsAppearance()->BottomFill()})
    EXPECT_EQ(Hex(fill->Color()), Hex(0xFF000001));
  for (TQUVFMXTreeViewStrokeBrush* stroke :
       {&t.ColumnsAppearance()->TopStroke(), &t.ColumnsAppearance()->BottomStroke(),
        &t.GroupsAppearance()->TopStroke(), &t.GroupsAppearance()->BottomStroke()})
    EXPECT_EQ(Hex(stroke->Color()), Hex(0xFF000004));
  EXPECT_EQ(Hex(t.NodesAppearance()->SelectedFill().Color()), Hex(0xFF000007));
  EXPECT_EQ(Hex(t.NodesAppearance()->ExtendedFill().Color()), Hex(0xFF000009));
  EXPECT_EQ(Hex(t.NodesAppearance()->ExtendedStroke().Color()), Hex(0xFF000009));
  EXPECT_EQ(Hex(t.ColumnsAppearance()->TopFontColor()), Hex(0xFF00000C));
  EXPECT_EQ(Hex(t.GroupsAppearance()->BottomFontColor()), Hex(0xFF00000C));

  t.SetAdaptToStyle(false);
  EXPECT_EQ(Hex(t.Fill().Color()), Hex(0xFFFFFFFF));
  EXPECT_EQ(Hex(t.Stroke().Color()), Hex(0xFFA9A9A9));
  EXPECT_EQ(t.ColumnsAppearance()->TopFill().Kind(), fmx::TBrushKind::None);
  EXPECT_EQ(Hex(t.GroupsAppearance()->TopFill().Color()), Hex(0xFFFFFFFF));
  EXPECT_EQ(t.GroupsAppearance()->BottomStroke().Kind(), fmx::TBrushKind::Solid);
  EXPECT_EQ(Hex(t.GroupsAppearance()->BottomStroke().Color()), Hex(0xFFA9A9A9));
  EXPECT_EQ(Hex(t.ColumnsAppearance()->BottomFontColor()), Hex(0xFF808080));
  EXPECT_EQ(Hex(t.NodesAppearance()->SelectedFill().Color()), Hex(0xFF000007));
}

TEST(TreeViewAppearance, AnAdoptionThatFailsRestoresTheFlagAndTheBracket) {
  struct TFailingTree : TLayoutTreeView {
    using TLayoutTreeView::TLayoutTreeView;
    // Throws during adoption, so the test can check that BlockUpdateNodeList and the update count
    // are restored when adoption fails.
    void ApplySelectionFill(const fmx::TBrush&) override { throw std::runtime_error("style"); }
  };
  TStyledTree s;
  auto* t = new TFailingTree(&s.F.Form);
  t->SetParent(&s.F.Form);
  EXPECT_THROW(t->SetAdaptToStyle(true), std::runtime_error);
  EXPECT_FALSE(t->BlockUpdateNodeList());
  EXPECT_EQ(t->UpdateCount(), 0);
}

// ApplyCustomStyle builds the check and radio pictures without moving focus from the edit or
// firing exit or enter events, and it removes its temporary check control afterwards. Within each
// group, the four 19x19 pictures must differ pairwise.
TEST(TreeViewAppearance, CheckPicturesHoldFourDistinctStatesAndLeaveTheFocus) {
  TTreeOnForm f;
  auto* edit = new fmx::TEdit(&f.Form);
  edit->SetParent(&f.Form);
  int exits = 0, enters = 0;
  edit->OnExit = [&](fmx::TFmxObject*) { ++exits; };
  edit->SetFocus();
  f.Tree->OnEnter = [&](fmx::TFmxObject*) { ++enters; };
  ASSERT_EQ(f.Form.Focused(), edit);

  f.Tree->ApplyCustomStyle();
  EXPECT_EQ(f.Form.Focused(), edit);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(f.Tree->ChildrenCount(), 2);  // the two scroll bars: the check control is gone
  for (auto group : {std::array{f.Tree->UnCheckedChk(), f.Tree->CheckedChk(), f.Tree->UnCheckedFocusChk(),
                                f.Tree->CheckedFocusChk()},
                     std::array{f.Tree->UnCheckedRd(), f.Tree->CheckedRd(), f.Tree->UnCheckedFocusRd(),
                                f.Tree->CheckedFocusRd()}}) {
    for (fmx::TBitmap* b : group) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Width(), 19);
      EXPECT_EQ(b->Height(), 19);
    }
    auto same = [](const fmx::TBitmap* A, const fmx::TBitmap* B) {
      for (int y = 0; y < A->Height(); ++y)
        for (int x = 0; x < A->Width(); ++x)
          if (A->Pixel(x, y) != B->Pixel(x, y)) return false;
      return true;
    };
    // Compares every pair once, six pairs per group of four.
    for (size_t i = 0; i < group.size(); ++i)
      for (size_t j = i + 1; j < group.size(); ++j) EXPECT_FALSE(same(group[i], group[j])) << i << " " << j;
  }
}

}  // namespace
}  // namespace treeview::test
