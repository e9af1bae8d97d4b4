/*
 * Pairs a style-painted closed box with a list box hosted in a popup. DropDown sizes and opens the
 * popup, and a click or Enter in the list goes through Choose, which closes it and sets ItemIndex.
 * Because the popup does not take the keyboard, keys still reach this control while it is open,
 * and it passes navigation keys on to the list.
 */
#include "platform/fmx/ComboBox.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtStyle.h"

namespace fmx {

TComboBox::TComboBox(rtl::TComponent* AOwner)
    : TStyledControl(AOwner), FPopup(new TPopup(this)), FListBox(new TListBox(this)) {
  SetCanFocus(true);
  TSizeF s = DefaultControlSize(TComponentKind::ComboBox);
  SetSize(s.Width, s.Height);
  // Keys must keep arriving at KeyDown here while the list is open.
  FPopup->SetTakesKeyboard(false);
  FPopup->SetPlacementTarget(this);
  FListBox->SetAlign(TAlignLayout::Client);
  FListBox->SetCanFocus(false);
  FPopup->AddObject(FListBox);
  FListBox->OnItemClick = [this](TFmxObject*, TListBoxItem* AItem) { Choose(AItem->Index()); };
  FPopup->OnPopup = [this](TFmxObject*) { if (OnPopup) OnPopup(this); };
  FPopup->OnClosePopup = [this](TFmxObject*) {
    Repaint();
    if (OnClosePopup) OnClosePopup(this);
  };
}

void TComboBox::SetItemIndex(int AIndex) {
  // An out-of-range index means no choice: SetItemIndex(99) on three items gives -1.
  if (AIndex < -1 || AIndex >= Count()) AIndex = -1;
  if (AIndex == FItemIndex) return;
  FItemIndex = AIndex;
  Repaint();
  if (OnChange) OnChange(this);
}

void TComboBox::DropDown() {
  if (IsDroppedDown() || Count() == 0) return;
  // The list opens on the current choice.
  FListBox->SetItemIndex(FItemIndex);
  // Height is up to DropDownCount rows plus 2: three items of height 20 give 3 * 20 + 2 = 62.
  FPopup->SetSize(Width(), float(std::min(Count(), FDropDownCount)) * FListBox->ItemHeight() + 2);
  FPopup->Popup();
}

void TComboBox::CloseDropDown() { FPopup->ClosePopup(); }

void TComboBox::Choose(int AIndex) {
  // The list closes before the index is set.
  CloseDropDown();
  SetItemIndex(AIndex);
}

void TComboBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TStyledControl::KeyDown(Key, KeyChar, Shift);
  if (IsDroppedDown()) {
    switch (Key) {
      // Enter takes the row highlighted in the list, which may differ from ItemIndex until now.
      case vk::Return: Key = 0; Choose(FListBox->ItemIndex()); return;
      case vk::Escape: Key = 0; CloseDropDown(); return;
      case vk::Up: case vk::Down: case vk::Home: case vk::End: case vk::Prior: case vk::Next: {
        // The list gets a cleared character, so only the key itself moves its highlight.
        char32_t none = 0;
        FListBox->KeyDown(Key, none, Shift);
        return;
      }
      default: return;
    }
  }
  // Alt+Down is tested before plain Down, so it opens the list instead of stepping.
  if (Key == vk::F1 + 3 || (Key == vk::Down && Shift.Contains(ssAlt))) {
    Key = 0;
    DropDown();
  } else if (Key == vk::Up) {
    Key = 0;
    // From no choice (-1), both Up and Down pick item 0. With no items, Down keeps -1, and Up's 0
    // is turned back into -1 by SetItemIndex.
    SetItemIndex(std::max(FItemIndex - 1, 0));
  } else if (Key == vk::Down) {
    Key = 0;
    SetItemIndex(std::min(FItemIndex + 1, Count() - 1));
  }
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  if (IsDroppedDown()) CloseDropDown();
  else DropDown();
}

void TComboBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TStyledControl::MouseWheel(Shift, WheelDelta, Handled);
  // The wheel steps only a focused, closed box, and only when the base handler left the event
  // unhandled.
  if (Handled || WheelDelta == 0 || IsDroppedDown() || !IsFocused()) return;
  // A positive delta (wheel up) goes to the previous item, clamped to the ends.
  SetItemIndex(std::clamp(FItemIndex + (WheelDelta > 0 ? -1 : 1), 0, Count() - 1));
  Handled = true;
}

void TComboBox::DoExit() {
  // Losing focus closes the list.
  CloseDropDown();
  TStyledControl::DoExit();
}

void TComboBox::Paint() {
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionComboBox o;
    InitStyleOption(o, *this, LocalRect());
    o.frame = true;
    o.editable = false;
    o.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxArrow;
    // While open, the frame is drawn in its pressed state.
    if (IsDroppedDown()) o.state |= QStyle::State_On;
    AppStyle().drawComplexControl(QStyle::CC_ComboBox, &o, p);
  }
  if (TListBoxItem* item = Selected()) {
    TCanvas& c = *Canvas();
    c.SetFont(FListBox->Font());
    c.SetFill(TBrush(TBrushKind::Solid, AbsoluteEnabled() ? TAlphaColors::Black : 0xFF8C8C8C));
    // The text sits 5 pixels in, stops 20 short of the right edge and is trimmed by character.
    c.FillText(TRectF(5, 0, Width() - 20, Height()), item->Text(), false, AbsoluteOpacity(), {},
               TTextAlign::Leading, TTextAlign::Center, TTextTrimming::Character);
  }
}

}  // namespace fmx
