/*
 * Tests how a form routes mouse, key, wheel and gesture input to its controls, and how hover,
 * focus and capture follow that input. Each TProbe appends one line per event to the fixture's
 * shared log. Take() returns the log and clears it, so each expectation sees only the events since
 * the last call. Every probe is created with the fixture's 100 by 100 form as owner, whichever
 * parent it is added to. The later tests feed real Qt events to the shown window and check how
 * closing a form interacts with the application.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "tests/WaitBound.h"

namespace fmx {
namespace {

// Writes down what reaches it, in local coordinates.
class TProbe : public TControl {
  QUV_CLASS(TProbe, TControl)
 public:
  TProbe(rtl::TComponent* AOwner, std::vector<std::string>& ALog) : TControl(AOwner), Log(ALog) {}
  void MouseDown(TMouseButton B, TShiftState S, float X, float Y) override {
    // X and Y arrive in the probe's own coordinates. The base call comes after the log line, so
    // focus changes made by the base appear after "down" in the log.
    Log.push_back(Name() + " down " + Pt(X, Y) + (S.Contains(ssDouble) ? " double" : ""));
    TControl::MouseDown(B, S, X, Y);
  }
  void MouseMove(TShiftState S, float X, float Y) override {
    Log.push_back(Name() + " move " + Pt(X, Y));
    TControl::MouseMove(S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, float X, float Y) override {
    Log.push_back(Name() + " up " + Pt(X, Y));
    TControl::MouseUp(B, S, X, Y);
  }
  // Logs the click without calling the base, so only the log line shows that a click was raised.
  void Click() override { Log.push_back(Name() + " click"); }
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState) override {
    Log.push_back(Name() + " key " + std::to_string(Key) + " char " + std::to_string(uint32_t(KeyChar)));
    // Zeroing Key marks the code as consumed; the Qt test shows that a consumed code is followed
    // by no character event.
    if (EatKeys) Key = 0;
  }
  void DoEnter() override { Log.push_back(Name() + " enter"); }
  void DoExit() override { Log.push_back(Name() + " exit"); }
  void DoMouseEnter() override { Log.push_back(Name() + " hover"); }
  void DoMouseLeave() override { Log.push_back(Name() + " unhover"); }
  void MouseWheel(TShiftState, int Delta, bool& Handled) override {
    Log.push_back(Name() + " wheel " + std::to_string(Delta));
    // Handled decides whether the wheel stops here; while it stays false the wheel goes on to the
    // parent.
    Handled = HandlesWheel;
  }
  static std::string Pt(float X, float Y) {
    char b[48];
    // %g drops trailing zeros, so the expected lines read (2, 3) and (10.5, 5.25) rather than
    // fixed-width decimals.
    std::snprintf(b, sizeof b, "(%g, %g)", X, Y);
    return b;
  }
  // Bound to the fixture's vector, so the probe must not log after that vector is gone.
  std::vector<std::string>& Log;
  bool EatKeys = false, HandlesWheel = false;
};

class EventRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override { Form->SetBounds(0, 0, 100, 100); }
  // B holds left, top, right and bottom, and is turned into a size: {30, 30, 80, 80} becomes
  // position (30, 30) with size 50 by 50. The parent may be the form or another probe.
  TProbe* Probe(TFmxObject* AParent, const std::string& AName, TRectF B) {
    auto* p = new TProbe(Form.get(), Log);
    p->SetName(AName);
    p->SetBounds(B.Left, B.Top, B.Width(), B.Height());
    AParent->AddObject(p);
    return p;
  }
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
  std::vector<std::string> Log;
  // Declared after Log, so it is destroyed first, and probes still writing during teardown find
  // the log alive.
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
};

using Lines = std::vector<std::string>;

// (40.5, 35.25) lies inside both back (10..60) and front (30..80). Front was added later and is on
// top, so it gets the press at (40.5 - 30, 35.25 - 30) = (10.5, 5.25). A click follows because the
// press and the release both land on front.
TEST_F(EventRoutingTest, TopmostHitTestableControlGetsTheMouseInLocalCoordinates) {
  TProbe* back = Probe(Form.get(), "back", {10, 10, 60, 60});
  TProbe* front = Probe(Form.get(), "front", {30, 30, 80, 80});
  TProbe* inner = Probe(back, "inner", {0, 0, 10, 10});
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 40.5f, 35.25f);
  Form->MouseUp(TMouseButton::mbLeft, {}, 40.5f, 35.25f);
  EXPECT_EQ(Take(), (Lines{"front hover", "front down (10.5, 5.25)", "front up (10.5, 5.25)", "front click"}));

  front->SetHitTest(false);  // falls through to what lies below
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 40.5f, 35.25f);
  // Moving to another control raises unhover and hover before the press itself; back's local point
  // is (30.5, 25.25).
  EXPECT_EQ(Take(), (Lines{"front unhover", "back hover", "back down (30.5, 25.25)"}));
  Form->MouseUp(TMouseButton::mbLeft, {}, 40.5f, 35.25f);
  Take();

  // Inner sits at back's (0, 0), which is the form's (10, 10), so (12, 13) becomes (2, 3).
  Form->MouseMove({}, 12, 13);  // a child is above its parent
  EXPECT_EQ(Take(), (Lines{"back unhover", "inner hover", "inner move (2, 3)"}));
  inner->SetEnabled(false);  // disabled controls take nothing
  Form->MouseMove({}, 12, 13);
  EXPECT_EQ(Take(), (Lines{"inner unhover", "back hover", "back move (2, 3)"}));
  back->SetVisible(false);
  Form->MouseMove({}, 12, 13);
  // Hiding back also removes inner from the hit test, so nothing lies under the point and hover is
  // cleared.
  EXPECT_EQ(Take(), (Lines{"back unhover"}));
  EXPECT_EQ(Form->Hovered(), nullptr);
}

// A sits at the origin, so its local coordinates equal the form's. B starts at (50, 50), so (60,
// 70) reaches b as (10, 20) once the capture has been released.
TEST_F(EventRoutingTest, CapturedControlGetsTheMouseEverywhere) {
  TProbe* a = Probe(Form.get(), "a", {0, 0, 20, 20});
  Probe(Form.get(), "b", {50, 50, 90, 90});
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 5);
  a->Capture();
  Form->MouseMove({ssLeft}, 60, 70);
  Form->MouseUp(TMouseButton::mbLeft, {}, 60, 70);  // outside: no click
  EXPECT_EQ(Take(), (Lines{"a hover", "a down (5, 5)", "a move (60, 70)", "a up (60, 70)"}));
  EXPECT_EQ(Form->Captured(), a);
  a->ReleaseCapture();
  Form->MouseMove({}, 60, 70);
  EXPECT_EQ(Take(), (Lines{"a unhover", "b hover", "b move (10, 20)"}));

  // AutoCapture holds the mouse from down to up.
  a->SetAutoCapture(true);
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(Form->Captured(), a);
  // The release at (95, 95) lies outside a, yet it still ends the automatic capture.
  Form->MouseUp(TMouseButton::mbLeft, {}, 95, 95);
  EXPECT_EQ(Form->Captured(), nullptr);
}

// A press on a control that can take focus focuses it. The form's OnKeyDown runs before the
// focused control receives the key.
TEST_F(EventRoutingTest, FocusFollowsTheMouseAndKeysGoToTheFocusedControl) {
  TProbe* a = Probe(Form.get(), "a", {0, 0, 20, 20});
  TProbe* b = Probe(Form.get(), "b", {30, 0, 50, 20});
  a->SetCanFocus(true);
  b->SetCanFocus(true);
  std::vector<std::string> formKeys;
  Form->OnKeyDown = [&](TFmxObject*, uint16_t& K, char32_t& C, TShiftState) {
    formKeys.push_back(std::to_string(K) + "/" + std::to_string(uint32_t(C)));
  };
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(Form->Focused(), a);
  uint16_t key = vk::Return;
  char32_t ch = 0;
  Form->KeyDown(key, ch, {});
  // B starts at x = 30, so the press at (35, 5) is (5, 5) in b's coordinates. B takes the focus,
  // so a exits before b enters.
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 35, 5);
  // (The probe writes its mouse-down line before the base takes the focus.)
  EXPECT_EQ(Take(), (Lines{"a hover", "a down (5, 5)", "a enter", "a key 13 char 0", "a unhover",
                           "b hover", "b down (5, 5)", "a exit", "b enter"}));
  EXPECT_EQ(formKeys, (Lines{"13/0"}));  // the form sees keys first
  EXPECT_TRUE(b->IsFocused());

  // Tab walks the tab stops; a hidden control loses the focus.
  key = vk::Tab;
  // With two tab stops, Tab from b wraps round to a and is consumed: key becomes 0.
  Form->KeyDown(key, ch, {});
  EXPECT_EQ(Form->Focused(), a);
  EXPECT_EQ(key, 0);
  a->SetVisible(false);
  EXPECT_EQ(Form->Focused(), nullptr);
}

// Takes dialog keys; may free a control when it does.
class TDialogProbe : public TControl {
  QUV_CLASS(TDialogProbe, TControl)
 public:
  using TControl::TControl;
  std::vector<uint16_t> Keys;
  uint16_t Takes = 0;
  TControl* FreeOnKey = nullptr;

 protected:
  // Logs every dialog key, frees FreeOnKey while it is handling the key, and consumes only the
  // code stored in Takes.
  void DialogKey(uint16_t& Key, TShiftState) override {
    Keys.push_back(Key);
    if (FreeOnKey) {
      delete FreeOnKey;
      FreeOnKey = nullptr;
    }
    if (Key == Takes) Key = 0;
  }
};

// Escape is not consumed by editor, so it bubbles to middle. Middle takes it and frees the focused
// editor in the same call, so outer never sees it and the focus is cleared.
TEST_F(EventRoutingTest, UnhandledKeyCodesBubbleAsDialogKeys) {
  auto* outer = new TDialogProbe(Form.get());
  Form->AddObject(outer);
  auto* middle = new TDialogProbe(Form.get());
  outer->AddObject(middle);
  auto* editor = new TDialogProbe(Form.get());
  middle->AddObject(editor);
  editor->SetCanFocus(true);
  editor->SetFocus();
  middle->Takes = vk::Escape;
  middle->FreeOnKey = editor;  // closes the focused editor while it handles the key
  uint16_t key = vk::Escape;
  char32_t ch = 0;
  Form->KeyDown(key, ch, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(middle->Keys, (std::vector<uint16_t>{vk::Escape}));
  EXPECT_TRUE(outer->Keys.empty());
  EXPECT_EQ(Form->Focused(), nullptr);
  // A character is no dialog key; an unhandled code reaches the outermost parent.
  middle->SetCanFocus(true);
  middle->SetFocus();
  key = 0;
  ch = U'x';
  // A press carrying only a character (key 0) produces no dialog key, so neither probe logs it.
  Form->KeyDown(key, ch, {});
  key = vk::F1 + 1;  // F2
  ch = 0;
  // No probe takes F2, so it reaches outer and comes back unchanged.
  Form->KeyDown(key, ch, {});
  EXPECT_EQ(middle->Keys, (std::vector<uint16_t>{vk::Escape, vk::F1 + 1}));
  EXPECT_EQ(outer->Keys, (std::vector<uint16_t>{vk::F1 + 1}));
  EXPECT_EQ(key, vk::F1 + 1);
}

// After a is deleted, the form must keep no focus, capture or hover pointer to it. The move and
// release that follow would otherwise reach a freed control.
TEST_F(EventRoutingTest, FreedControlsLeaveNoReferenceInTheForm) {
  TProbe* a = Probe(Form.get(), "a", {0, 0, 20, 20});
  a->SetCanFocus(true);
  Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 5);
  a->Capture();
  ASSERT_EQ(Form->Focused(), a);
  delete a;
  EXPECT_EQ(Form->Focused(), nullptr);
  EXPECT_EQ(Form->Captured(), nullptr);
  EXPECT_EQ(Form->Hovered(), nullptr);
  Form->MouseMove({}, 5, 5);
  Form->MouseUp(TMouseButton::mbLeft, {}, 5, 5);
  // Removing a parent from the tree takes its focused child out of the scene as well.
  TProbe* parent = Probe(Form.get(), "p", {0, 0, 50, 50});
  TProbe* child = Probe(parent, "c", {0, 0, 10, 10});
  child->SetCanFocus(true);
  child->SetFocus();
  ASSERT_EQ(Form->Focused(), child);
  // Only detaches parent; the form still owns it as a component, so the test frees it itself.
  Form->RemoveObject(parent);
  EXPECT_EQ(Form->Focused(), nullptr);
  EXPECT_EQ(child->Scene(), nullptr);
  delete parent;
}

// The wheel goes to the hovered control, here inner after the move to (5, 5), and then to each
// parent until one sets Handled.
TEST_F(EventRoutingTest, WheelBubblesUntilHandled) {
  TProbe* outer = Probe(Form.get(), "outer", {0, 0, 50, 50});
  TProbe* inner = Probe(outer, "inner", {0, 0, 20, 20});
  Form->MouseMove({}, 5, 5);
  Take();
  bool handled = false;
  Form->MouseWheel({}, -120, handled);
  EXPECT_EQ(Take(), (Lines{"inner wheel -120", "outer wheel -120"}));
  EXPECT_FALSE(handled);
  inner->HandlesWheel = true;
  Form->MouseWheel({}, 120, handled);
  EXPECT_EQ(Take(), (Lines{"inner wheel 120"}));
  EXPECT_TRUE(handled);
}

// Closes its popup (its own parent) when the wheel turns over it.
class TWheelClosing : public TControl {
  QUV_CLASS(TWheelClosing, TControl)
 public:
  using TControl::TControl;
  TControl* Popup = nullptr;

 protected:
  // Frees its parent popup during its own handler; the exchange clears Popup, so a second wheel
  // frees nothing.
  void MouseWheel(TShiftState, int, bool&) override { delete std::exchange(Popup, nullptr); }
};

// The popup chain is freed while the wheel is being routed, yet the wheel still reaches host, and
// the hover pointer into the freed chain is cleared.
TEST_F(EventRoutingTest, WheelGoesOnPastControlsFreedOnTheWay) {
  TProbe* host = Probe(Form.get(), "host", {0, 0, 50, 50});
  auto* popup = new TControl(Form.get());
  popup->SetBounds(0, 0, 40, 40);
  host->AddObject(popup);
  auto* item = new TWheelClosing(Form.get());
  item->SetBounds(0, 0, 20, 20);
  item->Popup = popup;
  popup->AddObject(item);
  Form->MouseMove({}, 5, 5);
  Take();
  bool handled = false;
  Form->MouseWheel({}, -120, handled);
  EXPECT_EQ(Take(), (Lines{"host wheel -120"}));
  EXPECT_EQ(Form->Hovered(), nullptr);
}

// Finds the Qt window whose native id matches the form's WindowId, or null if there is none, for
// example before Show.
QWindow* WindowOf(const TCustomForm& AForm) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (uintptr_t(w->winId()) == AForm.WindowId()) return w;
  return nullptr;
}

// The press at (12.5, 14) falls in a (10..30) as (2.5, 4). A key press that has both a code and
// text arrives as a key event with char 0 and then a second event with key 0 carrying the
// character. A press with code 0 gives only the character event, and Key_Left gives only the code.
TEST_F(EventRoutingTest, QtInputArrivesAsKeyCodeThenCharacter) {
  TProbe* a = Probe(Form.get(), "a", {10, 10, 30, 30});
  a->SetCanFocus(true);
  Form->Show();
  QWindow* w = WindowOf(*Form);
  ASSERT_NE(w, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12.5, 14), QPointF(12.5, 14), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(12.5, 14), QPointF(12.5, 14), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  QKeyEvent keyA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
  QCoreApplication::sendEvent(w, &keyA);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &left);
  QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"));
  QCoreApplication::sendEvent(w, &umlaut);
  a->EatKeys = true;  // an eaten key code has no character event
  QKeyEvent keyB(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QCoreApplication::sendEvent(w, &keyB);
  EXPECT_EQ(Take(), (Lines{"a hover", "a down (2.5, 4)", "a enter", "a up (2.5, 4)", "a click",
                           "a key 65 char 0", "a key 0 char 65", "a key 37 char 0",
                           "a key 0 char 228", "a key 66 char 0"}));
  Form->Hide();
}

// An OnCloseQuery that refuses keeps the form visible. Without an OnClose handler, closing hides
// the form. With caFree the form is freed only after Close returns, which the watcher observes
// through opRemove on the form's child. Closing the main form terminates the application and later
// clears MainForm.
TEST(FormCloseTest, QueryHideFreeAndTheMainForm) {
  auto* form = new TForm(nullptr);
  form->Show();
  bool allow = false;
  form->OnCloseQuery = [&](TFmxObject*, bool& CanClose) { CanClose = allow; };
  form->Close();
  EXPECT_TRUE(form->Visible());
  allow = true;
  form->Close();  // hides by default
  EXPECT_FALSE(form->Visible());

  bool gone = false;
  auto* watch = new TControl(form);
  struct TWatch : rtl::TComponent {
    using TComponent::TComponent;
    bool* Gone = nullptr;
    void Notification(rtl::TComponent*, rtl::TOperation Op) override {
      if (Op == rtl::opRemove) *Gone = true;
    }
  } watcher(nullptr);
  watcher.Gone = &gone;
  watch->FreeNotification(&watcher);
  form->OnClose = [](TFmxObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  form->Show();
  Application().SetMainForm(form);
  form->Close();  // freed once the closing is over, and the application terminates
  EXPECT_FALSE(gone);
  EXPECT_TRUE(Application().Terminated());
  // Waits at most BoundMs while processing messages, until the deferred free has happened.
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return gone; }, quv::test::BoundMs));
  EXPECT_EQ(Application().MainForm(), nullptr);
}

// An unset tab order is the child's index, so b reads 1. The orders become c 0, a 2 and b 2; the
// tie keeps child order, so with no focus at the start Tab visits c, a, b and then wraps to c.
TEST_F(EventRoutingTest, TabVisitsSiblingsByTabOrder) {
  TProbe* a = Probe(Form.get(), "a", {0, 0, 10, 10});
  TProbe* b = Probe(Form.get(), "b", {20, 0, 30, 10});
  TProbe* c = Probe(Form.get(), "c", {40, 0, 50, 10});
  for (TProbe* p : {a, b, c}) p->SetCanFocus(true);
  EXPECT_EQ(b->TabOrder(), 1);  // unset: the index among the children
  c->SetTabOrder(0);
  a->SetTabOrder(2);
  b->SetTabOrder(2);  // equal orders keep the child order
  std::vector<TControl*> visited;
  for (int i = 0; i < 4; ++i) {
    uint16_t key = vk::Tab;
    char32_t ch = 0;
    Form->KeyDown(key, ch, {});
    visited.push_back(Form->Focused());
  }
  EXPECT_EQ(visited, (std::vector<TControl*>{c, a, b, c}));
}

// Inner covers the form's 20..50, so (25, 25) hits it; its location is logged as passed. Inner
// never sets Handled, so outer also gets the long tap and handles it. The pan at (80, 80) misses
// inner and reaches only outer.
TEST_F(EventRoutingTest, GestureGoesOutwardsUntilHandled) {
  TProbe* outer = Probe(Form.get(), "outer", {10, 10, 90, 90});
  TProbe* inner = Probe(outer, "inner", {10, 10, 40, 40});
  std::vector<std::string> seen;
  inner->OnGesture = [&](TFmxObject*, const TGestureEventInfo& E, bool&) {
    seen.push_back("inner " + TProbe::Pt(E.Location.X, E.Location.Y));
  };
  outer->OnGesture = [&](TFmxObject*, const TGestureEventInfo& E, bool& Handled) {
    seen.push_back("outer");
    Handled = E.GestureID == TInteractiveGesture::LongTap;
  };
  Form->Gesture({TInteractiveGesture::LongTap, {25, 25}, {}});
  Form->Gesture({TInteractiveGesture::Pan, {80, 80}, {}});  // outside inner
  EXPECT_EQ(seen, (Lines{"inner (25, 25)", "outer", "outer"}));
  // Clears the probes' log lines, which this test does not check.
  Take();
}

}  // namespace
}  // namespace fmx
