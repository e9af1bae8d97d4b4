// The lookup list and the edit with button in a real window on an X server of this suite's
// own (Xvfb): "ap" typed by the window's key events opens the list's own window right below
// the edit; Down and Enter, or a click on a row, take an entry; the button's popup opens by
// a click on the button and closes by a click outside it.
// QUV_SCREENSHOT_DIR, when set, receives the pictures for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "controls/FMX.QUVEdit.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "tests/WaitBound.h"
#include "tests/controls/window/KitWindowTest.h"

namespace {

using namespace fmx;

class LookupWindowTest : public kit::test::KitWindowTest {
 protected:
  static bool Painted(TCustomForm& AForm) {
    return Application().ProcessMessagesUntil([&] { return AForm.WindowPainted(); }, quv::test::BoundMs);
  }
  static int DarkPixels(const QImage& AImage, QRect ARect) {
    int dark = 0;
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
      for (int x = ARect.left(); x <= ARect.right(); ++x) dark += qGray(AImage.pixel(x, y)) < 100;
    return dark;
  }
};

TEST_F(LookupWindowTest, TypedPrefixOpensTheListBelowTheEdit) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 200);
  auto* edit = new TQUVFMXEdit(&form);
  edit->SetBounds(20, 20, 150, 22);
  edit->Lookup().SetEnabled(true);
  for (const char* s : {"apple", "apricot", "banana"}) edit->Lookup().DisplayList().Add(s);
  form.AddObject(edit);
  form.Show();
  ASSERT_TRUE(Painted(form));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(40, 30));
  ASSERT_TRUE(edit->IsFocused());
  QTest::keyClick(window, Qt::Key_A);
  QTest::keyClick(window, Qt::Key_P);
  ASSERT_TRUE(edit->LookupList()->IsOpen());
  TCustomForm* list = edit->LookupList()->PopupForm();
  ASSERT_TRUE(Painted(*list));
  QWindow* listWindow = WindowOf(*list);
  ASSERT_NE(listWindow, nullptr);
  // Its own window, right below the edit, 2 rows of 12 and 4 high; the keys stay with the edit.
  const TPointF below = edit->LocalToScreen({0, 22});
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return listWindow->position() == QPoint(int(below.X), int(below.Y)); }, quv::test::BoundMs));
  EXPECT_EQ(listWindow->height(), 28);
  EXPECT_TRUE(edit->IsFocused());
  GrabScreen("lookup-screen.png");
  const QImage rows = Grab(*list, "lookup-list.png");
  EXPECT_GT(DarkPixels(rows, QRect(3, 14, 40, 12)), 10);  // "apricot" drawn in the second row
  QTest::keyClick(window, Qt::Key_Down);
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(edit->Text(), "apricot");
  EXPECT_FALSE(edit->LookupList()->IsOpen());
  // Typed over the selection again, then a click on the first row.
  QTest::keyClick(window, Qt::Key_A);
  QTest::keyClick(window, Qt::Key_P);
  ASSERT_TRUE(edit->LookupList()->IsOpen());
  ASSERT_TRUE(Painted(*list));
  QTest::mouseClick(WindowOf(*list), Qt::LeftButton, {}, QPoint(20, 2 + 6));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return edit->Text() == "apple"; }, quv::test::BoundMs)) << edit->Text();
  EXPECT_FALSE(edit->LookupList()->IsOpen());
  form.Hide();
}

TEST_F(LookupWindowTest, ButtonOpensItsPopupAndAClickOutsideClosesIt) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 260);
  auto* edit = new TQUVFMXEditBtn(&form);
  edit->SetBounds(20, 20, 150, 22);
  form.AddObject(edit);
  auto* panel = new TRectangle(&form);
  panel->SetSize(120, 80);
  panel->Fill().SetColor(0xFF2060C0);
  edit->SetPopupControl(panel);
  int clicks = 0;
  edit->OnButtonClick = [&](TFmxObject*) { ++clicks; };
  form.Show();
  ASSERT_TRUE(Painted(form));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  Grab(form, "editbtn.png");
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20 + 150 - 8, 31));  // on the button
  ASSERT_TRUE(edit->Popup()->IsOpen());
  EXPECT_EQ(clicks, 1);
  TCustomForm* popup = edit->Popup()->PopupForm();
  ASSERT_TRUE(Painted(*popup));
  GrabScreen("editbtn-popup-screen.png");
  const QImage shot = Grab(*popup, "editbtn-popup.png");
  EXPECT_EQ(shot.size(), QSize(120, 80));
  EXPECT_EQ(shot.pixel(60, 40), 0xFF2060C0u);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(250, 230));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !edit->Popup()->IsOpen(); }, quv::test::BoundMs));
  form.Hide();
}

}  // namespace
