// Toolbars in a real window as a user meets them: a bar built as the log viewer builds its
// own, clicked, hovered and rested on; another bar's options menu; pickers' drop-downs, one
// chosen from and one closed by a click outside. QUV_WINDOW_SHOTS names a folder for
// screenshots of the screen to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVToolBar.h"
#include "controls/FMX.QUVToolBarPickers.h"
#include "platform/fmx/ListBox.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/Shapes.h"
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"

namespace kit::test {
namespace {

using namespace fmx;

class ToolBarWindowTest : public ::testing::Test {
 protected:
  // Xvfb is started once for the suite, and Start returns an empty string on success; any other
  // text is the reason each test is skipped in SetUp.
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
  }
  // Grabs window 0, the whole screen, so popups and tooltips in their own windows are included;
  // pixel lookups therefore need screen coordinates, hence the mapToGlobal calls below.
  static QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
  // Saves only when QUV_WINDOW_SHOTS is set, as AName plus ".png" in that folder; without it
  // nothing is grabbed.
  static void Shot(const std::string& AName) {
    if (const char* dir = std::getenv("QUV_WINDOW_SHOTS")) Screen().save(QString::fromStdString(std::string(dir) + "/" + AName + ".png"));
  }
  // Finds the Qt window whose native id equals the form's WindowId; returns nullptr when no
  // top-level window matches, for example before the form is shown.
  static QWindow* WindowOf(const TCustomForm& AForm) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (uintptr_t(w->winId()) == AForm.WindowId()) return w;
    return nullptr;
  }
  // Converts control-local coordinates to form coordinates, which are what QTest expects for the
  // form's window; fractions are truncated by the int casts.
  static QPoint At(const TControl& AControl, float X, float Y) {
    const TPointF p = AControl.LocalToAbsolute({X, Y});
    return QPoint(int(p.X), int(p.Y));
  }
  static void ShowAndWait(TCustomForm& AForm) {
    AForm.Show();
    ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return AForm.WindowPainted(); }, quv::test::BoundMs));
  }
  static inline std::string SkipReason;
};

TEST_F(ToolBarWindowTest, TheViewersBarIsClickedHoveredAndRestedOn) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 310, 120);
  const char* pictures[] = {"INTERNETLINK", "CIRCLE", "CUT", "ALIGNCENTER", "ALIGNLEFT", "OPEN", "SAVE"};
  const char* hints[] = {"Connect", "Disconnect", "Clear", "Collapse All", "Expand All", "", ""};
  std::vector<TQUVFMXToolBarButton*> buttons;
  // One counter per button index, so the expectation can tell which of the seven buttons received
  // a click.
  std::vector<int> clicks(7, 0);
  // Built in code inside the loading bracket, as the viewer builds its form.
  form.BeginLoading();
  auto* container = new TQUVFMXBitmapContainer(&form);
  // Each picture comes from a resource named "QUVFMXTOOLBAR" + name + "LARGE" (for example
  // "QUVFMXTOOLBARCUTLARGE"), registered under the bare name that SetBitmapName refers to below.
  for (const char* p : pictures) container->AddFromResource(std::string("QUVFMXTOOLBAR") + p + "LARGE", p);
  auto* bar = new TQUVFMXToolBar(&form);
  bar->SetAlign(TAlignLayout::Top);
  bar->Margins().SetRect({5, 5, 5, 5});
  bar->Appearance().SetDragGrip(false);
  bar->OptionsMenu().SetShowButton(false);
  form.AddObject(bar);
  for (int i = 0; i < 7; ++i) {
    // Separators go before buttons 3 and 5, giving the groups 0–2, 3–4 and 5–6.
    if (i == 3 || i == 5) bar->AddSeparator();
    auto* b = new TQUVFMXToolBarButton(&form);
    b->SetName("QUVFMXToolBarButton" + std::to_string(i + 1));
    b->SetSize(32, 32);
    b->SetBitmapContainer(container);
    b->SetBitmapName(pictures[i]);
    b->SetHint(hints[i]);
    // Only the first five buttons show hints; the last two have empty hint text.
    b->SetShowHint(i < 5);
    b->Appearance().HoverFill() = TBrush(TBrushKind::Solid, 0x7F3399FF);
    b->Appearance().InnerStroke().SetColor(0x33FFFFFF);
    // i is captured by value so each button increments its own slot; clicks is captured by
    // reference and must outlive the form's events.
    b->OnClick = [&clicks, i](TFmxObject*) { ++clicks[size_t(i)]; };
    bar->AddControl(b);
    buttons.push_back(b);
  }
  // Button 1 is disabled, so its click below must leave clicks[1] at 0.
  buttons[1]->SetEnabled(false);
  form.EndLoading();
  EXPECT_EQ(buttons[0]->Text(), "");
  EXPECT_TRUE(buttons[0]->BitmapVisible());
  EXPECT_EQ(bar->Height(), 38);
  // The expected X of button 3 is 114: a lead of 3, three steps of 35 for buttons 0–2, and 6 for
  // the separator placed before it.
  EXPECT_EQ(buttons[3]->Position().X, 3 + 3 * 35 + 6);
  ShowAndWait(form);
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);

  // The server's pointer in the window: the grab each press takes makes no crossing.
  ASSERT_TRUE(fmx::test::TXvfbDisplay::MovePointer(*window, At(*buttons[0], 16, 16)));
  QTest::mouseClick(window, Qt::LeftButton, {}, At(*buttons[0], 16, 16));
  QTest::mouseClick(window, Qt::LeftButton, {}, At(*buttons[1], 16, 16));
  QTest::mouseClick(window, Qt::LeftButton, {}, At(*buttons[6], 16, 16));
  Application().ProcessMessages();
  // Buttons 0 and 6 count one click each; the click on disabled button 1 is not counted.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));

  // Hover: the hover fill shows in the rim between the inner stroke and the picture.
  const QPoint rim = At(*buttons[2], 16, 2);
  const QRgb before = Screen().pixel(window->mapToGlobal(rim));
  ASSERT_TRUE(fmx::test::TXvfbDisplay::MovePointer(*window, At(*buttons[2], 16, 16)));
  // Waits until the rim pixel differs from its colour before the hover, rather than for a fixed
  // time.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return Screen().pixel(window->mapToGlobal(rim)) != before; }, quv::test::BoundMs));
  const QRgb hover = Screen().pixel(window->mapToGlobal(rim));
  // The hover fill 0x7F3399FF is mostly blue, so blended onto the bar it leaves red at least 40
  // below blue.
  EXPECT_LT(qRed(hover), qBlue(hover) - 40) << std::hex << hover;
  Shot("viewer-bar-hover");

  // A hint after a rest on a button that shows one. The hint of the button before, shown
  // while a busy machine was slow to move on, may still be fading.
  ASSERT_TRUE(fmx::test::TXvfbDisplay::MovePointer(*window, At(*buttons[3], 16, 16)));
  // "Collapse All" is hints[3], the button the pointer now rests on.
  ASSERT_TRUE(Application().ProcessMessagesUntil([] { return QToolTip::isVisible() && QToolTip::text() == "Collapse All"; },
                                                 quv::test::BoundMs))
      << QToolTip::text().toStdString();
  // Readable on the screen: mostly a light ground, with dark text inside its frame.
  auto readable = [] {
    // Checks the first visible tooltip window found and returns false when there is none, so the
    // wait below keeps polling until one appears.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowType() != Qt::ToolTip) continue;
      const QImage tip = Screen().copy(w->geometry());
      int light = 0, dark = 0;
      for (int y = 0; y < tip.height(); ++y)
        for (int x = 0; x < tip.width(); ++x) {
          const int grey = qGray(tip.pixel(x, y));
          light += grey > 200;
          // Dark pixels are counted only at least 3 pixels inside the edge, so a dark frame alone
          // does not pass as text.
          dark += grey < 100 && x > 2 && y > 2 && x < tip.width() - 3 && y < tip.height() - 3;
        }
      // Passes when more than half the tooltip is light (grey above 200) and more than 20 inner
      // pixels are dark (grey below 100).
      return light > tip.width() * tip.height() / 2 && dark > 20;
    }
    return false;
  };
  EXPECT_TRUE(Application().ProcessMessagesUntil(readable, quv::test::BoundMs));
  Shot("viewer-bar-hint");
  form.Hide();
}

TEST_F(ToolBarWindowTest, TheOptionsMenuPopsUpBelowItsButtonAndHidesAControl) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* bar = new TQUVFMXToolBar(&form);
  bar->SetPosition({0, 30});
  form.AddObject(bar);
  TQUVFMXToolBarButton* open = bar->AddButton(60, 24, "QUVFMXTOOLBAROPEN", "QUVFMXTOOLBAROPENLARGE", "Open");
  open->SetAutoOptionsMenuText("Open");
  TQUVFMXToolBarButton* save = bar->AddButton(60, 24, "QUVFMXTOOLBARSAVE", "QUVFMXTOOLBARSAVELARGE", "Save");
  save->SetAutoOptionsMenuText("Save");
  ShowAndWait(form);
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);
  TQUVFMXToolBarButton& options = *bar->GetOptionsMenuButtonControl();
  QTest::mouseClick(window, Qt::LeftButton, {}, At(options, 8, 12));
  TPopupMenu& menu = *bar->GetOptionsMenu();
  ASSERT_TRUE(menu.IsOpen());
  TCustomForm& popup = *menu.PopupControl()->PopupForm();
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return popup.WindowPainted(); }, quv::test::BoundMs));
  // The menu is expected at the options button's bottom-left corner, converted to screen
  // coordinates to match QWindow::position.
  const QPoint corner = window->mapToGlobal(At(options, 0, options.Height()));
  QWindow* popupWindow = WindowOf(popup);
  ASSERT_NE(popupWindow, nullptr);
  EXPECT_EQ(popupWindow->position(), corner);
  Shot("options-menu");

  // The first row is "Open": a click on it hides that button.
  QTest::mouseClick(popupWindow, Qt::LeftButton, {}, QPoint(60, 12));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !menu.IsOpen(); }, quv::test::BoundMs));
  // Hiding through the options menu detaches the button from the bar, and Save moves left to X 9.
  EXPECT_EQ(open->Parent(), nullptr);
  EXPECT_EQ(save->Position().X, 9);
  Application().ProcessMessages();
  Shot("options-menu-after");
  form.Hide();
}

TEST_F(ToolBarWindowTest, APickersDropDownClosesOnAClickOutside) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 220);
  auto* bar = new TQUVFMXToolBar(&form);
  bar->SetPosition({10, 10});
  form.AddObject(bar);
  auto* sizes = static_cast<TQUVFMXToolBarFontSizePicker*>(bar->AddFontSizePicker());
  auto* colors = static_cast<TQUVFMXToolBarColorPicker*>(bar->AddColorPicker());
  colors->SetSelectedColor(0x80FF0000);
  int closed = 0;
  // Adds 1 only when the sender is the colour picker, so a close reported by the size picker does
  // not count.
  colors->OnCloseDropDown = [&](TFmxObject* S) { closed += S == colors; };
  ShowAndWait(form);
  QWindow* window = WindowOf(form);
  ASSERT_NE(window, nullptr);

  // The size list opens from its arrow and a click on "14" chooses it.
  int chosen = 0;
  sizes->OnFontSizeSelected = [&](TFmxObject*, int32_t ASize) { chosen = ASize; };
  QTest::mouseClick(window, Qt::LeftButton, {}, At(*sizes, 32, 12));
  TPopup& list = *sizes->GetPopupControl();
  ASSERT_TRUE(list.IsOpen());
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return list.PopupForm()->WindowPainted(); }, quv::test::BoundMs));
  Shot("font-size-list");
  // 5.5 item heights is the middle of the sixth row (index 5), the row expected to hold "14".
  const float rowY = sizes->ListBox()->ItemHeight() * 5.5f;
  // The click goes to the list's own window, in that window's coordinates.
  QTest::mouseClick(WindowOf(*list.PopupForm()), Qt::LeftButton, {}, QPoint(20, int(rowY)));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !list.IsOpen(); }, quv::test::BoundMs));
  EXPECT_EQ(chosen, 14);
  EXPECT_EQ(sizes->Text(), "14");

  QTest::mouseClick(window, Qt::LeftButton, {}, At(*colors, 32, 12));
  TPopup& popup = *colors->GetPopupControl();
  ASSERT_TRUE(popup.IsOpen());
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return popup.PopupForm()->WindowPainted(); }, quv::test::BoundMs));
  // The colour picker's drop-down window is expected at the picker's bottom-left corner, in screen
  // coordinates.
  EXPECT_EQ(WindowOf(*popup.PopupForm())->position(), window->mapToGlobal(At(*colors, 0, colors->Height())));
  Shot("colour-picker");
  // (280, 200) lies inside the 300×220 form but away from the bar and from the drop-down.
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(280, 200));
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !popup.IsOpen(); }, quv::test::BoundMs));
  // The close handler must fire exactly once for a single click outside.
  EXPECT_EQ(closed, 1);
  Application().ProcessMessages();
  Shot("pickers-after");
  form.Hide();
}

}  // namespace
}  // namespace kit::test
