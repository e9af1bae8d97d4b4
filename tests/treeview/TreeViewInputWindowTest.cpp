// The tree view in a real window on an X server of its own, driven by Qt's mouse and key
// events: a drag scrolls, a quick one flings on the real timer, a double click opens the
// editor and typed text is stored by Enter.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Forms.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"
#include "treeview/FMX.QUVTreeView.h"

namespace treeview::test {
namespace {

class TreeViewInputWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    Form->SetBounds(0, 0, 320, 240);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 320, 240);
    Tree->BeginUpdate();
    Tree->ColumnsAppearance()->SetStretch(false);
    for (int c = 0; c < 2; ++c) Tree->Columns()->Add()->SetWidth(140);
    Tree->Columns()->GetItem(1)->SetEditorType(tcetEdit);
    Tree->Interaction()->SetMouseEditMode(tmemDoubleClick);
    Tree->NodesAppearance()->SetSelectedFontColor(0xFF000080);  // dark, to see it in a picture
    for (int i = 0; i < 200; ++i) Tree->AddNode(nullptr)->SetTextValues({"row " + std::to_string(i), "v"});
    Tree->EndUpdate();
    fmx::Application().SetMainForm(Form.get());
    Form->Show();
    ASSERT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return Form->WindowPainted(); }, quv::test::BoundMs));
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (uintptr_t(w->winId()) == Form->WindowId()) Window = w;
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    if (Form) Form->Hide();
  }
  void Mouse(QEvent::Type AType, QPointF P, Qt::MouseButtons AButtons = Qt::LeftButton) {
    QCursor::setPos(Window->mapToGlobal(P.toPoint()));
    QMouseEvent e(AType, P, Window->mapToGlobal(P), Qt::LeftButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(Window, &e);
  }
  void Key(int AKey, const QString& AText = {}) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QCoreApplication::sendEvent(Window, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QCoreApplication::sendEvent(Window, &release);
  }
  // Handles events until the window has put a picture on the screen since APaints.
  bool AwaitPaint(int APaints) {
    return fmx::Application().ProcessMessagesUntil([&] { return Form->WindowPaints() > APaints; }, quv::test::BoundMs);
  }
  static inline std::string SkipReason;
  std::unique_ptr<fmx::TForm> Form = std::make_unique<fmx::TForm>(nullptr);
  TQUVFMXTreeView* Tree = new TQUVFMXTreeView(Form.get());
  QWindow* Window = nullptr;
};

TEST_F(TreeViewInputWindowTest, ADragScrollsAndAQuickOneFlingsOnTheRealTimer) {
  Mouse(QEvent::MouseButtonPress, {200, 200});
  for (int y = 190; y >= 100; y -= 10) Mouse(QEvent::MouseMove, {200, double(y)});
  Mouse(QEvent::MouseButtonRelease, {200, 100}, Qt::NoButton);
  EXPECT_FLOAT_EQ(Tree->GetVScrollValue(), 100);
  // A quick push up flings on: 20 ms from press to release on the tree's clock, however long the
  // machine took, and the fling's steps on the real timer, however few ticks it got.
  int64_t now = 0;
  Tree->SetClock([&] { return now; });
  const float before = Tree->GetVScrollValue();
  Mouse(QEvent::MouseButtonPress, {200, 200});
  now += 20;
  Mouse(QEvent::MouseMove, {200, 150});
  Mouse(QEvent::MouseButtonRelease, {200, 150}, Qt::NoButton);
  ASSERT_TRUE(Tree->AnimateTimer()->Enabled());
  ASSERT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return !Tree->AnimateTimer()->Enabled(); }, quv::test::BoundMs));
  EXPECT_GT(Tree->GetVScrollValue(), before + 50);
  EXPECT_EQ(Tree->SelectedNodeCount(), 0);
}

TEST_F(TreeViewInputWindowTest, ADoubleClickOpensTheEditorAndEnterStoresTheTypedText) {
  TQUVFMXTreeViewVirtualNode* node = Tree->GetVisibleNode(2);
  const fmx::TRectF cell = node->TextRects()[1];
  const QPointF p((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  Mouse(QEvent::MouseButtonPress, p);
  Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
  Mouse(QEvent::MouseButtonDblClick, p);
  Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
  ASSERT_TRUE(Tree->IsEditing());
  EXPECT_EQ(Tree->UpdateNode(), node);
  // Selected: the editor takes the selected text colour.
  EXPECT_EQ(dynamic_cast<fmx::TEdit*>(Tree->GetInplaceEditor())->FontColor(),
            Tree->NodesAppearance()->SelectedFontColor());
  const int paints = Form->WindowPaints();
  Key(Qt::Key_A, "a");
  Key(Qt::Key_B, "b");
  ASSERT_TRUE(AwaitPaint(paints));
  QPixmap shot = Window->screen()->grabWindow(Window->winId());
  shot.save("/tmp/treeview_editor.png");
  Key(Qt::Key_Return);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(node->Node()->GetText(1), "vab");
  EXPECT_TRUE(Tree->IsFocused());
}

}  // namespace
}  // namespace treeview::test
