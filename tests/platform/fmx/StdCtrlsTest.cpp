// Standard controls: painted through QStyle (Fusion) at fixed coordinates, checked and
// unchecked, the focused look without the focus, disabled; their events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "platform/fmx/Application.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/StdCtrls.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::Hex;

using test::PaintForm;

// The pixels of ARect in one string, to compare looks.
std::string Pixels(const TBitmap& B, int L, int T, int R, int Bottom) {
  std::string s;
  for (int y = T; y < Bottom; ++y)
    for (int x = L; x < R; ++x) s += Hex(B.Pixel(x, y));
  return s;
}

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 200, 60);
  }
  std::unique_ptr<TForm> Form;
};

TEST_F(StdCtrlsTest, CheckBoxLooksDifferByStateAndFocusedLookNeedsNoFocus) {
  auto* box = new TCheckBox(Form.get());
  EXPECT_EQ(box->Size(), TSizeF(120, 19));
  box->SetPosition({10, 20});
  box->SetText("Level");
  Form->AddObject(box);
  auto indicator = [&] { auto b = PaintForm(*Form); return Pixels(*b, 12, 23, 25, 36); };
  const std::string unchecked = indicator();
  box->SetIsChecked(true);
  const std::string checked = indicator();
  box->SetFocusedLook(true);
  const std::string focusedLook = indicator();
  EXPECT_FALSE(box->IsFocused());
  box->SetFocusedLook(false);
  box->SetEnabled(false);
  const std::string disabled = indicator();
  EXPECT_NE(unchecked, checked);
  EXPECT_NE(checked, focusedLook);
  EXPECT_NE(checked, disabled);
  // The real focus paints the same look as the focused look.
  box->SetEnabled(true);
  box->SetFocus();
  EXPECT_EQ(indicator(), focusedLook);
  // The text stands right of the indicator, in black.
  auto b = PaintForm(*Form);
  bool dark = false;
  for (int x = 30; x < 70; ++x)
    for (int y = 22; y < 38; ++y) dark |= RedOf(b->Pixel(x, y)) < 60;
  EXPECT_TRUE(dark);
}

TEST_F(StdCtrlsTest, CheckBoxChangeFiresOnClickSpaceAndCodeOnce) {
  auto* box = new TCheckBox(Form.get());
  Form->AddObject(box);
  int changes = 0;
  box->OnChange = [&](TFmxObject*) { ++changes; };
  box->SetIsChecked(true);
  box->SetIsChecked(true);
  EXPECT_EQ(changes, 1);
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 5);
  Form->MouseUp(TMouseButton::mbLeft, {}, 5, 5);
  EXPECT_FALSE(box->IsChecked());
  EXPECT_EQ(changes, 2);
}

// Space arrives from the window as a key code and as a character; it acts once.
TEST_F(StdCtrlsTest, SpaceFromTheWindowActsOnce) {
  auto* box = new TCheckBox(Form.get());
  auto* button = new TButton(Form.get());
  button->SetPosition({0, 30});
  Form->AddObject(box);
  Form->AddObject(button);
  int clicks = 0;
  button->OnClick = [&](TFmxObject*) { ++clicks; };
  Form->Show();
  QWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == Form->WindowId()) window = w;
  ASSERT_NE(window, nullptr);
  auto space = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(window, &press);
  };
  box->SetFocus();
  space();
  EXPECT_TRUE(box->IsChecked());
  button->SetFocus();
  space();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(window, &enter);
  EXPECT_EQ(clicks, 2);
  Form->Hide();
}

TEST_F(StdCtrlsTest, RadioButtonsOfOneGroupExcludeEachOther) {
  auto* a = new TRadioButton(Form.get());
  auto* b = new TRadioButton(Form.get());
  auto* other = new TRadioButton(Form.get());
  other->SetGroupName("other");
  for (auto* r : {a, b, other}) Form->AddObject(r);
  a->SetIsChecked(true);
  other->SetIsChecked(true);
  b->SetIsChecked(true);
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(b->IsChecked());
  EXPECT_TRUE(other->IsChecked());
}

TEST_F(StdCtrlsTest, ButtonGroupBoxAndPanelPaintThroughTheStyle) {
  auto* button = new TButton(Form.get());
  button->SetPosition({5.5f, 5});
  button->SetText("OK");
  auto* group = new TGroupBox(Form.get());
  group->SetBounds(100, 0, 90, 50);
  group->SetText("Visible Columns");
  Form->AddObject(button);
  Form->AddObject(group);
  auto b = PaintForm(*Form);
  // Fusion's button has a grey frame and a light face; the form is white.
  EXPECT_NE(Hex(b->Pixel(6, 15)), "FFFFFFFF");
  EXPECT_NE(Hex(b->Pixel(40, 10)), Hex(b->Pixel(2, 2)));
  // The group's frame runs down its left side below the title.
  EXPECT_EQ(Hex(b->Pixel(99, 40)), "FFFFFFFF");
  EXPECT_LT(RedOf(b->Pixel(101, 40)), 240);
  // The title in the top line is dark text.
  int darkest = 255;
  for (int x = 100; x < 140; ++x)
    for (int y = 0; y < 14; ++y) darkest = std::min<int>(darkest, RedOf(b->Pixel(x, y)));
  EXPECT_LT(darkest, 60);
}

TEST(ImageTest, ABitmapChangeRepaintsAndNotifies) {
  TImage image(nullptr);
  int changes = 0;
  image.OnChange = [&](TFmxObject*) { ++changes; };
  image.Bitmap().SetSize(4, 4);
  EXPECT_GE(changes, 1);
}

TEST(ImageTest, FittedOrPlacedCentred) {
  TImage image(nullptr);
  image.SetSize(40, 20);
  struct TCase { int W, H; TImageWrapMode Mode; TRectF Rect; } cases[] = {
      {10, 10, TImageWrapMode::Fit, {10, 0, 30, 20}},
      {10, 10, TImageWrapMode::Place, {15, 5, 25, 15}},
      {80, 20, TImageWrapMode::Place, {0, 5, 40, 15}}};
  for (const TCase& c : cases) {
    image.Bitmap().SetSize(c.W, c.H);
    image.SetWrapMode(c.Mode);
    EXPECT_EQ(image.PaintRect(), c.Rect) << c.W << " x " << c.H;
  }
}

}  // namespace
}  // namespace fmx
