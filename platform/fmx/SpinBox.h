#pragma once
// TSpinBox: an integer between Min and Max, changed by typing (digits and a minus sign; Enter
// or leaving takes the typed text), the Up and Down keys, the wheel and the two arrow buttons
// at the right. OnChangeTracking fires on every change of the shown value, also while typing;
// OnChange when the value itself changes.
#include <cstdint>
#include <string>

#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"

namespace fmx {

class TSpinBox : public TStyledControl {
  QUV_CLASS(TSpinBox, TStyledControl)
 public:
  explicit TSpinBox(rtl::TComponent* AOwner);
  int64_t Min() const { return FMin; }
  int64_t Max() const { return FMax; }
  void SetMin(int64_t AValue);
  void SetMax(int64_t AValue);
  int64_t Value() const { return FValue; }
  // Clamped to [Min, Max].
  void SetValue(int64_t AValue);
  // The shown text (the typed one while typing).
  const std::string& Text() const { return FText; }
  TTextSettings& TextSettings() { return FTextSettings; }

  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;

  TNotifyEvent OnChange, OnChangeTracking;

 protected:
  void Paint() override;
  void DoExit() override;

 private:
  void Commit();
  void ShowValue();
  static constexpr float kButtonWidth = 16;
  int64_t FMin = 0, FMax = 100, FValue = 0;
  std::string FText = "0";
  bool FTyping = false;
  TTextSettings FTextSettings;
};

}  // namespace fmx
