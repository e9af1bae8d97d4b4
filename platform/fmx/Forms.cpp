/*
 * The form is the root of a control tree and its own scene. It is backed by a Qt window that is
 * created on the first Show. WindowShown and WindowResized take the window's state in. The form
 * sends mouse events to the captured control or to the topmost control hit, and keys to the
 * focused control and then up its parent chain as dialog keys. It also tracks hover, cursor, hints
 * and tab order. Deferred work, such as freeing on close or a hint timer, checks a liveness token
 * or a serial number, so it does nothing once its target has gone.
 */
#include "platform/fmx/Forms.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "platform/fmx/Application.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Messages.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtTextInput.h"
#include "platform/fmx/QtWindow.h"
#include "platform/fmx/Styles.h"

namespace fmx {

// Window stays null until Show, so every use of the window checks it first. Alive lives exactly as
// long as this struct, which means as long as the form.
struct TCustomForm::TImpl {
  std::unique_ptr<TQtFormWindow> Window;
  // Expires with the form, so that a deferred free finds out whether the form is still there.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
  // Counts hover changes, so that a pending hint for a control left meanwhile stays away.
  int HintSerial = 0;
};

namespace {
constexpr int kHintPauseMs = 500;
}  // namespace

TCustomForm::TCustomForm(rtl::TComponent* AOwner)
    : TFmxObject(AOwner), F(std::make_unique<TImpl>()) {
  FFill.OnChanged = [this] { Invalidate(); };
  FPadding.OnChange = [this] { Realign(); };
  // The form is its own scene, so children added later receive it through DoInsertObject.
  SetNewScene(this);
}

TCustomForm::~TCustomForm() {
  // Marks the form as destroying, so AddUpdateRect, Realign and DoRemoveObject skip their work
  // while the children are deleted. The window is destroyed only after every child.
  Destroying();
  DeleteChildren();
  F->Window.reset();
}

// ---- Window

void TCustomForm::SetCaption(const std::string& AValue) {
  // Stored even without a window; Show sets the title when it creates the window.
  FCaption = AValue;
  if (F->Window) F->Window->setTitle(ToQString(AValue));
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes become 0. A move without a size change updates the position only and skips
  // Resize.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (F->Window) F->Window->setGeometry(ALeft, ATop, AWidth, AHeight);
  if (resized) Resize();
}

void TCustomForm::SetFormStyle(TFormStyle AValue) { FFormStyle = AValue; }

void TCustomForm::Show() {
  EnsureQtApplication();
  if (!F->Window) {
    Qt::WindowFlags flags = Qt::Window;
    // Flags are chosen only when the window is first created. A form that does not accept focus
    // gets tool-tip flags, which replace the popup choice, and StayOnTop is added to either.
    if (FFormStyle == TFormStyle::Popup) flags = Qt::Popup | Qt::FramelessWindowHint;
    if (!FAcceptsFocus) flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (FFormStyle == TFormStyle::StayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // Centring also happens only at creation: a 400 x 300 form on a 1920 x 1040 available area at
    // (0,0) gets left 760 and top 370.
    if (FPosition == TFormPosition::ScreenCenter)
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        FLeft = area.left() + (area.width() - FWidth) / 2;
        FTop = area.top() + (area.height() - FHeight) / 2;
      }
    F->Window = std::make_unique<TQtFormWindow>(*this, flags);
    F->Window->setTitle(ToQString(FCaption));
    F->Window->setGeometry(FLeft, FTop, FWidth, FHeight);
  }
  F->Window->show();
  FVisible = true;
}

void TCustomForm::Hide() {
  if (F->Window) F->Window->hide();
  FVisible = false;
}

void TCustomForm::Close() {
  bool canClose = true;
  // OnCloseQuery can veto the close by clearing canClose. OnClose can change the default caHide,
  // and caNone cancels the close.
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  // Closing the main form asks the application to terminate before the chosen action runs, even
  // with caHide.
  if (Application().MainForm() == this) Application().Terminate();
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      Hide();
      break;
    case TCloseAction::caMinimize:
      if (F->Window) F->Window->showMinimized();
      break;
    case TCloseAction::caFree: {
      Hide();
      // Freed once the event that closed it is over.
      std::weak_ptr<bool> alive = F->Alive;
      // The weak_ptr expires when F is destroyed, so a form deleted before the queued call runs is
      // not deleted again.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive] {
        if (!alive.expired()) delete this;
      }, Qt::QueuedConnection);
      break;
    }
  }
}

uintptr_t TCustomForm::WindowId() const { return F->Window ? uintptr_t(F->Window->winId()) : 0; }

bool TCustomForm::WindowPainted() const { return F->Window && F->Window->Painted(); }
int TCustomForm::WindowPaints() const { return F->Window ? F->Window->Paints() : 0; }

void TCustomForm::WindowShown(bool AVisible) {
  FVisible = AVisible;
  if (AVisible) {
    if (OnShow) OnShow(this);
  } else {
    // Hiding releases any mouse capture, and with it the window's grab, before OnHide runs.
    SetCaptured(nullptr);
    if (OnHide) OnHide(this);
  }
}

void TCustomForm::WindowResized(int AWidth, int AHeight) {
  // Reports equal to the stored size are ignored, so Resize runs only on a real change.
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  Resize();
}

// OnResize runs before the children are realigned and the form is repainted.
void TCustomForm::Resize() {
  if (OnResize) OnResize(this);
  Realign();
  Invalidate();
}

// Moves the free notification to the new book and broadcasts TStyleChangedMessage, including when
// the book is cleared.
void TCustomForm::SetStyleBook(TStyleBook* AValue) {
  if (FStyleBook == AValue) return;
  if (FStyleBook) FStyleBook->RemoveFreeNotification(this);
  FStyleBook = AValue;
  if (AValue) AValue->FreeNotification(this);
  TMessageManager::DefaultManager().SendMessage(this, TStyleChangedMessage(this, AValue));
}

void TCustomForm::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TFmxObject::Notification(AComponent, AOperation);
  // A freed style book is dropped and the change broadcast, except while the form itself is being
  // destroyed.
  if (AOperation == rtl::opRemove && AComponent == FStyleBook && !IsDestroying()) {
    FStyleBook = nullptr;
    TMessageManager::DefaultManager().SendMessage(this, TStyleChangedMessage(this, nullptr));
  }
}

// ---- Painting

void TCustomForm::PaintTo(TCanvas& ACanvas) {
  // The previous paint canvas is saved and restored, so a nested PaintTo on another canvas leaves
  // the outer one in place. The state guard undoes this paint's changes to the canvas.
  TCanvas* saved = FPaintCanvas;
  FPaintCanvas = &ACanvas;
  {
    TCanvasStateGuard guard(ACanvas);
    // Each control tree paints from the base matrix. The base is restored before OnPaint, so the
    // handler draws in form coordinates.
    const TMatrix base = ACanvas.Matrix();
    ACanvas.SetFill(FFill);
    ACanvas.FillRect(ClientRect(), 1);
    for (TFmxObject* child : ChildList())
      if (child->Is<TControl>()) static_cast<TControl*>(child)->PaintTree(ACanvas, base);
    ACanvas.SetMatrix(base);
    if (OnPaint) OnPaint(this, ACanvas, ClientRect());
  }
  FPaintCanvas = saved;
  // A full paint clears the pending update region.
  FUpdateRect = {};
}

void TCustomForm::Invalidate() { AddUpdateRect(ClientRect()); }

void TCustomForm::AddUpdateRect(const TRectF& ARect) {
  if (IsDestroying()) return;
  // The rect is clipped to the client area and added to the pending region; for example,
  // (90,0,120,10) on a 100 x 100 form adds (90,0,100,10).
  FUpdateRect = TRectF::Union(FUpdateRect, TRectF::Intersect(ARect, ClientRect()));
  if (F->Window) F->Window->requestUpdate();
}

void TCustomForm::Realign() {
  // The flag stops a realign that is triggered from inside AlignControls from recursing.
  if (FRealigning || IsDestroying()) return;
  TRealigningScope scope(FRealigning);
  AlignControls(ChildList(), FPadding.PaddingRect(ClientRect()), ClientRect());
}

void TCustomForm::DoInsertObject(int AIndex, TFmxObject* AObject) {
  TFmxObject::DoInsertObject(AIndex, AObject);
  // The base ignores inserting the form into itself, hence the parent check. Only aligned controls
  // force a realign, but any control triggers a repaint.
  if (AObject->Parent() == this && AObject->Is<TControl>()) {
    if (static_cast<TControl*>(AObject)->Align() != TAlignLayout::None) Realign();
    Invalidate();
  }
}

void TCustomForm::DoRemoveObject(TFmxObject* AObject) {
  // Only the form's own children are handled; a removal during destruction skips layout and
  // painting.
  if (AObject->Parent() != this) return;
  TFmxObject::DoRemoveObject(AObject);
  if (AObject->Is<TControl>() && !IsDestroying()) {
    Realign();
    Invalidate();
  }
}

void TCustomForm::ChildOrderChanged() {
  Realign();
  Invalidate();
}

float TCustomForm::GetSceneScale() {
  if (F->Window) return float(F->Window->devicePixelRatio());
  // Falls back to the primary screen's ratio when a GUI application is running, and to 1
  // otherwise.
  QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app && QGuiApplication::primaryScreen() ? float(QGuiApplication::primaryScreen()->devicePixelRatio()) : 1;
}

// ---- Input

TControl* TCustomForm::ObjectAtPoint(TPointF P) {
  const auto& children = ChildList();
  // Tests the last child first, since it is on top; the first control that reports a hit wins.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->Is<TControl>())
      if (TControl* hit = static_cast<TControl*>(*it)->ObjectAtPoint(P)) return hit;
  return nullptr;
}

void TCustomForm::SetHovered(TControl* AControl) {
  if (FHovered == AControl) return;
  TControl* old = FHovered;
  FHovered = AControl;
  if (old) old->SetMouseOver(false);
  // A SetMouseOver(false) handler may change the hover again, so the new control is told only if
  // it is still the hovered one.
  if (AControl && FHovered == AControl) AControl->SetMouseOver(true);
  UpdateCursor();
  UpdateHint();
}

void TCustomForm::UpdateHint() {
  // Every call bumps the serial and hides any tool tip, so an older pending timer sees a different
  // serial and gives up.
  const int serial = ++F->HintSerial;
  if (QToolTip::isVisible()) QToolTip::hideText();
  if (!F->Window || !FHovered || !FHovered->ShowHint() || FHovered->Hint().empty()) return;
  // The window is the timer's context: the call goes with it.
  QTimer::singleShot(kHintPauseMs, F->Window.get(), [this, serial] {
    // The hint shows 20 px below the last mouse position, in screen coordinates.
    if (serial != F->HintSerial || !FHovered) return;
    TPointF at = ClientToScreen({FMousePos.X, FMousePos.Y + 20});
    QToolTip::showText(QPoint(int(at.X), int(at.Y)), ToQString(FHovered->Hint()));
  });
}

TCursor TCustomForm::CurrentCursor() const {
  // The captured control comes before the hovered one; the first cursor that is not crDefault up
  // the parent chain wins.
  for (TControl* c = FCaptured ? FCaptured : FHovered; c; c = c->ParentControl())
    if (c->Cursor() != crDefault) return c->Cursor();
  return crDefault;
}

void TCustomForm::UpdateCursor() {
  if (F->Window) F->Window->setCursor(QCursor(CursorShapeOf(CurrentCursor())));
}

void TCustomForm::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  FMousePos = {X, Y};
  // A captured control receives every event. Otherwise a hit test picks the target and updates the
  // hover.
  TControl* target = FCaptured;
  if (!target) {
    target = ObjectAtPoint(FMousePos);
    SetHovered(target);
  }
  if (!target) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  // An AutoCapture control takes the capture before its handler runs, so later moves and the
  // release reach it even outside its bounds.
  if (target->AutoCapture()) SetCaptured(target);
  TPointF local = target->AbsoluteToLocal(FMousePos);
  target->MouseDown(Button, Shift, local.X, local.Y);
}

void TCustomForm::MouseMove(TShiftState Shift, float X, float Y) {
  FMousePos = {X, Y};
  TControl* target = FCaptured;
  if (!target) {
    target = ObjectAtPoint(FMousePos);
    SetHovered(target);
  }
  if (!target) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  TPointF local = target->AbsoluteToLocal(FMousePos);
  target->MouseMove(Shift, local.X, local.Y);
  // The cursor is updated after delivery because the handler may have changed a control's cursor.
  UpdateCursor();
}

void TCustomForm::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  FMousePos = {X, Y};
  // Hover is not updated before delivery; after the release it is recomputed only if no capture
  // remains.
  TControl* target = FCaptured ? FCaptured : ObjectAtPoint(FMousePos);
  if (!target) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  TPointF local = target->AbsoluteToLocal(FMousePos);
  target->MouseUp(Button, Shift, local.X, local.Y);
  // A capture taken automatically at mouse down ends with the button (FCaptured is cleared if
  // the control went meanwhile, so target is only used while it is still the captured one).
  if (FCaptured == target && target->AutoCapture()) SetCaptured(nullptr);
  if (!FCaptured) SetHovered(ObjectAtPoint(FMousePos));
}

namespace {
// A control and its parents, watched by free notification: a handler on the way outwards may
// free some of them (an in-place editor or a popup that closes, say).
class TControlChain : public rtl::TComponent {
 public:
  // Takes a snapshot of the control and each of its parent controls, innermost first, each one
  // registered for free notification.
  explicit TControlChain(TControl* AFrom) : rtl::TComponent(nullptr) {
    for (TControl* c = AFrom; c; c = c->ParentControl()) {
      FControls.push_back(c);
      c->FreeNotification(this);
    }
  }
  ~TControlChain() override {
    for (TControl* c : FControls)
      if (c) RemoveFreeNotification(c);
  }
  const std::vector<TControl*>& Controls() const { return FControls; }

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override {
    rtl::TComponent::Notification(AComponent, AOperation);
    // A freed control's slot becomes null, so the loops over Controls skip it.
    if (AOperation != rtl::opRemove) return;
    for (TControl*& c : FControls)
      if (c == AComponent) c = nullptr;
  }

 private:
  std::vector<TControl*> FControls;
};
}  // namespace

void TCustomForm::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  // From the control under the mouse outwards, until one handles it.
  TControlChain chain(FCaptured ? FCaptured : ObjectAtPoint(FMousePos));
  // Stops as soon as a control sets Handled; the form's OnMouseWheel runs only if none did.
  for (size_t i = 0; i < chain.Controls().size() && !Handled; ++i)
    if (TControl* c = chain.Controls()[i]) c->MouseWheel(Shift, WheelDelta, Handled);
  if (!Handled && OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, Handled);
}

void TCustomForm::MouseLeave() {
  // Hover is kept while a control holds the capture.
  if (!FCaptured) SetHovered(nullptr);
}

void TCustomForm::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  // The form sees every key first, then the focused control.
  if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
  // The form's OnKeyDown can swallow a key by zeroing both Key and KeyChar.
  if ((Key != 0 || KeyChar != 0) && FFocused) FFocused->KeyDown(Key, KeyChar, Shift);
  // Only keys with no character, which the focused control left non-zero, are offered as dialog
  // keys.
  if (Key != 0 && KeyChar == 0 && FFocused) OfferDialogKey(Key, Shift);
  // Tab is offered as a dialog key first, so a control that zeroes it keeps the focus. Otherwise
  // Tab moves the focus, backwards with Shift, and is consumed.
  if (Key == vk::Tab && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    SelectNext(!Shift.Contains(ssShift));
    Key = 0;
  }
}


void TCustomForm::OfferDialogKey(uint16_t& Key, TShiftState Shift) {
  TControlChain chain(FFocused);
  // Stops once a control zeroes Key; controls freed by an earlier handler are skipped.
  for (size_t i = 0; i < chain.Controls().size() && Key != 0; ++i)
    if (TControl* c = chain.Controls()[i]) c->DialogKey(Key, Shift);
}

void TCustomForm::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, KeyChar, Shift);
  if ((Key != 0 || KeyChar != 0) && FFocused) FFocused->KeyUp(Key, KeyChar, Shift);
}

// Innermost control first, until one sets handled; unlike the wheel, nothing reaches the form if
// none does.
void TCustomForm::Gesture(const TGestureEventInfo& EventInfo) {
  TControlChain chain(FCaptured ? FCaptured : ObjectAtPoint(EventInfo.Location));
  bool handled = false;
  for (size_t i = 0; i < chain.Controls().size() && !handled; ++i)
    if (TControl* c = chain.Controls()[i]) c->CMGesture(EventInfo, handled);
}

namespace {
void CollectTabStops(const std::vector<TFmxObject*>& AChildren, std::vector<TControl*>& AList) {
  // Siblings by tab order; a control without one counts its index among the children.
  std::vector<std::pair<int, TControl*>> siblings;
  for (size_t i = 0; i < AChildren.size(); ++i)
    if (AChildren[i]->Is<TControl>()) {
      auto* c = static_cast<TControl*>(AChildren[i]);
      // The sort key is TabOrder when one is set, otherwise the child's index. For children A
      // (index 0), B (index 1, TabOrder 5) and C (index 2), the keys 0, 5 and 2 give the order A,
      // C, B. stable_sort keeps child order on ties.
      siblings.push_back({c->HasTabOrder() ? c->TabOrder() : int(i), c});
    }
  std::stable_sort(siblings.begin(), siblings.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& sibling : siblings) {
    TControl* c = sibling.second;
    // A hidden or disabled control keeps its whole subtree out of the tab order. A visible,
    // enabled control is listed if it can take focus and is a tab stop, and its own descendants
    // follow it.
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->CanFocus() && c->TabStop()) AList.push_back(c);
    CollectTabStops(c->ChildList(), AList);
  }
}
}  // namespace

void TCustomForm::SelectNext(bool AForward) {
  std::vector<TControl*> stops;
  CollectTabStops(ChildList(), stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), FFocused);
  size_t n = stops.size();
  size_t next;
  // The search wraps around: with 3 stops and focus on the first, going backwards gives (0 + 2) %
  // 3 = 2, the last. With focus outside the list, forwards starts at the first stop and backwards
  // at the last.
  if (it == stops.end())
    next = AForward ? 0 : n - 1;
  else
    next = (size_t(it - stops.begin()) + (AForward ? 1 : n - 1)) % n;
  stops[next]->SetFocus();
}

void TCustomForm::SetFocused(TControl* AControl) {
  if (FFocused == AControl) return;
  TControl* old = FFocused;
  FFocused = AControl;
  // The old control's DoExit runs before DoEnter. If that handler moved the focus elsewhere, the
  // new control gets no DoEnter, but the input method is told either way.
  if (old) old->DoExit();
  if (AControl && FFocused == AControl) AControl->DoEnter();
  InputMethodFocusChanged();
}

void TCustomForm::SetCaptured(TControl* AControl) {
  FCaptured = AControl;
  // Grabbing the mouse keeps events coming to this window while a control holds the capture.
  if (F->Window && AControl) F->Window->setMouseGrabEnabled(true);
  if (F->Window && !AControl) F->Window->setMouseGrabEnabled(false);
}

TPointF TCustomForm::ClientToScreen(TPointF P) {
  // Without a window, the stored form position serves as the origin.
  if (!F->Window) return {P.X + float(FLeft), P.Y + float(FTop)};
  QPointF origin = F->Window->mapToGlobal(QPoint(0, 0));
  return {P.X + float(origin.x()), P.Y + float(origin.y())};
}

TPointF TCustomForm::ScreenToClient(TPointF P) {
  TPointF origin = ClientToScreen({0, 0});
  return {P.X - origin.X, P.Y - origin.Y};
}

// Runs as an object leaves this scene and drops the focus, capture and hover references to it
// without calling into the object. Bumping the serial cancels any hint still pending for it.
void TCustomForm::ObjectLeaving(TFmxObject* AObject) {
  if (FFocused == AObject) FFocused = nullptr;
  if (FCaptured == AObject) SetCaptured(nullptr);
  if (FHovered == AObject) {
    FHovered = nullptr;
    ++F->HintSerial;
  }
}

}  // namespace fmx
