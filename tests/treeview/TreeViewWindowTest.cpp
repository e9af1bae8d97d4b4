// A tree view in a real window on an X server of its own (Xvfb): a selected row and an inline
// picture, read back from the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

// The display is started once for the whole suite, and whatever Start returns is kept; a non-empty
// reason means there is no display to draw on.
class TreeViewWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    // Skipping here keeps the test body from running, so the window code never runs without a
    // display.
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }
  static inline std::string SkipReason;
};

// Selects a row the way the selection does: the tree only paints it.
class TSelectingTreeView : public TQUVFMXTreeView {
 public:
  using TQUVFMXTreeView::TQUVFMXTreeView;
  // Writes the node straight into FSelectedNodes and calls nothing else, so the screen shows only
  // what painting makes of a selected node.
  void Select(TQUVFMXTreeViewVirtualNode* ANode) { FSelectedNodes.Add(ANode); }
};

// Sets up a 300x200 form with two columns, 120 and 150 wide, and stretching off. The probes at x
// 250 fall inside the tree. The last of the four rows holds an inline image named pic.
TEST_F(TreeViewWindowTest, ShowsASelectedRowAndAnInlinePicture) {
  fmx::TForm form(nullptr);
  form.SetCaption("tree view window test");
  form.SetBounds(0, 0, 300, 200);
  TQUVFMXBitmapContainer container(nullptr);
  TQUVFMXBitmapItem* item = container.Items().Add();
  item->SetName("pic");
  item->Bitmap().SetSize(12, 12);
  // This fills the bitmap with opaque red as a 32-bit ARGB value, which is the exact value the
  // scan below counts.
  item->Bitmap().Clear(0xFFFF0000);
  auto* tree = new TSelectingTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 300, 200);
  tree->BeginUpdate();
  tree->ColumnsAppearance()->SetStretch(false);
  tree->Columns()->Add()->SetWidth(120);
  tree->Columns()->Add()->SetWidth(150);
  tree->SetBitmapContainer(&container);
  for (const char* text : {"first", "second", "third"}) tree->AddNode(nullptr)->SetTextValues({text, "plain"});
  tree->AddNode(nullptr)->SetTextValues({"picture", "see <img src=\"pic\"/> here"});
  tree->EndUpdate();
  tree->NodesAppearance()->SetSelectionArea(tsaFull);
  // Visible row 1 is "second". Row 2, "third", stays unselected as the contrast.
  tree->Select(tree->GetVisibleNode(1));
  form.Show();
  ASSERT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  // The paint count is taken after the first paint, so the wait below needs a paint that follows
  // Repaint.
  const int paints = form.WindowPaints();
  tree->Repaint();
  ASSERT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return form.WindowPaints() > paints; }, quv::test::BoundMs));

  // QImage::pixel gives 32-bit ARGB values, so they compare directly with the tree's alpha
  // colours.
  QImage shot = QGuiApplication::primaryScreen()->grabWindow(form.WindowId()).toImage();
  ASSERT_GE(shot.width(), 300);
  const fmx::TRectF selected = tree->GetVisibleNode(1)->Cache()->DrawRect();
  EXPECT_EQ(shot.pixel(250, int(selected.CenterPoint().Y)), tree->NodesAppearance()->SelectedFill().Color());
  const fmx::TRectF normal = tree->GetVisibleNode(2)->Cache()->DrawRect();
  // The unselected row at the same x must show opaque white.
  EXPECT_EQ(shot.pixel(250, int(normal.CenterPoint().Y)), 0xFFFFFFFFu);
  // The picture sits in the second cell of the last row.
  const fmx::TRectF cell = tree->GetVisibleNode(3)->TextRects()[1];
  int red = 0;
  // This scans the middle line of the second cell. At least 10 of the 12 red columns must appear,
  // which leaves room for edge pixels.
  for (int x = int(cell.Left); x < int(cell.Right); ++x)
    red += shot.pixel(x, int(cell.CenterPoint().Y)) == 0xFFFF0000u;
  EXPECT_GE(red, 10);
  // The container is destroyed before the form, because locals go in reverse order, while the tree
  // has the form as owner. Unhooking here stops the tree from keeping a pointer to a destroyed
  // container.
  tree->SetBitmapContainer(nullptr);
  form.Hide();
}

}  // namespace
