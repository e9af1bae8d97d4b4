#include "platform/fmx/Popup.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"

namespace fmx {

// While open: a press anywhere outside the popup's window, or Escape, closes it.
struct TPopup::TWatch : public QObject {
  explicit TWatch(TPopup& APopup) : Popup(APopup) { QCoreApplication::instance()->installEventFilter(this); }
  ~TWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* ATarget, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::MouseButtonPress) {
      auto* window = qobject_cast<QWindow*>(ATarget);
      if (!window) return false;
      auto* e = static_cast<QMouseEvent*>(AEvent);
      const bool own = uintptr_t(window->winId()) == Popup.FForm->WindowId();
      if (!own || !QRect(QPoint(0, 0), window->size()).contains(e->position().toPoint())) {
        // Closing frees this watch: nothing of it is touched afterwards.
        Popup.ClosePopup();
        // A press outside a window that grabbed the mouse ends there.
        return own;
      }
    } else if (AEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape &&
               qobject_cast<QWindow*>(ATarget)) {
      Popup.ClosePopup();
      return true;
    }
    return false;
  }
  TPopup& Popup;
};

TPopup::TPopup(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  SetSize(100, 100);
  // The control itself is not shown in its parent: its children show in the popup window.
  TStyledControl::SetVisible(false);
  FForm = new TCustomForm(this);
  FForm->SetFormStyle(TFormStyle::Popup);
}

TPopup::~TPopup() {
  *FAlive = false;
  FWatch.reset();
  FIsOpen = false;
  // The window goes with the form the popup owns; no OnClosePopup for a freed popup.
}

void TPopup::SetPlacementTarget(TControl* AValue) {
  if (FPlacementTarget == AValue) return;
  if (FPlacementTarget) FPlacementTarget->RemoveFreeNotification(this);
  FPlacementTarget = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TPopup::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TStyledControl::Notification(AComponent, AOperation);
  if (AOperation != rtl::opRemove) return;
  if (AComponent == FPlacementTarget) FPlacementTarget = nullptr;
  if (AComponent == FForm) FForm = nullptr;
}

void TPopup::DoInsertObject(int AIndex, TFmxObject* AObject) {
  if (FForm && AObject != FForm) {
    FForm->InsertObject(AIndex, AObject);
    return;
  }
  TStyledControl::DoInsertObject(AIndex, AObject);
}

TRectF TPopup::PopupScreenRect() const {
  TPointF at;
  TRectF target;
  if (FPlacementTarget) {
    const TPointF a = FPlacementTarget->LocalToScreen({0, 0});
    const TPointF b = FPlacementTarget->LocalToScreen({FPlacementTarget->Width(), FPlacementTarget->Height()});
    target = TRectF(a.X, a.Y, b.X, b.Y);
  }
  switch (FPlacement) {
    case TPlacement::Bottom: at = {target.Left, target.Bottom}; break;
    case TPlacement::Top: at = {target.Left, target.Top - Height()}; break;
    case TPlacement::Left: at = {target.Left - Width(), target.Top}; break;
    case TPlacement::Right: at = {target.Right, target.Top}; break;
    case TPlacement::Absolute: at = FPlacementPoint; break;
    case TPlacement::Mouse: {
      auto* mouse = TPlatformServices::Current().GetPlatformService<IFMXMouseService>();
      at = mouse ? mouse->GetMousePos() : FPlacementPoint;
      break;
    }
  }
  // Kept on the screen: moved in from the right and bottom edges, then from the left and top.
  EnsureQtApplication();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Never larger than the screen: what is inside scrolls instead.
    const float w = std::min(Width(), float(area.width())), h = std::min(Height(), float(area.height()));
    if (FPlacement == TPlacement::Bottom && at.Y + h > float(area.bottom() + 1) && target.Top - h >= area.top())
      at.Y = target.Top - h;  // no room below: above the target
    at.X = std::max(std::min(at.X, float(area.right() + 1) - w), float(area.left()));
    at.Y = std::max(std::min(at.Y, float(area.bottom() + 1) - h), float(area.top()));
    return {at.X, at.Y, at.X + w, at.Y + h};
  }
  return {at.X, at.Y, at.X + Width(), at.Y + Height()};
}

void TPopup::Popup(bool AModal) {
  if (!FForm) return;
  // An open popup takes its new place and size.
  const TRectF r = PopupScreenRect();
  FForm->SetBounds(int(std::lround(r.Left)), int(std::lround(r.Top)), int(std::lround(r.Width())),
                   int(std::lround(r.Height())));
  if (!FIsOpen) {
    FForm->SetAcceptsFocus(FTakesKeyboard);
    FIsOpen = true;
    FForm->Show();
    FWatch = std::make_unique<TWatch>(*this);
    if (OnPopup) OnPopup(this);
  }
  if (!AModal) return;
  std::shared_ptr<bool> alive = FAlive;
  // Ends when the popup closes or is freed (with its owner, say).
  while (*alive && FIsOpen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TPopup::ClosePopup() {
  if (!FIsOpen) return;
  FIsOpen = false;
  FWatch.reset();
  if (FForm) FForm->Hide();
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
  if (OnClosePopup) OnClosePopup(this);
}

}  // namespace fmx
