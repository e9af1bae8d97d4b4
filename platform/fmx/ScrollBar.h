#pragma once
// TScrollBar: a value between Min and Max - ViewportSize (the part of the content in view).
// Every change of the value, set or clamped by a change of the range, fires OnChange once.
// Dragging the thumb follows the mouse; a press on the track beside the thumb pages by the
// viewport size (by SmallChange when there is no viewport).
#include "platform/fmx/StyledControl.h"

namespace fmx {

enum class TOrientation : uint8_t { Horizontal, Vertical };

class TScrollBar : public TStyledControl {
  QUV_CLASS(TScrollBar, TStyledControl)
 public:
  explicit TScrollBar(rtl::TComponent* AOwner);

  TOrientation Orientation() const { return FOrientation; }
  // Swaps width and height when the orientation changes.
  void SetOrientation(TOrientation AValue);
  float Min() const { return FMin; }
  void SetMin(float AValue);
  float Max() const { return FMax; }
  void SetMax(float AValue);
  float Value() const { return FValue; }
  void SetValue(float AValue);
  float ViewportSize() const { return FViewportSize; }
  void SetViewportSize(float AValue);
  float SmallChange() const { return FSmallChange; }
  void SetSmallChange(float AValue) { FSmallChange = AValue; }
  // The thumb's rectangle in local coordinates.
  TRectF ThumbRect() const;

  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  virtual void DoChanged();

 private:
  float Clamped(float AValue) const;
  void Reclamp();
  float TrackLength() const;
  float ThumbLength() const;
  float Along(float X, float Y) const { return FOrientation == TOrientation::Horizontal ? X : Y; }

  TOrientation FOrientation = TOrientation::Horizontal;
  float FMin = 0, FMax = 100, FValue = 0, FViewportSize = 0, FSmallChange = 0;
  bool FDragging = false;
  float FDragOffset = 0;
};

}  // namespace fmx
