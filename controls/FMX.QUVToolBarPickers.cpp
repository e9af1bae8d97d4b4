/*
 * Toolbar buttons whose drop-downs hold a chooser: a list box of font families or font sizes, a
 * colour selector or a bitmap selector. The list pickers create their list box in the base
 * constructor, the subclass constructors fill it and then call FinishList, which sizes the
 * drop-down from it. Item clicks reach the subclass through ItemClicked, which sets the caption,
 * may close the drop-down and raises the picker's own event. The colour and bitmap pickers forward
 * selection, items and style to their selector and raise their event from the selector's callback.
 * Every picker allows caption changes only outside loading and the designer.
 */
#include "controls/FMX.QUVToolBarPickers.h"

#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVBitmapSelector.h"
#include "controls/FMX.QUVColorSelector.h"
#include "controls/FMX.QUVHTMLText.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ListBox.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Neither loading nor in the form designer.
bool AtRunTime(const rtl::TComponent& AComponent) {
  return !AComponent.ComponentState().Contains(rtl::csLoading) &&
         !AComponent.ComponentState().Contains(rtl::csDesigning);
}

}  // namespace

// ---- List pickers

TQUVFMXToolBarListPicker::TQUVFMXToolBarListPicker(rtl::TComponent* AOwner, float AWidth, float AListWidth,
                                                   const std::string& AMenuText)
    : TQUVFMXToolBarButton(AOwner) {
  SetSize(AWidth, 24);
  SetPopupBorder(true);
  SetAutoOptionsMenuText(AMenuText);
  GetTextControl()->TextSettings().SetHorzAlign(TTextAlign::Leading);
  // The list box is created with the picker as its owner, 150 high by default, so FinishList finds
  // a usable size even when it stays empty.
  FListBox = new TListBox(this);
  FListBox->SetSize(AListWidth, 150);
  // A click that yields no item is ignored; otherwise the item's text goes to the subclass's
  // ItemClicked.
  FListBox->OnItemClick = [this](TFmxObject*, TListBoxItem* AItem) {
    if (AItem) ItemClicked(AItem->Text());
  };
}

void TQUVFMXToolBarListPicker::FinishList() {
  // The list's own size, taken before it fills the popup.
  const TSizeF size = FListBox->Size();
  SetDropDownControl(FListBox);
  SetDropDownKind(ddkDropDownButton);
  // Reading the size first matters because handing the list box to the drop-down can resize it.
  SetDropDownWidth(size.Width);
  SetDropDownHeight(size.Height);
}

bool TQUVFMXToolBarListPicker::CanChangeText() const { return AtRunTime(*this); }

int TQUVFMXToolBarListPicker::SelectedItemIndex() const { return FListBox->ItemIndex(); }

void TQUVFMXToolBarListPicker::SetSelectedItemIndex(int AValue) {
  // An index of -1, as IndexOf gives for an unlisted text, leaves nothing selected, so the caption
  // keeps its previous text.
  FListBox->SetItemIndex(AValue);
  if (TListBoxItem* selected = FListBox->Selected()) SetText(selected->Text());
}

TQUVFMXToolBarFontNamePicker::TQUVFMXToolBarFontNamePicker(rtl::TComponent* AOwner)
    : TQUVFMXToolBarListPicker(AOwner, 100, 200, "Font Name") {
  // In the designer the list stays empty, but FinishList still sets up the drop-down.
  if (!ComponentState().Contains(rtl::csDesigning)) {
    std::vector<std::string> families;
    GetFonts(families);
    ListBox()->BeginUpdate();
    // Each item is drawn in its own family, so the list previews the fonts.
    for (const std::string& family : families) ListBox()->AddItem(family)->Font().SetFamily(family);
    ListBox()->EndUpdate();
  }
  FinishList();
}

std::string TQUVFMXToolBarFontNamePicker::SelectedFontName() const {
  TListBoxItem* selected = ListBox()->Selected();
  return selected ? selected->Text() : std::string();
}

void TQUVFMXToolBarFontNamePicker::SetSelectedFontName(const std::string& AValue) {
  // The text must match an item exactly, so "arial" does not select an item listed as "Arial".
  SetSelectedItemIndex(ListBox()->Items().IndexOf(AValue));
}

void TQUVFMXToolBarFontNamePicker::ItemClicked(const std::string& AText) {
  SetText(AText);
  if (CloseOnSelection()) CloseDropDown();
  // The event gets the caption just set, which is the clicked item's text.
  DoFontNameSelected(Text());
}

void TQUVFMXToolBarFontNamePicker::DoFontNameSelected(const std::string& AFontName) {
  if (OnFontNameSelected) OnFontNameSelected(this, AFontName);
}

TQUVFMXToolBarFontSizePicker::TQUVFMXToolBarFontSizePicker(rtl::TComponent* AOwner)
    : TQUVFMXToolBarListPicker(AOwner, 40, 100, "Font Size") {
  if (!ComponentState().Contains(rtl::csDesigning)) {
    ListBox()->BeginUpdate();
    // The sizes are kept as text, so SetSelectedFontSize(12) looks up "12" and selects index 4,
    // while 13 matches nothing and selects none.
    for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
      ListBox()->AddItem(size);
    ListBox()->EndUpdate();
  }
  FinishList();
}

int32_t TQUVFMXToolBarFontSizePicker::SelectedFontSize() const {
  TListBoxItem* selected = ListBox()->Selected();
  return selected ? rtl::StrToInt(selected->Text()) : -1;
}

void TQUVFMXToolBarFontSizePicker::SetSelectedFontSize(int32_t AValue) {
  SetSelectedItemIndex(ListBox()->Items().IndexOf(rtl::IntToStr(AValue)));
}

void TQUVFMXToolBarFontSizePicker::ItemClicked(const std::string& AText) {
  SetText(AText);
  if (CloseOnSelection()) CloseDropDown();
  // The caption is converted back to a number, so "14" raises the event with 14.
  DoFontSizeSelected(rtl::StrToInt(Text()));
}

void TQUVFMXToolBarFontSizePicker::DoFontSizeSelected(int32_t AFontSize) {
  if (OnFontSizeSelected) OnFontSizeSelected(this, AFontSize);
}

// ---- Colour picker

TQUVFMXToolBarColorPicker::TQUVFMXToolBarColorPicker(rtl::TComponent* AOwner) : TQUVFMXToolBarButton(AOwner) {
  SetSize(40, 24);
  SetAutoOptionsMenuText("Color");
  GetTextControl()->TextSettings().SetHorzAlign(TTextAlign::Leading);
  FColorSelector = new TQUVFMXColorSelector(this);
  FColorSelector->Appearance().SetHorizontalSpacing(2);
  FColorSelector->Appearance().SetVerticalSpacing(2);
  FColorSelector->SetMode(csmExtendedMore);
  if (FColorSelector->Items().Count() > 0) FColorSelector->Items().Items(0)->SetColor(0);
  FColorSelector->SetSize(150, 130);
  // Not stored, so the inner selector is not streamed with the form; the picker recreates it on
  // construction.
  FColorSelector->SetStored(false);
  FColorSelector->SetSelectedColor(TAlphaColors::Black);
  FColorSelector->OnColorSelected = [this](TFmxObject*, TAlphaColor AColor) {
    // While the selector blocks changes the drop-down stays open; the event and the swatch repaint
    // still happen.
    if (CloseOnSelection() && !BlockChange()) CloseDropDown();
    DoColorSelected(AColor);
    Repaint();
  };
  // Same order as FinishList: the selector's size is read before it is handed to the drop-down.
  SetDropDownWidth(FColorSelector->Width());
  SetDropDownHeight(FColorSelector->Height());
  SetDropDownControl(FColorSelector);
  SetDropDownKind(ddkDropDownButton);
}

TAlphaColor TQUVFMXToolBarColorPicker::SelectedColor() const { return FColorSelector->SelectedColor(); }
void TQUVFMXToolBarColorPicker::SetSelectedColor(TAlphaColor AValue) {
  FColorSelector->SetSelectedColor(AValue);
  // Repaints so the swatch shows the new colour at once.
  Repaint();
}
int TQUVFMXToolBarColorPicker::SelectedItemIndex() const { return FColorSelector->SelectedItemIndex(); }
void TQUVFMXToolBarColorPicker::SetSelectedItemIndex(int AValue) {
  FColorSelector->SetSelectedItemIndex(AValue);
  Repaint();
}
TQUVFMXColorSelectorItems& TQUVFMXToolBarColorPicker::Items() { return FColorSelector->Items(); }
bool TQUVFMXToolBarColorPicker::BlockChange() const { return FColorSelector->BlockChange(); }
bool TQUVFMXToolBarColorPicker::CanChangeText() const { return AtRunTime(*this); }

void TQUVFMXToolBarColorPicker::SetAdaptToStyle(bool Value) {
  TQUVFMXToolBarButton::SetAdaptToStyle(Value);
  FColorSelector->SetAdaptToStyle(Value);
}

void TQUVFMXToolBarColorPicker::DoColorSelected(TAlphaColor AColor) {
  if (OnColorSelected) OnColorSelected(this, AColor);
}

void TQUVFMXToolBarColorPicker::Paint() {
  TQUVFMXToolBarButton::Paint();
  TCanvas& canvas = *Canvas();
  TCanvasStateGuard guard(canvas);
  // The swatch leaves room for the drop-down arrow when it is shown.
  const float arrow = GetDropDownButtonControl()->Visible() ? GetDropDownButtonControl()->Width() : 0;
  TRectF swatch(0, 0, Width() - arrow, Height());
  // For a height of 24 the swatch spans 3.5 to 20.5, and the half-pixel offset makes it 4 to 21,
  // 17 high.
  swatch.Inflate(-3.5f, -3.5f);
  swatch.Offset(0.5f, 0.5f);
  // The clip keeps the checkerboard squares, which start at the control's origin, inside the
  // swatch.
  canvas.IntersectClipRect(swatch);
  const float opacity = AbsoluteOpacity();
  canvas.Fill().SetKind(TBrushKind::Solid);
  canvas.Fill().SetColor(TAlphaColors::White);
  canvas.FillRect(swatch, opacity);
  // 5 x 5 squares from the control's origin, so that a translucent colour shows through.
  canvas.Fill().SetColor(0xFFD3D3D3);
  // For a 17-wide swatch this gives 3 + 1 = 4 columns, and the inclusive loop draws squares out to
  // 25, past the swatch's far edge at 21; the clip hides the rest.
  const float columns = QUVIntPart(swatch.Width() / 5) + 1, rows = QUVIntPart(swatch.Height() / 5) + 1;
  for (float i = 0; i <= columns; ++i)
    for (float j = 0; j <= rows; ++j)
      if (std::fmod(i + j, 2.0f) == 1) canvas.FillRect(TRectF(i * 5, j * 5, i * 5 + 5, j * 5 + 5), opacity);
  canvas.Fill().SetColor(SelectedColor());
  // The selected colour covers the checkerboard; its alpha decides how much of it shows through.
  canvas.FillRect(swatch, opacity);
  canvas.Stroke().SetKind(TBrushKind::Solid);
  canvas.Stroke().SetColor(TAlphaColors::Black);
  canvas.Stroke().SetThickness(1);
  canvas.DrawRect(swatch, opacity);
}

// ---- Bitmap picker

TQUVFMXToolBarBitmapPicker::TQUVFMXToolBarBitmapPicker(rtl::TComponent* AOwner) : TQUVFMXToolBarButton(AOwner) {
  SetSize(40, 24);
  SetAutoOptionsMenuText("Bitmap");
  GetTextControl()->TextSettings().SetHorzAlign(TTextAlign::Leading);
  FBitmapSelector = new TQUVFMXBitmapSelector(this);
  FBitmapSelector->Appearance().SetHorizontalSpacing(2);
  FBitmapSelector->Appearance().SetVerticalSpacing(2);
  FBitmapSelector->SetStored(false);
  FBitmapSelector->OnBitmapSelected = [this](TFmxObject*, const TBitmap* ABitmap) {
    // An item without a picture leaves the button without one.
    const TBitmap none;
    SetBitmap(ABitmap ? *ABitmap : none);
    SetBitmapLarge(ABitmap ? *ABitmap : none);
    // The button's bitmaps are set before the drop-down may close and before the event fires.
    if (CloseOnSelection() && !BlockChange()) CloseDropDown();
    DoBitmapSelected(ABitmap);
  };
  SetDropDownWidth(FBitmapSelector->Width());
  SetDropDownHeight(FBitmapSelector->Height());
  SetDropDownControl(FBitmapSelector);
  SetDropDownKind(ddkDropDownButton);
}

std::shared_ptr<const TBitmap> TQUVFMXToolBarBitmapPicker::SelectedBitmap() const {
  return FBitmapSelector->SelectedBitmap();
}
int TQUVFMXToolBarBitmapPicker::SelectedItemIndex() const { return FBitmapSelector->SelectedItemIndex(); }
void TQUVFMXToolBarBitmapPicker::SetSelectedItemIndex(int AValue) { FBitmapSelector->SetSelectedItemIndex(AValue); }
TQUVFMXBitmapSelectorItems& TQUVFMXToolBarBitmapPicker::Items() { return FBitmapSelector->Items(); }
bool TQUVFMXToolBarBitmapPicker::BlockChange() const { return FBitmapSelector->BlockChange(); }
bool TQUVFMXToolBarBitmapPicker::CanChangeText() const { return AtRunTime(*this); }

void TQUVFMXToolBarBitmapPicker::SetAdaptToStyle(bool Value) {
  // Passed on to the selector as well, so the drop-down's look follows the button's.
  TQUVFMXToolBarButton::SetAdaptToStyle(Value);
  FBitmapSelector->SetAdaptToStyle(Value);
}

void TQUVFMXToolBarBitmapPicker::DoBitmapSelected(const TBitmap* ABitmap) {
  if (OnBitmapSelected) OnBitmapSelected(this, ABitmap);
}
