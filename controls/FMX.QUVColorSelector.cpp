/*
 * Shows a grid of colour swatches whose layout and items depend on the mode, rebuilt by AddColors
 * whenever the mode changes. In csmExtendedMore, "Automatic" comes first, followed by the palette,
 * a "More Colors..." row, and a hidden last item that acts as a custom slot for the chosen colour.
 * Clicking "More Colors..." shows a panel with a colour panel and a Back button. The colour panel
 * and the item selection write into each other, and the FBlockChange flag, set through
 * TChangeGuard, stops each write from echoing back.
 */
#include "controls/FMX.QUVColorSelector.h"

#include "platform/fmx/Canvas.h"

using namespace fmx;

namespace {

// Sixteen entries, one for each cell of the 4 x 4 grid that csmSimple uses.
constexpr TAlphaColor kBasicColors[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Forty entries, filling the 8 columns by 5 rows of csmExtended.
constexpr TAlphaColor kExtendedColors[40] = {
    0xFF000000, 0xFF003399, 0xFF003333, 0xFF003300, 0xFF663300, 0xFF000080, 0xFF353333, 0xFF333333,
    0xFF800000, 0xFFFF6600, 0xFF808000, 0xFF008000, 0xFF008080, 0xFF0000FF, 0xFF666699, 0xFF808080,
    0xFFFF0000, 0xFFFF9900, 0xFF99CC00, 0xFF339966, 0xFF33CCCC, 0xFF3366FF, 0xFF800080, 0xFF999999,
    0xFFFF00FF, 0xFFFFCC00, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF00CCFF, 0xFF993366, 0xFFC0C0C0,
    0xFFFF99CC, 0xFFFFCC99, 0xFFFFFF99, 0xFFCCFFCC, 0xFFCCFFFF, 0xFF99CCFF, 0xFFCC99FF, 0xFFFFFFFF};

// Sets the change guard for its scope and puts the previous value back, also when a handler
// raises (else the colour panel would stay ignored for good).
class TChangeGuard {
 public:
  explicit TChangeGuard(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TChangeGuard() { FFlag = FOld; }
  TChangeGuard(const TChangeGuard&) = delete;
  TChangeGuard& operator=(const TChangeGuard&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

void TQUVFMXColorSelectorItem::Assign(rtl::TPersistent* Source) {
  TQUVFMXCustomSelectorItem::Assign(Source);
  if (auto* src = dynamic_cast<TQUVFMXColorSelectorItem*>(Source)) SetColor(src->FColor);
}

void TQUVFMXColorSelectorItem::SetColor(TAlphaColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  RepaintOwner();
}

TQUVFMXCustomColorSelector::TQUVFMXCustomColorSelector(rtl::TComponent* AOwner)
    : TQUVFMXDefaultSelector(AOwner, SelectorItemsClass<TQUVFMXColorSelectorItems>()) {
  SetSize(135, 135);
  // The panel covers the whole control while visible, and is not stored with the form.
  FPanel = new TPanel(this);
  FPanel->SetVisible(false);
  FPanel->SetStored(false);
  FPanel->SetAlign(TAlignLayout::Client);
  AddObject(FPanel);
  FBackButton = new TButton(this);
  FBackButton->Margins().SetRect(TRectF(3, 3, 3, 3));
  FBackButton->SetText("Back");
  FBackButton->SetAlign(TAlignLayout::Top);
  // Back only hides the panel; the selection made meanwhile stays.
  FBackButton->OnClick = [this](TFmxObject*) { FPanel->SetVisible(false); };
  FPanel->AddObject(FBackButton);
  FColorPanel = new TColorPanel(this);
  FColorPanel->SetAlign(TAlignLayout::Client);
  FColorPanel->Margins().SetRect(TRectF(3, 0, 3, 3));
  // Every colour panel change goes to ColorPanelChanged, which ignores changes while FBlockChange
  // is set.
  FColorPanel->OnChange = [this](TFmxObject*) { ColorPanelChanged(); };
  FPanel->AddObject(FColorPanel);
}

std::string TQUVFMXCustomColorSelector::GetVersion() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 1, 0, 1);
}

void TQUVFMXCustomColorSelector::Initialize() {
  TQUVFMXDefaultSelector::Initialize();
  // The colour items are made only after the base initialisation.
  AddColors();
}

void TQUVFMXCustomColorSelector::AddColors() {
  BeginUpdate();
  // EndUpdate runs in TEnd's destructor, so the update count is restored even when filling the
  // items raises.
  struct TEnd {
    TQUVFMXCustomColorSelector* S;
    ~TEnd() { S->EndUpdate(); }
  } end{this};
  Items().Clear();
  switch (FMode) {
    case csmSimple:
      SetColumns(4);
      SetRows(4);
      for (TAlphaColor c : kBasicColors) Items().Add()->SetColor(c);
      break;
    case csmExtended:
    case csmExtendedMore:
      SetColumns(8);
      // csmExtendedMore needs 7 rows: 1 for Automatic, 5 for the palette, and 1 for More Colors.
      SetRows(FMode == csmExtended ? 5 : 7);
      for (TAlphaColor c : kExtendedColors) Items().Add()->SetColor(c);
      if (FMode == csmExtended) break;
      {
        // Insert(0) moves the palette to indices 1..40. Automatic has the same value as the first
        // palette entry, so FindItemByColor finds Automatic first for that value.
        auto* automatic = Items().Insert(0);
        automatic->SetColor(0xFF000000);
        automatic->SetColumnSpan(8);
        automatic->SetText("Automatic");
        auto* more = Items().Add();
        more->SetColumnSpan(8);
        more->SetText("More Colors...");
        // More Colors is clickable but never selected; FindItemByColor skips it.
        more->SetCanSelect(false);
        // The hidden custom slot is always last: index 42 of 43, with More Colors at Count − 2 =
        // 41.
        Items().Add()->SetVisible(false);
      }
      break;
  }
}

void TQUVFMXCustomColorSelector::SetMode(TQUVFMXCustomColorSelectorMode AValue) {
  if (FMode == AValue) return;
  FMode = AValue;
  AddColors();
}

TQUVFMXColorSelectorItem* TQUVFMXCustomColorSelector::CustomSlot() {
  // Only csmExtendedMore has a slot, and only once items exist.
  if (FMode != csmExtendedMore || Items().Count() == 0) return nullptr;
  return Items().Items(Items().Count() - 1);
}

TAlphaColor TQUVFMXCustomColorSelector::FindColorByItem(int AItem) const {
  auto* item = dynamic_cast<TQUVFMXColorSelectorItem*>(ItemAt(AItem));
  // 0 for an index that has no colour item, such as −1.
  return item ? item->Color() : 0;
}

int TQUVFMXCustomColorSelector::FindItemByColor(TAlphaColor AColor) const {
  // The search stops at the first index that is not a colour item.
  for (int i = 0; auto* item = dynamic_cast<TQUVFMXColorSelectorItem*>(ItemAt(i)); ++i)
    if (item->Color() == AColor && item->CanSelect()) return i;
  return -1;
}

void TQUVFMXCustomColorSelector::SetSelectedColor(TAlphaColor AValue) {
  // The slot is written before the search, so an off-palette colour can still match the slot; in
  // other modes, an unmatched colour gives −1.
  if (auto* slot = CustomSlot()) slot->SetColor(AValue);
  SetSelectedItemIndex(FindItemByColor(AValue));
}

void TQUVFMXCustomColorSelector::DoItemBeforeDrawContent(TCanvas& ACanvas, TRectF ARect,
                                                         int AItemIndex, bool& ADefaultDraw) {
  // "Automatic" shows its text only.
  if (FMode == csmExtendedMore) ADefaultDraw = AItemIndex != 0;
  TQUVFMXDefaultSelector::DoItemBeforeDrawContent(ACanvas, ARect, AItemIndex, ADefaultDraw);
}

void TQUVFMXCustomColorSelector::DrawItemContent(TCanvas& ACanvas,
                                                 const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  auto* item = dynamic_cast<TQUVFMXColorSelectorItem*>(ADisplayItem.Item);
  if (!item) return TQUVFMXDefaultSelector::DrawItemContent(ACanvas, ADisplayItem);
  TCanvasStateGuard guard(ACanvas);
  const TAlphaColor color = item->Color();
  const float opacity = item->Enabled() ? 1 : 0.25f;
  bool defaultDraw = true;
  DoItemBeforeDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex, defaultDraw);
  if (defaultDraw) {
    TRectF r = ADisplayItem.Rect;
    // Simple mode's larger cells get a wider margin.
    const float inset = FMode == csmSimple ? 5 : 3;
    r.Inflate(-inset, -inset);
    ACanvas.SetFill(TBrush(TBrushKind::Solid, color));
    ACanvas.FillRect(r, 0, 0, AllCorners, opacity);
  }
  DoItemAfterDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex);
}

void TQUVFMXCustomColorSelector::DoItemClick(int AItemIndex) {
  // Count − 2 is More Colors. The panel is seeded with the slot's colour under the guard, so
  // ColorPanelChanged ignores this change.
  if (FMode == csmExtendedMore && AItemIndex == Items().Count() - 2) {
    {
      TChangeGuard guard(FBlockChange);
      FColorPanel->SetColor(FindColorByItem(AItemIndex + 1));
    }
    FPanel->SetVisible(true);
  }
  // The base click handling runs for every item, More Colors included.
  TQUVFMXDefaultSelector::DoItemClick(AItemIndex);
}

void TQUVFMXCustomColorSelector::ColorPanelChanged() {
  if (FBlockChange) return;
  // The guard stops DoItemSelected, reached below, from writing the colour back into the panel.
  TChangeGuard guard(FBlockChange);
  const TAlphaColor color = FColorPanel->Color();
  SetSelectedItemIndex(-1);
  // Only the extended-more mode has a custom slot to write.
  if (auto* slot = CustomSlot()) slot->SetColor(color);
  SetSelectedColor(color);
  // Reports the selection explicitly, with the colour panel as its source.
  DoItemSelected(SelectedItemIndex());
  Repaint();
}

void TQUVFMXCustomColorSelector::DoItemSelected(int AItemIndex) {
  TQUVFMXDefaultSelector::DoItemSelected(AItemIndex);
  const TAlphaColor color = FindColorByItem(AItemIndex);
  // Skipped before the panel exists and while the change came from the panel itself.
  if (FColorPanel && !FBlockChange) {
    TChangeGuard guard(FBlockChange);
    FColorPanel->SetColor(color);
    if (auto* slot = CustomSlot()) slot->SetColor(color);
  }
  // The event fires even when the guard blocked the panel update.
  if (OnColorSelected) OnColorSelected(this, color);
}

void TQUVFMXCustomColorSelector::DoItemDeselected(int AItemIndex) {
  TQUVFMXDefaultSelector::DoItemDeselected(AItemIndex);
  // The handler gets the colour of the item being deselected, or 0 when the index has no colour
  // item.
  if (OnColorDeselected) OnColorDeselected(this, FindColorByItem(AItemIndex));
}
