#pragma once
// TColorPanel: picks a colour, drawn by the control itself: a saturation/brightness square for
// the current hue (saturation left to right, brightness top to bottom), a hue strip at its
// right (red at the top, round the hue circle downwards) and an alpha strip below it
// (transparent at the left). A press or a drag in a part sets that part's value; OnChange
// fires on every change of Color, also one made in code.
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Controls.h"

namespace fmx {

class TColorPanel : public TControl {
  QUV_CLASS(TColorPanel, TControl)
 public:
  explicit TColorPanel(rtl::TComponent* AOwner);
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue);
  TNotifyEvent OnChange;

  // The parts in local coordinates.
  TRectF SquareRect() const;
  TRectF HueRect() const;
  TRectF AlphaRect() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 private:
  enum class TPart { None, Square, Hue, Alpha };
  void Track(float X, float Y);
  // Sets the colour from the hue, saturation, brightness and alpha (each 0..1).
  void Update(float AHue, float ASaturation, float ABrightness, float AAlpha);
  void PaintPictures();

  TAlphaColor FColor = 0xFFFF0000;
  // Kept besides the colour, so that a grey or black colour keeps the hue and saturation shown.
  float FHue = 0, FSaturation = 1, FBrightness = 1, FAlpha = 1;
  TPart FTracking = TPart::None;
  TBitmap FSquare, FHueStrip, FAlphaStrip;
  float FSquareHue = -1;
  TAlphaColor FAlphaStripColor = 0;
};

}  // namespace fmx
