#pragma once
// TSelectionPoint: a grip that marks one end of a text selection and can be dragged. Its
// position is the point it marks; the grip is a circle of GripSize around it, hit-tested as
// such. While the left button holds it, each move reports where it is dragged to (OnTrack,
// in the parent's coordinates).
#include <functional>

#include "platform/fmx/Controls.h"

namespace fmx {

class TSelectionPoint : public TControl {
  QUV_CLASS(TSelectionPoint, TControl)
 public:
  explicit TSelectionPoint(rtl::TComponent* AOwner);
  float GripSize() const { return FGripSize; }
  void SetGripSize(float AValue);
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue);
  bool PointInObjectLocal(float X, float Y) const override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  std::function<void(TFmxObject* Sender, float X, float Y)> OnTrack;

 protected:
  void Paint() override;

 private:
  float FGripSize = 3;
  TAlphaColor FColor = 0xFF2A8ADF;
  bool FTracking = false;
  TPointF FGrab;  // where in the grip the button went down
};

}  // namespace fmx
