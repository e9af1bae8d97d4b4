/*
 * Hosts a form in a raster QWindow. The form paints through a TQtCanvas into an image buffer sized
 * in device pixels, and the buffer is then copied into the backing store and flushed. Update
 * requests go through RenderInFrame, which renders at once if a frame's time has passed since the
 * last rendering and otherwise starts a one-shot timer for the rest of the frame; expose events
 * render at once. Qt's mouse, wheel, key, activation and close events become calls on the form,
 * each run inside Guarded so that exceptions reach the application instead of Qt.
 */
#include "platform/fmx/QtWindow.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>

#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtCanvas.h"
#include "platform/fmx/QtTextInput.h"

namespace fmx {

// With the keypad modifier, the digits and the five arithmetic keys get codes of their own; other
// keypad keys fall through to the main mapping. Digits and letters keep Qt's code, and any key not
// listed maps to 0, which the callers read as no key.
uint16_t VirtualKeyOf(int K, Qt::KeyboardModifiers AModifiers) {
  if (AModifiers & Qt::KeypadModifier) {
    if (K >= Qt::Key_0 && K <= Qt::Key_9) return uint16_t(96 + (K - Qt::Key_0));
    switch (K) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return uint16_t(K);
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return uint16_t(K);
  // Function keys count up from vk::F1: Key_F3 gives vk::F1 + 2.
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return uint16_t(vk::F1 + (K - Qt::Key_F1));
  switch (K) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    default: return 0;
  }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState s;
  if (M & Qt::ShiftModifier) s.Include(ssShift);
  if (M & Qt::ControlModifier) s.Include(ssCtrl);
  if (M & Qt::AltModifier) s.Include(ssAlt);
  // Meta is reported as ssCommand. Only the left, right and middle buttons are carried over.
  if (M & Qt::MetaModifier) s.Include(ssCommand);
  if (B & Qt::LeftButton) s.Include(ssLeft);
  if (B & Qt::RightButton) s.Include(ssRight);
  if (B & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

Qt::CursorShape CursorShapeOf(TCursor C) {
  switch (C) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // A cursor with no listed shape falls back to the arrow.
    default: return Qt::ArrowCursor;
  }
}

namespace {
// Qt must not see exceptions: what a handler lets through goes to the application.
template <class F>
void Guarded(TCustomForm& AForm, F&& AAction) {
  try {
    AAction();
  } catch (...) {
    Application().HandleException(&AForm);
  }
}

TMouseButton ButtonOf(Qt::MouseButton B) {
  if (B == Qt::RightButton) return TMouseButton::mbRight;
  if (B == Qt::MiddleButton) return TMouseButton::mbMiddle;
  // Any button other than right and middle, extra buttons included, counts as left.
  return TMouseButton::mbLeft;
}
}  // namespace

TQtFormWindow::TQtFormWindow(TCustomForm& AForm, Qt::WindowFlags AFlags)
    : FForm(AForm), FStore(this) {
  setSurfaceType(QSurface::RasterSurface);
  setFlags(AFlags);
  FFrameWait.setSingleShot(true);
  FFrameWait.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FFrameWait, &QTimer::timeout, this, [this] { Render(); });
}

void TQtFormWindow::RenderInFrame() {
  if (FFrameWait.isActive()) return;  // the frame's rendering is on its way
  const qreal rate = screen() ? screen()->refreshRate() : 0;
  // The frame length comes from the screen's refresh rate, or from 60 Hz when there is no screen
  // or it reports under 1 Hz; 60 Hz gives 16666666 ns.
  const qint64 frameNs = qint64(1e9 / (rate >= 1 ? rate : 60));
  // Before the first rendering the clock is invalid, so a full frame counts as passed and the
  // first request renders at once.
  const qint64 since = FSinceRender.isValid() ? FSinceRender.nsecsElapsed() : frameNs;
  if (since >= frameNs)
    Render();
  else
    FFrameWait.start(int((frameNs - since + 999999) / 1000000));
}

void TQtFormWindow::Render() {
  FFrameWait.stop();
  // The clock restarts even when the window is not exposed, so requests for a hidden window are
  // still spaced a frame apart.
  FSinceRender.start();
  if (!isExposed()) return;
  Guarded(FForm, [&] {
    const qreal dpr = devicePixelRatio();
    const QSize pixels = size() * dpr;
    // A window of zero size paints nothing.
    if (pixels.isEmpty()) return;
    // The buffer is made again only when its device-pixel size changes. Its device pixel ratio
    // lets it be drawn into the area of logical size.
    if (FBuffer.size() != pixels) {
      FBuffer = NewImage(pixels.width(), pixels.height());
      FBuffer.setDevicePixelRatio(dpr);
    }
    {
      TQtCanvas canvas(FBuffer);
      // If the scene cannot begin, the copy to the screen is skipped and the screen keeps its old
      // contents.
      if (!canvas.BeginScene()) return;
      canvas.Clear(TAlphaColors::Null);
      FForm.PaintTo(canvas);
      canvas.EndScene();
    }
    const QRect area(QPoint(0, 0), size());
    FStore.resize(size());
    FStore.beginPaint(area);
    if (QPaintDevice* device = FStore.paintDevice()) {
      QPainter p(device);
      // Source composition replaces the store's pixels, alpha included, instead of blending over
      // the last frame.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(area, FBuffer);
    }
    FStore.endPaint();
    FStore.flush(area);
    // FPainted and FPaints change only after the flush has been reached.
    FPainted = true;
    ++FPaints;
  });
}

bool TQtFormWindow::event(QEvent* AEvent) {
  bool handled = false;
  // Input-method events and queries are tried first; any other event goes on to the switch below.
  Guarded(FForm, [&] { handled = HandleInputMethodEvent(FForm, AEvent); });
  if (handled) return true;
  switch (AEvent->type()) {
    case QEvent::UpdateRequest:
      // Update requests are paced by the frame and are not passed on to QWindow.
      RenderInFrame();
      return true;
    case QEvent::Leave:
      Guarded(FForm, [&] { FForm.MouseLeave(); });
      break;
    case QEvent::WindowActivate:
      Guarded(FForm, [&] { if (FForm.OnActivate) FForm.OnActivate(&FForm); });
      break;
    case QEvent::WindowDeactivate:
      Guarded(FForm, [&] { if (FForm.OnDeactivate) FForm.OnDeactivate(&FForm); });
      break;
    case QEvent::Close:
      // Qt does not close the window itself; the form's Close runs instead.
      AEvent->ignore();
      Guarded(FForm, [&] { FForm.Close(); });
      return true;
    default:
      break;
  }
  return QWindow::event(AEvent);
}

void TQtFormWindow::exposeEvent(QExposeEvent*) { Render(); }

void TQtFormWindow::resizeEvent(QResizeEvent* AEvent) {
  // A resized window counts as unpainted until its next rendering.
  FPainted = false;
  FStore.resize(AEvent->size());
  Guarded(FForm, [&] { FForm.WindowResized(AEvent->size().width(), AEvent->size().height()); });
}

void TQtFormWindow::showEvent(QShowEvent*) {
  FPainted = false;
  Guarded(FForm, [&] { FForm.WindowShown(true); });
}

void TQtFormWindow::hideEvent(QHideEvent*) {
  Guarded(FForm, [&] { FForm.WindowShown(false); });
}

void TQtFormWindow::MouseButton(QMouseEvent* E, bool APress, bool ADouble) {
  // Qt's buttons() leaves out a button that has just been released, so the event's own button is
  // added to keep it in the shift state for MouseUp.
  TShiftState shift = ShiftStateOf(E->modifiers(), E->buttons() | E->button());
  if (ADouble) shift.Include(ssDouble);
  float x = float(E->position().x()), y = float(E->position().y());
  Guarded(FForm, [&] {
    if (APress)
      FForm.MouseDown(ButtonOf(E->button()), shift, x, y);
    else
      FForm.MouseUp(ButtonOf(E->button()), shift, x, y);
  });
}

void TQtFormWindow::mousePressEvent(QMouseEvent* E) { MouseButton(E, true, false); }
void TQtFormWindow::mouseDoubleClickEvent(QMouseEvent* E) { MouseButton(E, true, true); }
void TQtFormWindow::mouseReleaseEvent(QMouseEvent* E) { MouseButton(E, false, false); }

void TQtFormWindow::mouseMoveEvent(QMouseEvent* E) {
  TShiftState shift = ShiftStateOf(E->modifiers(), E->buttons());
  Guarded(FForm, [&] { FForm.MouseMove(shift, float(E->position().x()), float(E->position().y())); });
}

void TQtFormWindow::wheelEvent(QWheelEvent* E) {
  QPoint d = E->angleDelta();
  TShiftState shift = ShiftStateOf(E->modifiers(), E->buttons());
  // The vertical delta is used when there is one. A purely horizontal turn sends the x delta and
  // sets ssHorizontal.
  int delta = d.y();
  if (delta == 0 && d.x() != 0) {
    shift.Include(ssHorizontal);
    delta = d.x();
  }
  Guarded(FForm, [&] {
    // The form first gets a move to the wheel's position, without ssHorizontal, so it has the
    // pointer's position before the wheel arrives.
    FForm.MouseMove(shift - TShiftState{ssHorizontal}, float(E->position().x()), float(E->position().y()));
    bool handled = false;
    FForm.MouseWheel(shift, delta, handled);
  });
}

void TQtFormWindow::keyPressEvent(QKeyEvent* E) {
  TShiftState shift = ShiftStateOf(E->modifiers(), Qt::NoButton);
  // Key_Backtab maps to the plain Tab code, so ssShift is added to keep it a Shift+Tab.
  if (E->key() == Qt::Key_Backtab) shift.Include(ssShift);
  Guarded(FForm, [&] {
    // A key that has a code first goes as a KeyDown with no character. Each character of its text
    // then goes as a KeyDown of its own with key 0.
    if (uint16_t key = VirtualKeyOf(E->key(), E->modifiers())) {
      char32_t none = 0;
      FForm.KeyDown(key, none, shift);
      if (key == 0) return;  // eaten: no character event follows
    }
    // The text is converted to UTF-32 so that a character outside the BMP arrives as one KeyDown
    // and not as two surrogate halves.
    for (char32_t c : E->text().toStdU32String()) {
      if (c == 0x7F) continue;  // the delete key's text is no character
      uint16_t none = 0;
      char32_t typed = c;
      FForm.KeyDown(none, typed, shift);
    }
  });
}

void TQtFormWindow::keyReleaseEvent(QKeyEvent* E) {
  TShiftState shift = ShiftStateOf(E->modifiers(), Qt::NoButton);
  Guarded(FForm, [&] {
    uint16_t key = VirtualKeyOf(E->key(), E->modifiers());
    // The released key's character (the first of its text), as the press typed it.
    const std::u32string text = E->text().toStdU32String();
    // Control characters and delete count as no character; a release with neither a key code nor a
    // character is dropped.
    char32_t ch = text.empty() || text[0] < 0x20 || text[0] == 0x7F ? 0 : text[0];
    if (key != 0 || ch != 0) FForm.KeyUp(key, ch, shift);
  });
}

}  // namespace fmx
