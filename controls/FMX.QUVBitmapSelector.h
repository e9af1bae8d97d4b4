#pragma once
// TQUVFMXCustomBitmapSelector (published as TQUVFMXBitmapSelector): a grid selector whose
// cells show a picture (the item's own, or a bitmap container's by name) beside their text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVCustomSelector.h"
#include "platform/fmx/Bitmap.h"

class TQUVFMXCustomBitmapSelector;

enum TQUVFMXBitmapSelectorBitmapAlign : uint8_t { baLeft, baCenter, baRight };

class TQUVFMXBitmapSelectorItem : public TQUVFMXCustomSelectorItem {
  QUV_CLASS(TQUVFMXBitmapSelectorItem, TQUVFMXCustomSelectorItem)
 public:
  explicit TQUVFMXBitmapSelectorItem(rtl::TCollection* ACollection);
  ~TQUVFMXBitmapSelectorItem() override;
  // The base item's values, then the picture, its name, size and alignment.
  void Assign(rtl::TPersistent* Source) override;

  fmx::TBitmap& Bitmap() { return *FBitmap; }
  // Copies AValue's picture.
  void SetBitmap(const fmx::TBitmap& AValue) { *FBitmap = AValue; }
  const std::string& BitmapName() const { return FBitmapName; }
  void SetBitmapName(const std::string& AValue);
  TQUVFMXBitmapSelectorBitmapAlign BitmapAlign() const { return FBitmapAlign; }
  void SetBitmapAlign(TQUVFMXBitmapSelectorBitmapAlign AValue);
  // The picture box's width; 0: the cell's height.
  float BitmapSize() const { return FBitmapSize; }
  void SetBitmapSize(float AValue);
  bool IsBitmapSizeStored() const { return FBitmapSize != 0; }
  TQUVFMXBitmapContainer* BitmapContainer() const;
  // The own bitmap when not empty, else the container's picture of BitmapName, else nullptr.
  std::shared_ptr<const fmx::TBitmap> GetDisplayBitmap() const;

 private:
  TQUVFMXCustomBitmapSelector* FOwner = nullptr;
  std::unique_ptr<fmx::TBitmap> FBitmap;
  TQUVFMXBitmapSelectorBitmapAlign FBitmapAlign = baCenter;
  std::string FBitmapName;
  float FBitmapSize = 0;
};

class TQUVFMXBitmapSelectorItems : public TQUVFMXCustomSelectorItems {
  QUV_CLASS(TQUVFMXBitmapSelectorItems, TQUVFMXCustomSelectorItems)
 public:
  explicit TQUVFMXBitmapSelectorItems(TQUVFMXCustomSelector* AOwner)
      : TQUVFMXCustomSelectorItems(AOwner, ItemClass<TQUVFMXBitmapSelectorItem>()) {}
  TQUVFMXBitmapSelectorItem* Add() { return static_cast<TQUVFMXBitmapSelectorItem*>(TQUVFMXCustomSelectorItems::Add()); }
  TQUVFMXBitmapSelectorItem* Insert(int AIndex) {
    return static_cast<TQUVFMXBitmapSelectorItem*>(TQUVFMXCustomSelectorItems::Insert(AIndex));
  }
  TQUVFMXBitmapSelectorItem* Items(int AIndex) const {
    return static_cast<TQUVFMXBitmapSelectorItem*>(TQUVFMXCustomSelectorItems::Items(AIndex));
  }
};

using TQUVFMXBitmapSelectorEvent =
    std::function<void(fmx::TFmxObject* Sender, const fmx::TBitmap* ABitmap)>;

class TQUVFMXCustomBitmapSelector : public TQUVFMXDefaultSelector {
  QUV_CLASS(TQUVFMXCustomBitmapSelector, TQUVFMXDefaultSelector)
 public:
  explicit TQUVFMXCustomBitmapSelector(rtl::TComponent* AOwner);
  ~TQUVFMXCustomBitmapSelector() override;

  TQUVFMXBitmapSelectorItems& Items() { return static_cast<TQUVFMXBitmapSelectorItems&>(TQUVFMXDefaultSelector::Items()); }
  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  // The display bitmap of the item at AItem; nullptr when there is none.
  std::shared_ptr<const fmx::TBitmap> FindBitmapByItem(int AItem) const;
  // The first item whose display bitmap is that very object; -1 for none.
  int FindItemByBitmap(const fmx::TBitmap* ABitmap) const;
  std::shared_ptr<const fmx::TBitmap> SelectedBitmap() const { return FindBitmapByItem(SelectedItemIndex()); }

  TQUVFMXBitmapSelectorEvent OnBitmapSelected, OnBitmapDeselected;

 protected:
  void DoItemSelected(int AItemIndex) override;
  void DoItemDeselected(int AItemIndex) override;
  void DrawItemContent(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) override;
  void DrawItemText(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;
};

class TQUVFMXBitmapSelector : public TQUVFMXCustomBitmapSelector {
  QUV_CLASS(TQUVFMXBitmapSelector, TQUVFMXCustomBitmapSelector)
 public:
  using TQUVFMXCustomBitmapSelector::TQUVFMXCustomBitmapSelector;
};
