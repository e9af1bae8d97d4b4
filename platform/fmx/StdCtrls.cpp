/*
 * Standard text controls, framed through the application's QStyle when a style painter is
 * available, with most text drawn by the framework canvas. TTextControl holds the text and its
 * settings and paints the text in kDisabledText when disabled. Button and check controls route a
 * click or the key (Space, and Enter for a button) into Click. A staying button uses Click to flip
 * IsPressed, and a check control uses it to call Toggle before the base Click. A radio button
 * unchecks its same-group siblings when checked.
 */
#include "platform/fmx/StdCtrls.h"

#include "platform/fmx/Canvas.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtStyle.h"

#include <QFrame>

namespace fmx {

namespace {
constexpr TAlphaColor kDisabledText = 0xFF8C8C8C;

void SetDefaultSize(TControl& AControl, TComponentKind AKind) {
  TSizeF s = DefaultControlSize(AKind);
  AControl.SetSize(s.Width, s.Height);
}
}  // namespace

// ---- TTextControl

TTextControl::TTextControl(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  FTextSettings.SetHorzAlign(TTextAlign::Leading);
  FTextSettings.SetWordWrap(false);
  // Settings changes only repaint, and the size is left as it is.
  FTextSettings.OnChanged = [this] { Repaint(); };
}

void TTextControl::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  // The TextChanged hook runs only for a real change, and it runs before the repaint.
  TextChanged();
  Repaint();
}

void TTextControl::PaintText(const TRectF& ARect, TTextAlign AHorzAlign) {
  if (FText.empty()) return;
  TCanvas& c = *Canvas();
  c.SetFont(FTextSettings.Font());
  c.SetFill(TBrush(TBrushKind::Solid, AbsoluteEnabled() ? FTextSettings.FontColor() : kDisabledText));
  c.FillText(ARect, FText, FTextSettings.WordWrap(), AbsoluteOpacity(), {}, AHorzAlign,
             FTextSettings.VertAlign(), FTextSettings.Trimming());
}

// ---- TLabel

TLabel::TLabel(rtl::TComponent* AOwner) : TTextControl(AOwner) {
  SetHitTest(false);
  SetDefaultSize(*this, TComponentKind::Label);
}

void TLabel::Paint() { PaintText(LocalRect(), TextSettings().HorzAlign()); }

// ---- TButton

TButton::TButton(rtl::TComponent* AOwner) : TTextControl(AOwner) {
  SetCanFocus(true);
  SetDefaultSize(*this, TComponentKind::Button);
}

void TButton::SetIsPressed(bool AValue) {
  if (FIsPressed == AValue) return;
  FIsPressed = AValue;
  Repaint();
}

void TButton::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TTextControl::KeyDown(Key, KeyChar, Shift);
  if (Key == vk::Space || Key == vk::Return) {
    Key = 0;  // acted on: no character event follows
    Click();
  }
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TTextControl::MouseDown(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) {
    FDown = true;
    Repaint();
  }
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  // The sunken look is dropped before the base MouseUp runs, and only when this control saw the
  // press.
  if (Button == TMouseButton::mbLeft && FDown) {
    FDown = false;
    Repaint();
  }
  TTextControl::MouseUp(Button, Shift, X, Y);
}

void TButton::Click() {
  // IsPressed flips before the base Click, so click handlers already see the new state.
  if (FStaysPressed) SetIsPressed(!FIsPressed);
  TTextControl::Click();
}

void TButton::Paint() {
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionButton o;
    InitStyleOption(o, *this, LocalRect());
    // A staying button that is pressed looks sunken even with the mouse up.
    if (FDown || FIsPressed) o.state |= QStyle::State_Sunken;
    else o.state |= QStyle::State_Raised;
    AppStyle().drawControl(QStyle::CE_PushButtonBevel, &o, p);
  }
  PaintText(LocalRect(), TTextAlign::Center);
}

// ---- TCheckControl

TCheckControl::TCheckControl(rtl::TComponent* AOwner) : TTextControl(AOwner) {
  SetCanFocus(true);
  SetDefaultSize(*this, TComponentKind::CheckBox);
}

void TCheckControl::SetIsChecked(bool AValue) {
  if (FIsChecked == AValue) return;
  FIsChecked = AValue;
  Repaint();
  if (OnChange) OnChange(this);
}

void TCheckControl::SetFocusedLook(bool AValue) {
  if (FFocusedLook == AValue) return;
  FFocusedLook = AValue;
  Repaint();
}

void TCheckControl::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TTextControl::KeyDown(Key, KeyChar, Shift);
  if (Key == vk::Space) {
    Key = 0;  // acted on: no character event follows
    Toggle();
  }
}

void TCheckControl::Click() {
  // Toggle runs before the base Click, so click handlers see the new check state.
  Toggle();
  TTextControl::Click();
}

void TCheckControl::PaintCheck(bool ARadio) {
  const float h = Height();
  const float box = 13;
  // A 13-pixel box sits at x 2, centred vertically. A height of 19 gives (2,3,15,16), the focus
  // frame starts at 17 and the text at 20.
  const TRectF indicator(2, (h - box) / 2, 2 + box, (h - box) / 2 + box);
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionButton o;
    InitStyleOption(o, *this, indicator, FFocusedLook);
    o.state |= FIsChecked ? QStyle::State_On : QStyle::State_Off;
    AppStyle().drawPrimitive(ARadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &o, p);
    // The focus frame surrounds only the text, so it is left out when there is no text.
    if ((IsFocused() || FFocusedLook) && !Text().empty()) {
      QStyleOptionFocusRect f;
      InitStyleOption(f, *this, TRectF(indicator.Right + 2, 1, Width() - 1, h - 1), FFocusedLook);
      AppStyle().drawPrimitive(QStyle::PE_FrameFocusRect, &f, p);
    }
  }
  PaintText(TRectF(indicator.Right + 5, 0, Width(), h), TTextAlign::Leading);
}

void TCheckBox::Paint() { PaintCheck(false); }

void TRadioButton::SetIsChecked(bool AValue) {
  TCheckControl::SetIsChecked(AValue);
  // Only a change to checked reaches the loop. The calls on siblings pass false and return here,
  // so the recursion stops after one level.
  if (!AValue || !IsChecked() || !Parent()) return;
  // Only direct children of the same parent are searched, so buttons under another parent are
  // untouched even with the same GroupName.
  for (TFmxObject* sibling : Parent()->ChildList())
    if (sibling != this && sibling->Is<TRadioButton>()) {
      auto* other = static_cast<TRadioButton*>(sibling);
      if (other->GroupName() == FGroupName) other->SetIsChecked(false);
    }
}

void TRadioButton::Paint() { PaintCheck(true); }

// ---- TGroupBox

TGroupBox::TGroupBox(rtl::TComponent* AOwner) : TTextControl(AOwner) {
  SetDefaultSize(*this, TComponentKind::GroupBox);
  // The larger top inset keeps children below the title line.
  Padding().SetRect({8, 20, 8, 8});
}

void TGroupBox::Paint() {
  QPainter* p = StylePainter(*this);
  if (!p) return;
  QStyleOptionGroupBox o;
  InitStyleOption(o, *this, LocalRect());
  o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  o.text = ToQString(Text());
  o.textColor = ToQColor(AbsoluteEnabled() ? FontColor() : kDisabledText);
  o.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  o.lineWidth = 1;
  QFont font = ToQFont(Font());
  // The style measures the title with the same font and device it is drawn with.
  o.fontMetrics = QFontMetrics(font, MeasureDevice());
  p->setFont(font);
  AppStyle().drawComplexControl(QStyle::CC_GroupBox, &o, p);
}

// ---- TPanel

TPanel::TPanel(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  SetDefaultSize(*this, TComponentKind::Panel);
}

void TPanel::Paint() {
  QPainter* p = StylePainter(*this);
  if (!p) return;
  QStyleOptionFrame o;
  InitStyleOption(o, *this, LocalRect());
  o.lineWidth = 1;
  o.frameShape = QFrame::StyledPanel;
  // The background is filled with the palette's window brush first, and the frame is drawn over
  // it.
  p->fillRect(o.rect, o.palette.window());
  AppStyle().drawPrimitive(QStyle::PE_Frame, &o, p);
}

}  // namespace fmx
