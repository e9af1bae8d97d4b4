// The spin box (typing, arrows, wheel, buttons, limits, its two events) and the tab control
// (active tab, content shown only for it, invisible tabs, a press on a tab).
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/SpinBox.h"
#include "platform/fmx/TabControl.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

void Key(TForm& F, uint16_t AKey, char32_t AChar = 0) {
  uint16_t k = AKey;
  char32_t c = 0;
  F.KeyDown(k, c, {});
  if (k == 0 || AChar == 0) return;
  uint16_t none = 0;
  char32_t typed = AChar;
  F.KeyDown(none, typed, {});
}

TEST(SpinBoxTest, TypingArrowsWheelButtonsAndLimits) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 40);
  auto* spin = new TSpinBox(&form);
  form.AddObject(spin);
  spin->SetMax(65535);
  spin->SetValue(8887);
  // The value each event saw.
  std::vector<int64_t> changes, tracked;
  spin->OnChange = [&](TFmxObject*) { changes.push_back(spin->Value()); };
  spin->OnChangeTracking = [&](TFmxObject*) { tracked.push_back(spin->Value()); };
  spin->SetFocus();

  // Typing: the value follows each number within the limits; the commit reports it once.
  Key(form, '1', U'1');
  Key(form, '2', U'2');
  EXPECT_EQ(spin->Text(), "12");
  EXPECT_EQ(tracked, (std::vector<int64_t>{1, 12}));
  EXPECT_TRUE(changes.empty());
  Key(form, vk::Return);
  EXPECT_EQ(spin->Value(), 12);
  EXPECT_EQ(changes, (std::vector<int64_t>{12}));
  EXPECT_EQ(tracked.size(), 2u) << "the text did not change";

  // Past the limits the value stays at the last number within them; the commit clamps.
  tracked.clear();
  for (char32_t c : std::u32string_view(U"70000")) Key(form, uint16_t(c), c);
  EXPECT_EQ(tracked, (std::vector<int64_t>{7, 70, 700, 7000, 7000}));
  spin->ResetFocus();  // leaving commits too
  EXPECT_EQ(spin->Value(), 65535);
  EXPECT_EQ(spin->Text(), "65535");
  EXPECT_EQ(changes, (std::vector<int64_t>{12, 65535}));
  spin->SetFocus();
  spin->SetValue(12);

  Key(form, vk::Up);
  EXPECT_EQ(spin->Value(), 13);
  bool handled = false;
  form.MouseWheel({}, -120, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(spin->Value(), 12);
  // The upper arrow button at the right end.
  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, spin->Width() - 4, 3);
  form.MouseUp(TMouseButton::mbLeft, {}, spin->Width() - 4, 3);
  EXPECT_EQ(spin->Value(), 13);

  spin->SetValue(70000);
  EXPECT_EQ(spin->Value(), 65535);
  // Typed text that is no number leaves the value as it was.
  Key(form, vk::Back);
  Key(form, vk::Back);
  Key(form, vk::Back);
  Key(form, vk::Back);
  Key(form, vk::Back);
  Key(form, vk::Return);
  EXPECT_EQ(spin->Value(), 65535);
  EXPECT_EQ(spin->Text(), "65535");
}

TEST(SpinBoxTest, PaintsFrameArrowsAndText) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 120, 30);
  auto* spin = new TSpinBox(&form);
  spin->SetPosition({4.5f, 4});
  form.AddObject(spin);
  spin->SetValue(88);
  std::unique_ptr<TBitmap> shot = test::PaintForm(form);
  const TBitmap& b = *shot;
  int textDark = 255, arrowsDark = 255;
  for (int y = 6; y < 24; ++y) {
    for (int x = 8; x < 30; ++x) textDark = std::min<int>(textDark, RedOf(b.Pixel(x, y)));
    for (int x = 90; x < 103; ++x) arrowsDark = std::min<int>(arrowsDark, RedOf(b.Pixel(x, y)));
  }
  EXPECT_LT(textDark, 80);
  EXPECT_LT(arrowsDark, 160);
}

TEST(TabControlTest, ActiveTabShowsItsContentOnly) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* tabs = new TTabControl(&form);
  tabs->SetAlign(TAlignLayout::Client);
  form.AddObject(tabs);
  TTabItem* view = tabs->Add("Logger View");
  TTabItem* config = tabs->Add("Configuration");
  auto* inConfig = new TControl(&form);
  inConfig->SetBounds(10, 10, 50, 20);
  config->AddObject(inConfig);
  int changes = 0;
  tabs->OnChange = [&](TFmxObject*) { ++changes; };

  EXPECT_EQ(tabs->ActiveTab(), view);
  EXPECT_FALSE(config->Content()->Visible());
  EXPECT_EQ(inConfig->AbsoluteRect(), TRectF(10, 10 + tabs->TabHeight(), 60, 30 + tabs->TabHeight()));
  // A press on the second tab makes it active; its child now takes the mouse.
  EXPECT_NE(form.ObjectAtPoint({20, 20 + tabs->TabHeight()}), inConfig);
  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, config->Position().X + 5, 5);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(form.ObjectAtPoint({20, 20 + tabs->TabHeight()}), inConfig);

  // An invisible tab takes no room in the row.
  const float configLeft = config->Position().X;
  view->SetVisible(false);
  EXPECT_LT(config->Position().X, configLeft);
  tabs->SetTabIndex(0);
  EXPECT_EQ(tabs->ActiveTab(), view);
  EXPECT_EQ(changes, 2);
}

TEST(TabControlTest, TheActiveTabLooksDifferent) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  auto* tabs = new TTabControl(&form);
  tabs->SetAlign(TAlignLayout::Client);
  form.AddObject(tabs);
  TTabItem* a = tabs->Add("Logger View");
  TTabItem* b = tabs->Add("Configuration");
  auto look = [&](TTabItem* AItem) { return test::PixelHex(*test::PaintForm(form), int(AItem->Position().X) + 3, 3); };
  const std::string activeA = look(a), inactiveB = look(b);
  EXPECT_NE(activeA, inactiveB);
  tabs->SetActiveTab(b);
  EXPECT_EQ(look(b), activeA);
}

}  // namespace
}  // namespace fmx
