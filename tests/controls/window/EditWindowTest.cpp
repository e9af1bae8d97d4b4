// The edits in a real window on an X server of this suite's own (Xvfb): an address edit
// typed into by the window's key events, the edit's menu opened by a right click, an edit's
// button used with the mouse, and its selection handles, shown for a touch selection only.
// QUV_SCREENSHOT_DIR, when set, receives the window's picture for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "controls/FMX.QUVCustomEdit.h"
#include "controls/FMX.QUVIPEdit.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/SelectionPoint.h"
#include "platform/fmx/StdCtrls.h"
#include "tests/WaitBound.h"
#include "tests/controls/window/KitWindowTest.h"

namespace {

using namespace fmx;

class EditWindowTest : public kit::test::KitWindowTest {};

TEST_F(EditWindowTest, AddressTypedByKeyEvents) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 220, 90);
  auto* ip = new TQUVFMXIPEdit(&form);
  ip->SetPosition({20, 20});
  form.AddObject(ip);
  auto* edit = new TQUVFMXCustomEdit(&form);
  edit->SetBounds(20, 55, 140, 22);
  edit->SetText("host.example");
  form.AddObject(edit);
  std::string reported;
  ip->OnChange = [&](TFmxObject* S) { reported = static_cast<TQUVFMXIPEdit*>(S)->IPAddress(); };
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AwaitCurrentPicture(form, 0));
  const QImage before = Grab(form, "ipedit-before.png");
  const int typed = form.WindowPaints();
  ip->Field(0)->SetFocus();  // as Tab brings it: its "0" selected
  ASSERT_TRUE(ip->Field(0)->HasSelection());
  for (char c : std::string("10.0.0.5"))
    QTest::keyClick(window, c == '.' ? Qt::Key_Period : Qt::Key(Qt::Key_0 + (c - '0')), Qt::NoModifier);
  EXPECT_EQ(ip->IPAddress(), "10.0.0.5");
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(reported, "10.0.0.5");
  // The typed digits reach the screen.
  ASSERT_TRUE(AwaitCurrentPicture(form, typed));
  const QImage shot = Grab(form, "ipedit.png");
  EXPECT_NE(shot, before);
  EXPECT_EQ(shot.pixel(20, 31), 0xFFC0C0C0u);  // the address edit's frame
  form.Hide();
}

TEST_F(EditWindowTest, RightClickOpensTheMenuWindow) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* edit = new TQUVFMXCustomEdit(&form);
  edit->SetBounds(10, 10, 150, 22);
  edit->SetText("some text");
  form.AddObject(edit);
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(30, 20));
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
  QTest::mouseClick(window, Qt::RightButton, {}, QPoint(30, 20));
  TPopupMenu* menu = edit->EditPopupMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->IsOpen());
  TCustomForm* popup = menu->PopupControl()->PopupForm();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return popup->WindowPainted(); }, quv::test::BoundMs));
  EXPECT_TRUE(menu->Items(1)->Enabled());  // Copy, with the whole text selected
  Grab(*popup, "editmenu.png");
  Grab(form, "editform.png");
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(250, 180));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !menu->IsOpen(); }, quv::test::BoundMs));
  form.Hide();
}

TEST_F(EditWindowTest, ButtonByTheMouseAndSelectionHandlesByTouch) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 260, 80);
  auto* edit = new TQUVFMXCustomEdit(&form);
  edit->SetBounds(20, 20, 200, 22);
  edit->SetText("alpha beta gamma");
  form.AddObject(edit);
  auto* button = new TEditButton(&form);
  button->SetText("...");
  int clicks = 0;
  button->OnClick = [&](TFmxObject*) { ++clicks; };
  edit->AddObject(button);
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  // The server's pointer on the button: the grab each press takes makes no crossing, whose
  // Leave would repaint the edit between two pictures compared below.
  const QPoint onButton(20 + 200 - 11, 31);
  ASSERT_TRUE(fmx::test::TXvfbDisplay::MovePointer(*window, onButton));
  // The picture once the window shows the form as it is after a change, which it shows.
  ASSERT_TRUE(AwaitCurrentPicture(form, 0));
  QImage last = Grab(form, "edithandles.png");
  const auto settled = [&](const char* AName, int APaints) {
    EXPECT_TRUE(AwaitCurrentPicture(form, APaints));
    const QImage before = last;
    last = Grab(form, AName);
    EXPECT_NE(last, before);
  };
  QTest::mouseClick(window, Qt::LeftButton, {}, onButton);
  EXPECT_EQ(clicks, 1);
  // A double click takes "beta", without handles: the mouse is in use.
  const QPoint beta(int(20 + edit->GetCharX(8)), 31);
  int paints = form.WindowPaints();
  QTest::mouseDClick(window, Qt::LeftButton, {}, beta);
  ASSERT_EQ(edit->SelText(), "beta");
  TSelectionPoint* left = edit->LeftSelectionPoint();
  TSelectionPoint* right = edit->RightSelectionPoint();
  ASSERT_NE(right, nullptr);
  EXPECT_FALSE(left->Visible());
  EXPECT_FALSE(right->Visible());
  settled("editmouseselection.png", paints);
  const QImage mouseSelection = last;
  // A double tap on it (the form gets gestures as the platform recognises them): the handles
  // stand at its ends.
  paints = form.WindowPaints();
  form.Gesture({TInteractiveGesture::DoubleTap, edit->LocalToAbsolute({edit->GetCharX(8), 11}), {}});
  ASSERT_EQ(edit->SelText(), "beta");
  ASSERT_TRUE(left->Visible());
  ASSERT_TRUE(right->Visible());
  settled("edithandles.png", paints);
  // The handles are the only difference, and they lie around the selection's ends.
  for (int y = 0; y < last.height(); ++y)
    for (int x = 0; x < last.width(); ++x)
      if (last.pixel(x, y) != mouseSelection.pixel(x, y)) {
        const float d = std::min(std::abs(x - (20 + edit->GetCharX(6))), std::abs(x - (20 + edit->GetCharX(10))));
        ASSERT_LE(d, 12) << x << "," << y;
      }
  // The right handle dragged to the end of "gamma".
  const TPointF grip = right->LocalToAbsolute({0, 0});
  const QPoint from(int(grip.X), int(grip.Y)), to(int(20 + edit->GetCharX(16)), int(grip.Y));
  paints = form.WindowPaints();
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  QTest::mouseMove(window, to);
  QTest::mouseRelease(window, Qt::LeftButton, {}, to);
  EXPECT_EQ(edit->SelText(), "beta gamma");
  settled("edithandles-dragged.png", paints);
  form.Hide();
}

}  // namespace
