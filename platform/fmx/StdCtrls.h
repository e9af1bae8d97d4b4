#pragma once
// The standard controls with a text: label, button, check box, radio button, group box, and
// the panel. Their look comes from the application's QStyle (a label is plain text); their
// behaviour is the framework's. A button or check box acts on the key code of Space (and a
// button on Enter) and eats it, so the same key never comes back as a character.
#include <string>

#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"

namespace fmx {

// A styled control with a text set by TextSettings (font, colour, alignment).
class TTextControl : public TStyledControl {
  QUV_CLASS(TTextControl, TStyledControl)
 public:
  explicit TTextControl(rtl::TComponent* AOwner);
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  TTextSettings& TextSettings() { return FTextSettings; }
  TFont& Font() { return FTextSettings.Font(); }
  TAlphaColor FontColor() const { return FTextSettings.FontColor(); }
  void SetFontColor(TAlphaColor AValue) { FTextSettings.SetFontColor(AValue); }

 protected:
  virtual void TextChanged() {}
  // The text in ARect (local), grey when disabled.
  void PaintText(const TRectF& ARect, TTextAlign AHorzAlign);

 private:
  std::string FText;
  TTextSettings FTextSettings;
};

class TLabel : public TTextControl {
  QUV_CLASS(TLabel, TTextControl)
 public:
  explicit TLabel(rtl::TComponent* AOwner);

 protected:
  void Paint() override;
};

class TButton : public TTextControl {
  QUV_CLASS(TButton, TTextControl)
 public:
  explicit TButton(rtl::TComponent* AOwner);
  // A button that stays down until pressed again.
  bool StaysPressed() const { return FStaysPressed; }
  void SetStaysPressed(bool AValue) { FStaysPressed = AValue; }
  bool IsPressed() const { return FIsPressed; }
  void SetIsPressed(bool AValue);
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void Click() override;

 protected:
  void Paint() override;

 private:
  bool FStaysPressed = false, FIsPressed = false, FDown = false;
};

// What marks a button that belongs inside an edit ({4C7EE0A7-06EC-4515-B843-B608FB984468});
// an edit given one puts it in its buttons container.
class IEditButton {
 public:
  static constexpr const char* IID = "{4C7EE0A7-06EC-4515-B843-B608FB984468}";
  virtual ~IEditButton() = default;
};

// A button to place inside an edit: it leaves the focus to the edit and lines up at the
// right of the edit's buttons container.
class TEditButton : public TButton, public IEditButton {
  QUV_CLASS(TEditButton, TButton)
 public:
  explicit TEditButton(rtl::TComponent* AOwner) : TButton(AOwner) {
    SetCanFocus(false);
    SetAlign(TAlignLayout::Right);
    SetWidth(22);
  }
};

// Check box and radio button: IsChecked, OnChange on every change (also one made in code),
// and a focused look that can be painted without the focus (FocusedLook).
class TCheckControl : public TTextControl {
  QUV_CLASS(TCheckControl, TTextControl)
 public:
  explicit TCheckControl(rtl::TComponent* AOwner);
  bool IsChecked() const { return FIsChecked; }
  virtual void SetIsChecked(bool AValue);
  bool FocusedLook() const { return FFocusedLook; }
  void SetFocusedLook(bool AValue);
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  TNotifyEvent OnChange;

 protected:
  // What a click or Space does.
  virtual void Toggle() = 0;
  void Click() override;
  // The indicator (a radio button's when ARadio) at the left, the text beside it.
  void PaintCheck(bool ARadio);

 private:
  bool FIsChecked = false, FFocusedLook = false;
};

class TCheckBox : public TCheckControl {
  QUV_CLASS(TCheckBox, TCheckControl)
 public:
  explicit TCheckBox(rtl::TComponent* AOwner) : TCheckControl(AOwner) {}

 protected:
  void Toggle() override { SetIsChecked(!IsChecked()); }
  void Paint() override;
};

// Checking one radio button unchecks the others of its GroupName under the same parent.
class TRadioButton : public TCheckControl {
  QUV_CLASS(TRadioButton, TCheckControl)
 public:
  explicit TRadioButton(rtl::TComponent* AOwner) : TCheckControl(AOwner) {}
  const std::string& GroupName() const { return FGroupName; }
  void SetGroupName(const std::string& AValue) { FGroupName = AValue; }
  void SetIsChecked(bool AValue) override;

 protected:
  void Toggle() override { SetIsChecked(true); }
  void Paint() override;

 private:
  std::string FGroupName;
};

// A frame with a title; children sit inside (Padding keeps them off the frame).
class TGroupBox : public TTextControl {
  QUV_CLASS(TGroupBox, TTextControl)
 public:
  explicit TGroupBox(rtl::TComponent* AOwner);

 protected:
  void Paint() override;
};

class TPanel : public TStyledControl {
  QUV_CLASS(TPanel, TStyledControl)
 public:
  explicit TPanel(rtl::TComponent* AOwner);

 protected:
  void Paint() override;
};

}  // namespace fmx
