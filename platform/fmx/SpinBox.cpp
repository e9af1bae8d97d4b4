/*
 * Integer spin box that keeps three values apart: FValue, FText (shown or typed) and FReported
 * (last sent by OnChange). Type updates the text and, for an in-range number, the value. Commit
 * turns typed text into a SetValue call. Every step key, arrow press and wheel turn commits first,
 * so it steps from the committed value. SetValue clamps, ends typing, refreshes the text and fires
 * OnChange only when the value differs from FReported.
 */
#include "platform/fmx/SpinBox.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtStyle.h"

#include <QAbstractSpinBox>

namespace fmx {

TSpinBox::TSpinBox(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  SetCanFocus(true);
  TSizeF s = DefaultControlSize(TComponentKind::SpinBox);
  SetSize(s.Width, s.Height);
  FTextSettings.SetHorzAlign(TTextAlign::Leading);
  FTextSettings.SetWordWrap(false);
  FTextSettings.OnChanged = [this] { Repaint(); };
}

void TSpinBox::SetMin(int64_t AValue) {
  FMin = AValue;
  // Setting Min above Max drags Max along. Min 10 with Max 5 makes both 10, and SetValue then
  // clamps the value to 10.
  if (FMax < FMin) FMax = FMin;
  SetValue(FValue);
}

void TSpinBox::SetMax(int64_t AValue) {
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  SetValue(FValue);
}

void TSpinBox::SetValue(int64_t AValue) {
  FValue = std::clamp(AValue, FMin, FMax);
  FTyping = false;
  ShowValue();
  // While typing, FValue may already equal the typed number while FReported keeps the old one, so
  // the commit still fires OnChange.
  if (FValue == FReported) return;
  FReported = FValue;
  if (OnChange) OnChange(this);
}

void TSpinBox::ShowValue() {
  std::string text = std::to_string(FValue);
  // Unchanged text does nothing, so OnChangeTracking fires only when the shown text really
  // changes.
  if (text == FText) return;
  FText = std::move(text);
  Repaint();
  if (OnChangeTracking) OnChangeTracking(this);
}

std::optional<int64_t> TSpinBox::TypedNumber() const {
  int64_t v = 0;
  const char* end = FText.data() + FText.size();
  auto [ptr, ec] = std::from_chars(FText.data(), end, v);
  // The whole text must parse. An empty text, "-", "12a" and numbers that overflow int64_t all
  // give no value.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

void TSpinBox::Type(std::string AText) {
  FTyping = true;
  FText = std::move(AText);
  // The value follows a typed number within the limits at once; other text waits for the commit.
  if (std::optional<int64_t> v = TypedNumber(); v && *v >= FMin && *v <= FMax) FValue = *v;
  Repaint();
  if (OnChangeTracking) OnChangeTracking(this);
}

void TSpinBox::Commit() {
  if (!FTyping) return;
  // A number out of the limits is clamped; text that is no number brings back the value from
  // before the typing (the one last reported).
  SetValue(TypedNumber().value_or(FReported));
}

void TSpinBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TStyledControl::KeyDown(Key, KeyChar, Shift);
  switch (Key) {
    case vk::Up: Commit(); SetValue(FValue + 1); Key = 0; return;
    case vk::Down: Commit(); SetValue(FValue - 1); Key = 0; return;
    case vk::Return: Commit(); Key = 0; return;
    case vk::Back:
      // Backspace while not typing edits the shown value's text, which starts typing.
      if (!FText.empty()) Type(FText.substr(0, FText.size() - 1));
      Key = 0;
      return;
    default: break;
  }
  // Only character calls (no key code) add text. The first digit replaces the shown value and
  // later ones append; a minus is accepted only when Min is negative.
  if (Key == 0 && ((KeyChar >= U'0' && KeyChar <= U'9') || (KeyChar == U'-' && FMin < 0))) {
    Type((FTyping ? FText : std::string()) + char(KeyChar));
    KeyChar = 0;
  }
}

void TSpinBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  // Only the right-hand strip of kButtonWidth reacts, so on a control 100 wide that is X from 84.
  // The upper half steps up and the lower half steps down.
  if (Button != TMouseButton::mbLeft || X < Width() - kButtonWidth) return;
  Commit();
  SetValue(Y < Height() / 2 ? FValue + 1 : FValue - 1);
}

void TSpinBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TStyledControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || WheelDelta == 0) return;
  Commit();
  SetValue(WheelDelta > 0 ? FValue + 1 : FValue - 1);
  Handled = true;
}

void TSpinBox::DoExit() {
  Commit();
  TStyledControl::DoExit();
}

void TSpinBox::Paint() {
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionSpinBox o;
    InitStyleOption(o, *this, LocalRect());
    o.frame = true;
    o.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    o.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    o.stepEnabled = QAbstractSpinBox::StepNone;
    if (FValue < FMax) o.stepEnabled |= QAbstractSpinBox::StepUpEnabled;
    if (FValue > FMin) o.stepEnabled |= QAbstractSpinBox::StepDownEnabled;
    AppStyle().drawComplexControl(QStyle::CC_SpinBox, &o, p);
  }
  TCanvas& c = *Canvas();
  c.SetFont(FTextSettings.Font());
  c.SetFill(TBrush(TBrushKind::Solid, AbsoluteEnabled() ? FTextSettings.FontColor() : 0xFF8C8C8C));
  c.FillText(TRectF(4, 0, Width() - kButtonWidth - 2, Height()), FText, false, AbsoluteOpacity(), {},
             TTextAlign::Leading, TTextAlign::Center, TTextTrimming::None);
}

}  // namespace fmx
