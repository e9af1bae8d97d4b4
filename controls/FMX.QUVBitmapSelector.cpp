/*
 * Gives each selector cell a picture drawn in a box beside the cell's text. An item uses its own
 * bitmap when it is not empty, and otherwise looks up the selector's bitmap container by
 * BitmapName. DrawItemContent fits the picture into the box computed by PictureBox, without
 * enlarging it, and rounds it to whole pixels. DrawItemText moves the text aside by the same box
 * width, but only when a picture exists. The selector tracks its container through free
 * notification, so deleting the container clears the pointer and repaints.
 */
#include "controls/FMX.QUVBitmapSelector.h"

#include <cmath>

#include "controls/FMX.QUVBitmap.h"
#include "platform/fmx/Canvas.h"

using namespace fmx;

// ---- Item

TQUVFMXBitmapSelectorItem::TQUVFMXBitmapSelectorItem(rtl::TCollection* ACollection)
    : TQUVFMXCustomSelectorItem(ACollection), FBitmap(std::make_unique<TBitmap>()) {
  // nullptr when the collection's owner is not a bitmap selector; BitmapContainer then reports
  // none.
  FOwner = dynamic_cast<TQUVFMXCustomBitmapSelector*>(Owner());
  // Any change to the own picture repaints the owning selector.
  FBitmap->OnChange = [this] { RepaintOwner(); };
}

// The bitmap is destroyed after this body runs, so the callback, which captures this, is cleared
// first to keep it from running against a dying item.
TQUVFMXBitmapSelectorItem::~TQUVFMXBitmapSelectorItem() { FBitmap->OnChange = nullptr; }

void TQUVFMXBitmapSelectorItem::Assign(rtl::TPersistent* Source) {
  TQUVFMXCustomSelectorItem::Assign(Source);
  auto* src = dynamic_cast<TQUVFMXBitmapSelectorItem*>(Source);
  // A non-bitmap source only supplies the base values.
  if (!src) return;
  *FBitmap = *src->FBitmap;
  FBitmapName = src->FBitmapName;
  FBitmapSize = src->FBitmapSize;
  FBitmapAlign = src->FBitmapAlign;
  RepaintOwner();
}

void TQUVFMXBitmapSelectorItem::SetBitmapName(const std::string& AValue) {
  if (FBitmapName == AValue) return;
  FBitmapName = AValue;
  RepaintOwner();
}

void TQUVFMXBitmapSelectorItem::SetBitmapAlign(TQUVFMXBitmapSelectorBitmapAlign AValue) {
  if (FBitmapAlign == AValue) return;
  FBitmapAlign = AValue;
  RepaintOwner();
}

void TQUVFMXBitmapSelectorItem::SetBitmapSize(float AValue) {
  if (FBitmapSize == AValue) return;
  FBitmapSize = AValue;
  RepaintOwner();
}

TQUVFMXBitmapContainer* TQUVFMXBitmapSelectorItem::BitmapContainer() const {
  return FOwner ? FOwner->BitmapContainer() : nullptr;
}

std::shared_ptr<const TBitmap> TQUVFMXBitmapSelectorItem::GetDisplayBitmap() const {
  // The aliasing constructor with an empty owner gives a non-owning pointer: it is valid only
  // while this item and its bitmap live, unlike a container's picture.
  if (!FBitmap->IsEmpty()) return std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), FBitmap.get());
  TQUVFMXBitmapContainer* container = BitmapContainer();
  // The container is searched on every call, so renaming or deleting its item takes effect at the
  // next paint.
  if (container && !FBitmapName.empty()) return container->FindBitmap(FBitmapName);
  return nullptr;
}

// ---- Selector

namespace {

// The picture box of an item: s wide over the cell inset by 2, placed by the alignment.
struct TPictureBox {
  TRectF Inset;
  TRectF Box;
  float S;
};

// Example: for a cell (0, 0, 100, 40) the inset is (2, 2, 98, 38) and S is 36. baCenter gives left
// 2 + (96 − 36) / 2 = 32, a box from 32 to 68; baRight gives left 98 − 36 = 62.
TPictureBox PictureBox(const TRectF& ACell, const TQUVFMXBitmapSelectorItem& AItem) {
  TPictureBox b;
  b.Inset = ACell;
  b.Inset.Inflate(-2, -2);
  // A size of 0 or below means a square box as tall as the inset cell.
  b.S = AItem.BitmapSize() > 0 ? AItem.BitmapSize() : b.Inset.Height();
  float left = b.Inset.Left;
  if (AItem.BitmapAlign() == baCenter) left = b.Inset.Left + (b.Inset.Width() - b.S) / 2;
  if (AItem.BitmapAlign() == baRight) left = b.Inset.Right - b.S;
  b.Box = TRectF(left, b.Inset.Top, left + b.S, b.Inset.Bottom);
  return b;
}

}  // namespace

TQUVFMXCustomBitmapSelector::TQUVFMXCustomBitmapSelector(rtl::TComponent* AOwner)
    : TQUVFMXDefaultSelector(AOwner, SelectorItemsClass<TQUVFMXBitmapSelectorItems>()) {
  SetSize(135, 135);
}

// Clearing the container also removes this selector from its free-notification list.
TQUVFMXCustomBitmapSelector::~TQUVFMXCustomBitmapSelector() { SetBitmapContainer(nullptr); }

void TQUVFMXCustomBitmapSelector::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  // Setting the same container again keeps its registration rather than removing it.
  if (FBitmapContainer && FBitmapContainer != AValue) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  // Registers for free notification, so Notification below clears the pointer when the container
  // is freed.
  if (AValue) AValue->FreeNotification(this);
  Repaint();
}

void TQUVFMXCustomBitmapSelector::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXDefaultSelector::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == FBitmapContainer) {
    FBitmapContainer = nullptr;
    Repaint();
  }
}

std::shared_ptr<const TBitmap> TQUVFMXCustomBitmapSelector::FindBitmapByItem(int AItem) const {
  auto* item = dynamic_cast<TQUVFMXBitmapSelectorItem*>(ItemAt(AItem));
  return item ? item->GetDisplayBitmap() : nullptr;
}

int TQUVFMXCustomBitmapSelector::FindItemByBitmap(const TBitmap* ABitmap) const {
  if (!ABitmap) return -1;
  // Walks items until ItemAt returns nullptr, and compares object identity rather than pixel
  // contents.
  for (int i = 0; ItemAt(i); ++i)
    if (FindBitmapByItem(i).get() == ABitmap) return i;
  return -1;
}

void TQUVFMXCustomBitmapSelector::DoItemSelected(int AItemIndex) {
  TQUVFMXDefaultSelector::DoItemSelected(AItemIndex);
  // The handler gets nullptr when the item has no picture.
  if (OnBitmapSelected) OnBitmapSelected(this, FindBitmapByItem(AItemIndex).get());
}

void TQUVFMXCustomBitmapSelector::DoItemDeselected(int AItemIndex) {
  TQUVFMXDefaultSelector::DoItemDeselected(AItemIndex);
  if (OnBitmapDeselected) OnBitmapDeselected(this, FindBitmapByItem(AItemIndex).get());
}

void TQUVFMXCustomBitmapSelector::DrawItemContent(TCanvas& ACanvas,
                                                  const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  auto* item = dynamic_cast<TQUVFMXBitmapSelectorItem*>(ADisplayItem.Item);
  if (!item) return TQUVFMXDefaultSelector::DrawItemContent(ACanvas, ADisplayItem);
  TCanvasStateGuard guard(ACanvas);
  // Read before the event: a handler may change the items.
  std::shared_ptr<const TBitmap> picture = item->GetDisplayBitmap();
  const TPictureBox b = PictureBox(ADisplayItem.Rect, *item);
  // Disabled items are drawn at a quarter of full opacity.
  const float opacity = item->Enabled() ? 1 : 0.25f;
  bool defaultDraw = true;
  DoItemBeforeDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex, defaultDraw);
  if (defaultDraw && picture) {
    float w = 0, h = 0;
    // Passing false keeps a small picture at its own size: a 16 x 16 picture in the 36 x 36 box
    // stays 16 x 16, centred at x = 32 + 10 = 42.
    AspectFitSize(float(picture->Width()), float(picture->Height()), b.Box.Width(), b.Box.Height(),
                  false, w, h);
    const float x = b.Box.Left + (b.Box.Width() - w) / 2, y = b.Box.Top + (b.Box.Height() - h) / 2;
    // Rounding puts the picture on whole pixels.
    const TRectF target(std::nearbyint(x), std::nearbyint(y), std::nearbyint(x + w), std::nearbyint(y + h));
    ACanvas.DrawBitmap(*picture, picture->BoundsF(), target, opacity);
  }
  DoItemAfterDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex);
}

void TQUVFMXCustomBitmapSelector::DrawItemText(TCanvas& ACanvas,
                                               const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  auto* item = dynamic_cast<TQUVFMXBitmapSelectorItem*>(ADisplayItem.Item);
  // Without a picture the text keeps the whole cell.
  if (!item || !item->GetDisplayBitmap()) return TQUVFMXDefaultSelector::DrawItemText(ACanvas, ADisplayItem);
  TQUVFMXCustomSelectorDisplayItem moved = ADisplayItem;
  // With S = 36 the room is 40, so a left-aligned item's text starts 40 to the right; for baCenter
  // the rectangle is left unchanged.
  const float room = PictureBox(ADisplayItem.Rect, *item).S + 4;
  if (item->BitmapAlign() == baLeft) moved.Rect.Left += room;
  if (item->BitmapAlign() == baRight) moved.Rect.Right -= room;
  TQUVFMXDefaultSelector::DrawItemText(ACanvas, moved);
}
