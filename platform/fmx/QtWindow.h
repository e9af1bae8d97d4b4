#pragma once
// Internal to platform/fmx: the Qt window of a form. It paints the form into a back buffer of
// the framework's resolution, copies that to the screen, and turns Qt's input into the form's
// input operations. Asked for updates more often, it paints at most once per frame of its
// screen: a form that changes all the time (rows arriving) leaves the rest of each frame to
// its work.
#include <QBackingStore>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWindow>

#include "platform/fmx/Controls.h"

namespace fmx {

class TCustomForm;

uint16_t VirtualKeyOf(int AQtKey, Qt::KeyboardModifiers AModifiers);
TShiftState ShiftStateOf(Qt::KeyboardModifiers AModifiers, Qt::MouseButtons AButtons);
Qt::CursorShape CursorShapeOf(TCursor ACursor);

class TQtFormWindow : public QWindow {
 public:
  TQtFormWindow(TCustomForm& AForm, Qt::WindowFlags AFlags);
  bool Painted() const { return FPainted; }
  int Paints() const { return FPaints; }
  void Render();

 protected:
  bool event(QEvent* AEvent) override;
  void exposeEvent(QExposeEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;

 private:
  void MouseButton(QMouseEvent* AEvent, bool APress, bool ADouble);
  // Renders now, or once a frame has passed since the last rendering.
  void RenderInFrame();
  TCustomForm& FForm;
  QBackingStore FStore;
  QImage FBuffer;
  bool FPainted = false;
  int FPaints = 0;
  QElapsedTimer FSinceRender;
  QTimer FFrameWait;
};

}  // namespace fmx
