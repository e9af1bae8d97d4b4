// Popups and menus (placement on the screen, modal loop, closing when freed), hints, screen
// coordinates, deferred release and the centred form.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/StdCtrls.h"
#include "tests/WaitBound.h"

namespace fmx {
namespace {

TEST(PopupTest, PlacedAgainstItsTargetAndKeptOnTheScreen) {
  TForm form(nullptr);
  form.SetBounds(100, 80, 300, 200);
  auto* button = new TButton(&form);
  button->SetPosition({20, 30});
  form.AddObject(button);
  form.Show();
  EXPECT_EQ(button->ScreenToLocal(button->LocalToScreen({3, 4})), TPointF(3, 4));
  TPopup popup(nullptr);
  popup.SetPlacementTarget(button);
  popup.SetSize(120, 60);
  const TPointF below = button->LocalToScreen({0, button->Height()});
  EXPECT_EQ(popup.PopupScreenRect().Left, below.X);
  EXPECT_EQ(popup.PopupScreenRect().Top, below.Y);
  // Far off the right and bottom edges: moved back onto the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  popup.SetPlacement(TPlacement::Absolute);
  popup.SetPlacementPoint({float(screen.right()) + 50, float(screen.bottom()) + 50});
  EXPECT_EQ(popup.PopupScreenRect().Right, float(screen.right() + 1));
  EXPECT_EQ(popup.PopupScreenRect().Bottom, float(screen.bottom() + 1));
  form.Hide();
}

TEST(PopupTest, ModalPopupEndsWhenClosedOrFreed) {
  auto* popup = new TPopup(nullptr);
  int closes = 0;
  popup->OnClosePopup = [&](TFmxObject*) { ++closes; };
  QTimer::singleShot(0, [popup] { popup->ClosePopup(); });
  popup->Popup(true);
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(closes, 1);
  // Freed while its loop runs: the loop ends and the handler is not called.
  QTimer::singleShot(0, [popup] { delete popup; });
  popup->Popup(true);
  EXPECT_EQ(closes, 1);
}

TEST(MenuTest, ItemsChosenByKeysAndMouseAndMenuFreedWhileOpen) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* target = new TButton(&form);
  form.AddObject(target);
  form.Show();
  auto* menu = new TPopupMenu(&form);
  std::vector<std::string> ran;
  for (const char* t : {"Cut", "-", "Copy", "Paste"}) {
    auto* item = new TMenuItem(menu);
    item->SetText(t);
    item->OnClick = [&ran, t](TFmxObject*) { ran.push_back(t); };
    menu->AddObject(item);
  }
  menu->Items(3)->SetEnabled(false);
  target->SetPopupMenu(menu);
  // A right-button release opens it at the mouse.
  form.MouseDown(TMouseButton::mbRight, {ssRight}, 10, 10);
  form.MouseUp(TMouseButton::mbRight, {}, 10, 10);
  ASSERT_TRUE(menu->IsOpen());
  TCustomForm& popup = *menu->PopupControl()->PopupForm();
  EXPECT_EQ(TPointF(float(popup.Left()), float(popup.Top())), target->LocalToScreen({10, 10}));
  // Down skips the separator; the disabled item is never highlighted.
  auto key = [&](uint16_t K) { char32_t c = 0; popup.KeyDown(K, c, {}); };
  key(vk::Down);
  key(vk::Down);
  EXPECT_EQ(menu->HighlightedIndex(), 2);
  key(vk::Down);
  EXPECT_EQ(menu->HighlightedIndex(), 0);
  key(vk::Return);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(ran, std::vector<std::string>{"Cut"});
  // A click on the third row ("Copy": 2 + 22 + 8 + 11).
  menu->Popup(0, 0);
  popup.MouseMove({}, 20, 43);
  popup.MouseUp(TMouseButton::mbLeft, {}, 20, 43);
  EXPECT_EQ(ran, (std::vector<std::string>{"Cut", "Copy"}));
  // Left open when freed: closed with it, nothing is called.
  menu->Popup(0, 0);
  delete menu;
  EXPECT_EQ(target->PopupMenu(), nullptr);
  Application().ProcessMessages();
  form.Hide();
}

TEST(HintTest, ShownWhileTheMouseRestsOnTheControl) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* button = new TButton(&form);
  button->SetHint("Connect");
  button->SetShowHint(true);
  form.AddObject(button);
  form.Show();
  form.MouseMove({}, 10, 10);
  EXPECT_TRUE(Application().ProcessMessagesUntil([] { return QToolTip::isVisible(); }, quv::test::BoundMs));
  EXPECT_EQ(QToolTip::text().toStdString(), "Connect");
  form.MouseMove({}, 150, 80);  // off the button: the hint goes
  EXPECT_TRUE(Application().ProcessMessagesUntil([] { return !QToolTip::isVisible(); }, quv::test::BoundMs));
  form.Hide();
}

TEST(ReleaseTest, FreedAfterTheEventAndOnlyOnce) {
  auto* a = new TButton(nullptr);
  auto* b = new TButton(nullptr);
  bool freed = false;
  class TWatch : public rtl::TComponent {
   public:
    TWatch(bool& AFlag) : rtl::TComponent(nullptr), F(AFlag) {}
    bool& F;
   protected:
    void Notification(rtl::TComponent*, rtl::TOperation O) override { if (O == rtl::opRemove) F = true; }
  } watch(freed);
  a->FreeNotification(&watch);
  a->Release();
  b->Release();
  delete b;  // freed before the release came: nothing happens twice
  EXPECT_FALSE(freed);
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return freed; }, quv::test::BoundMs));
}

TEST(FormTest, CentredOnTheScreen) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.SetPosition(TFormPosition::ScreenCenter);
  form.Show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form.Left(), screen.left() + (screen.width() - 200) / 2);
  EXPECT_EQ(form.Top(), screen.top() + (screen.height() - 100) / 2);
  form.Hide();
}

}  // namespace
}  // namespace fmx
