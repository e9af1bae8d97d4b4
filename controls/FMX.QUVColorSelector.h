#pragma once
// TQUVFMXCustomColorSelector (published as TQUVFMXColorSelector): a grid selector of colour
// swatches from a 16- or 40-colour table; its extended-more mode adds "Automatic", a
// "More Colors..." entry that opens a colour panel inside the control, and a hidden slot for
// the colour chosen there.
#include <cstdint>
#include <functional>

#include "controls/FMX.QUVCustomSelector.h"
#include "platform/fmx/ColorPanel.h"
#include "platform/fmx/StdCtrls.h"

class TQUVFMXColorSelectorItem : public TQUVFMXCustomSelectorItem {
  QUV_CLASS(TQUVFMXColorSelectorItem, TQUVFMXCustomSelectorItem)
 public:
  using TQUVFMXCustomSelectorItem::TQUVFMXCustomSelectorItem;
  // The base item's values and the colour.
  void Assign(rtl::TPersistent* Source) override;
  fmx::TAlphaColor Color() const { return FColor; }
  void SetColor(fmx::TAlphaColor AValue);

 private:
  fmx::TAlphaColor FColor = 0;
};

class TQUVFMXColorSelectorItems : public TQUVFMXCustomSelectorItems {
  QUV_CLASS(TQUVFMXColorSelectorItems, TQUVFMXCustomSelectorItems)
 public:
  explicit TQUVFMXColorSelectorItems(TQUVFMXCustomSelector* AOwner)
      : TQUVFMXCustomSelectorItems(AOwner, ItemClass<TQUVFMXColorSelectorItem>()) {}
  TQUVFMXColorSelectorItem* Add() { return static_cast<TQUVFMXColorSelectorItem*>(TQUVFMXCustomSelectorItems::Add()); }
  TQUVFMXColorSelectorItem* Insert(int AIndex) {
    return static_cast<TQUVFMXColorSelectorItem*>(TQUVFMXCustomSelectorItems::Insert(AIndex));
  }
  TQUVFMXColorSelectorItem* Items(int AIndex) const {
    return static_cast<TQUVFMXColorSelectorItem*>(TQUVFMXCustomSelectorItems::Items(AIndex));
  }
};

enum TQUVFMXCustomColorSelectorMode : uint8_t { csmSimple, csmExtended, csmExtendedMore };

using TQUVFMXColorSelectorEvent = std::function<void(fmx::TFmxObject* Sender, fmx::TAlphaColor AColor)>;

class TQUVFMXCustomColorSelector : public TQUVFMXDefaultSelector {
  QUV_CLASS(TQUVFMXCustomColorSelector, TQUVFMXDefaultSelector)
 public:
  explicit TQUVFMXCustomColorSelector(rtl::TComponent* AOwner);

  std::string GetVersion() const override;
  // The base's, then the colours of the mode.
  void Initialize() override;
  // Replaces the items by the mode's colours (inside one update).
  void AddColors();

  TQUVFMXColorSelectorItems& Items() { return static_cast<TQUVFMXColorSelectorItems&>(TQUVFMXDefaultSelector::Items()); }
  TQUVFMXCustomColorSelectorMode Mode() const { return FMode; }
  void SetMode(TQUVFMXCustomColorSelectorMode AValue);
  fmx::TAlphaColor SelectedColor() const { return FindColorByItem(SelectedItemIndex()); }
  // In extended-more mode also the custom slot's colour; selects the first selectable item
  // of that colour (none: -1).
  void SetSelectedColor(fmx::TAlphaColor AValue);
  // The colour of the item at AItem, 0 for none.
  fmx::TAlphaColor FindColorByItem(int AItem) const;
  // The first selectable item of that colour, -1 for none.
  int FindItemByColor(fmx::TAlphaColor AColor) const;

  fmx::TPanel* Panel() const { return FPanel; }
  fmx::TButton* BackButton() const { return FBackButton; }
  fmx::TColorPanel* ColorPanel() const { return FColorPanel; }

  TQUVFMXColorSelectorEvent OnColorSelected, OnColorDeselected;

 protected:
  void DoItemBeforeDrawContent(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex,
                               bool& ADefaultDraw) override;
  void DrawItemContent(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) override;
  void DoItemClick(int AItemIndex) override;
  void DoItemSelected(int AItemIndex) override;
  void DoItemDeselected(int AItemIndex) override;

 private:
  void ColorPanelChanged();
  // The hidden last item of extended-more mode, or nullptr.
  TQUVFMXColorSelectorItem* CustomSlot();

  fmx::TPanel* FPanel = nullptr;
  fmx::TButton* FBackButton = nullptr;
  fmx::TColorPanel* FColorPanel = nullptr;
  TQUVFMXCustomColorSelectorMode FMode = csmSimple;
};

class TQUVFMXColorSelector : public TQUVFMXCustomColorSelector {
  QUV_CLASS(TQUVFMXColorSelector, TQUVFMXCustomColorSelector)
 public:
  using TQUVFMXCustomColorSelector::TQUVFMXCustomColorSelector;
};
