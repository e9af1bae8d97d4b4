/*
 * Draggable round grip for one end of a selection. The control's origin is the marked point, and
 * both hit-testing and painting use a circle of GripSize around it. A left-button drag reports
 * positions through OnTrack without moving the grip itself.
 */
#include "platform/fmx/SelectionPoint.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"

namespace fmx {

TSelectionPoint::TSelectionPoint(rtl::TComponent* AOwner) : TControl(AOwner) {
  SetAutoCapture(true);
  SetCursor(crHandPoint);
}

void TSelectionPoint::SetGripSize(float AValue) {
  // The size is never below 1, so 0.5 becomes 1.
  FGripSize = std::max(AValue, 1.0f);
  Repaint();
}

void TSelectionPoint::SetColor(TAlphaColor AValue) {
  FColor = AValue;
  Repaint();
}

bool TSelectionPoint::PointInObjectLocal(float X, float Y) const {
  // Circle test around the local origin: with GripSize 3, (2,2) hits (8 ≤ 9) and (3,1) misses (10
  // > 9).
  return X * X + Y * Y <= FGripSize * FGripSize;
}

void TSelectionPoint::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  FTracking = true;
  FGrab = {X, Y};
}

void TSelectionPoint::MouseMove(TShiftState Shift, float X, float Y) {
  TControl::MouseMove(Shift, X, Y);
  if (!FTracking || !OnTrack) return;
  // Keeps the grab point under the cursor. Position (100,50), grab (1,2) and cursor (4,2) report
  // (103,50).
  const TPointF p = Position() + TPointF{X - FGrab.X, Y - FGrab.Y};
  OnTrack(this, p.X, p.Y);
}

void TSelectionPoint::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (Button == TMouseButton::mbLeft) FTracking = false;
  TControl::MouseUp(Button, Shift, X, Y);
}

void TSelectionPoint::Paint() {
  TCanvas& c = *Canvas();
  TCanvasStateGuard guard(c);
  c.SetFill(TBrush(TBrushKind::Solid, FColor));
  c.FillEllipse({-FGripSize, -FGripSize, FGripSize, FGripSize}, AbsoluteOpacity());
}

}  // namespace fmx
