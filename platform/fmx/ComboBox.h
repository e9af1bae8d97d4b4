#pragma once
// TComboBox: a choice among Items, shown closed as the chosen text; the drop-down list opens
// in a popup below it that leaves the keyboard to the combo box. Closed, Up and Down choose
// the previous or next item; F4, Alt+Down or a click open the list; open, Up and Down move
// in it, Enter or a click on an item chooses and closes, Escape closes without choosing.
// OnChange follows every change of ItemIndex. Offers the "Selected" editor value.
#include "platform/fmx/EditorValue.h"
#include "platform/fmx/ListBox.h"
#include "platform/fmx/Popup.h"

namespace fmx {

class TComboBox : public TStyledControl, public ISelectedValue {
  QUV_CLASS(TComboBox, TStyledControl)
 public:
  explicit TComboBox(rtl::TComponent* AOwner);
  TListBoxStrings& Items() { return FListBox->Items(); }
  int Count() const { return FListBox->Count(); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int AIndex);
  TListBoxItem* Selected() const { return FListBox->ListItems(FItemIndex); }
  TListBoxItem* GetSelected() const override { return Selected(); }
  ISelectedValue* SelectedValue() override { return this; }
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int AValue) { FDropDownCount = std::max(AValue, 1); }
  TListBox* ListBox() const { return FListBox; }
  TPopup* Popup() const { return FPopup; }
  bool IsDroppedDown() const { return FPopup->IsOpen(); }
  void DropDown();
  void CloseDropDown();

  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  TNotifyEvent OnChange, OnPopup, OnClosePopup;

 protected:
  void Paint() override;
  void DoExit() override;

 private:
  void Choose(int AIndex);
  TPopup* FPopup;
  TListBox* FListBox;
  int FItemIndex = -1, FDropDownCount = 8;
};

}  // namespace fmx
