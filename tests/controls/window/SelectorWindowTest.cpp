// The colour selector in a real window on an X server started for this suite (Xvfb), worked
// with the mouse as a user would.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/FMX.QUVColorSelector.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"

namespace kit::test {
namespace {

using namespace fmx;

class SelectorWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }
  static inline std::string SkipReason;
};

QWindow* WindowOf(const TCustomForm& AForm) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == AForm.WindowId()) return w;
  return nullptr;
}

QImage Grab(const TCustomForm& AForm) {
  return QGuiApplication::primaryScreen()->grabWindow(AForm.WindowId()).toImage();
}

// With QUV_SHOT_DIR set, the window's picture is kept there for a person to look at.
void Keep(const TCustomForm& AForm, const char* AName) {
  if (const char* dir = std::getenv("QUV_SHOT_DIR")) Grab(AForm).save(QString(dir) + "/" + AName + ".png");
}

QPoint FormPoint(TControl& AControl, TPointF ALocal) {
  const TPointF p = AControl.LocalToAbsolute(ALocal);
  return QPoint(int(p.X), int(p.Y));
}

TEST_F(SelectorWindowTest, ColourSelectorWithMoreColorsWorksWithTheMouse) {
  TForm form(nullptr);
  form.SetCaption("colour selector");
  form.SetBounds(0, 0, 300, 230);
  auto* s = new TQUVFMXColorSelector(&form);
  s->SetBounds(10, 10, 200, 200);
  s->SetMode(csmExtendedMore);
  form.AddObject(s);
  std::vector<TAlphaColor> selected;
  s->OnColorSelected = [&](TFmxObject*, TAlphaColor C) { selected.push_back(C); };
  form.Show();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return form.WindowPainted(); }, quv::test::BoundMs));
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);

  auto centre = [&](int AItem) {
    for (const auto& d : s->DisplayList())
      if (d.ItemIndex == AItem) return FormPoint(*s, d.Rect.CenterPoint());
    return QPoint();
  };
  // The red swatch (item 17) shows red on the screen, and a click on it selects it.
  const QPoint red = centre(17);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return Grab(form).pixel(red) == 0xFFFF0000u; }, quv::test::BoundMs));
  Keep(form, "selector-grid");
  QTest::mouseClick(window, Qt::LeftButton, {}, red);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return !selected.empty(); }, quv::test::BoundMs));
  EXPECT_EQ(selected.back(), 0xFFFF0000u);
  EXPECT_EQ(s->SelectedItemIndex(), 17);

  QTest::mouseClick(window, Qt::LeftButton, {}, centre(41));  // "More Colors..."
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return s->Panel()->Visible(); }, quv::test::BoundMs));
  EXPECT_EQ(s->ColorPanel()->Color(), 0xFFFF0000u);  // the slot took the red
  TColorPanel* panel = s->ColorPanel();
  const QPoint inSquare = FormPoint(*panel, panel->SquareRect().CenterPoint());
  // The panel is on the screen when its hue strip shows cyan half way down.
  const QPoint hue = FormPoint(*panel, panel->HueRect().CenterPoint());
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] {
    const QRgb c = Grab(form).pixel(hue);
    return qRed(c) < 0x40 && qGreen(c) > 0xC0 && qBlue(c) > 0xC0;
  }, quv::test::BoundMs));
  Keep(form, "selector-panel");

  const size_t before = selected.size();
  QTest::mouseClick(window, Qt::LeftButton, {}, inSquare);
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return selected.size() > before; }, quv::test::BoundMs));
  EXPECT_EQ(selected.back(), panel->Color());
  EXPECT_EQ(s->SelectedColor(), panel->Color());
  EXPECT_NE(s->SelectedItemIndex(), 17);

  // "Back" is painted by the style: more than one colour inside its face.
  TButton* back = s->BackButton();
  const QImage shot = Grab(form);
  const QPoint b0 = FormPoint(*back, {2, 2}), b1 = FormPoint(*back, {back->Width() / 2, back->Height() / 2});
  EXPECT_NE(shot.pixel(b0), shot.pixel(b1));
  QTest::mouseClick(window, Qt::LeftButton, {}, FormPoint(*back, {back->Width() - 8, back->Height() / 2}));
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return !s->Panel()->Visible(); }, quv::test::BoundMs));
  EXPECT_EQ(s->SelectedColor(), panel->Color());
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return Grab(form).pixel(red) == 0xFFFF0000u; }, quv::test::BoundMs));
  Keep(form, "selector-back");
  form.Hide();
}

}  // namespace
}  // namespace kit::test
