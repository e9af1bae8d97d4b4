#pragma once
// TSpinBox: an integer between Min and Max, changed by typing (digits and a minus sign), the
// Up and Down keys, the wheel and the two arrow buttons at the right. While typing, the value
// follows the typed text whenever it is a number within the limits; Enter or leaving commits
// the text (a number out of the limits is clamped, other text brings back the value from
// before the typing).
// OnChangeTracking fires on every change of the shown text, with the value already following
// it; OnChange when the value differs from the one it last reported: at once for a change in
// code, an arrow or the wheel, at the commit for typing.
#include <cstdint>
#include <optional>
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
  // The typed text as a number, when it is one.
  std::optional<int64_t> TypedNumber() const;
  // The shown text as typed.
  void Type(std::string AText);
  void Commit();
  void ShowValue();
  static constexpr float kButtonWidth = 16;
  int64_t FMin = 0, FMax = 100, FValue = 0;
  int64_t FReported = 0;  // the value OnChange last reported
  std::string FText = "0";
  bool FTyping = false;
  TTextSettings FTextSettings;
};

}  // namespace fmx
