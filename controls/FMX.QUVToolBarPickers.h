#pragma once
// The toolbar's pickers, each a button whose drop-down holds its chooser: a list of the font
// families (each item in its own family), a list of font sizes, a colour selector and a bitmap
// selector.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/FMX.QUVToolBarButtons.h"
#include "platform/fmx/Bitmap.h"

namespace fmx {
class TListBox;
class TListBoxItem;
}  // namespace fmx
class TQUVFMXColorSelector;
class TQUVFMXColorSelectorItems;
class TQUVFMXBitmapSelector;
class TQUVFMXBitmapSelectorItems;

using TQUVFMXToolBarFontNameSelected = std::function<void(fmx::TFmxObject* Sender, const std::string& AFontName)>;
using TQUVFMXToolBarFontSizeSelected = std::function<void(fmx::TFmxObject* Sender, int32_t AFontSize)>;
using TQUVFMXToolBarColorSelected = std::function<void(fmx::TFmxObject* Sender, fmx::TAlphaColor AColor)>;
using TQUVFMXToolBarBitmapSelected = std::function<void(fmx::TFmxObject* Sender, const fmx::TBitmap* ABitmap)>;

// A picker's caption follows its name only outside loading and the designer.
class TQUVFMXToolBarListPicker : public TQUVFMXToolBarButton {
  QUV_CLASS(TQUVFMXToolBarListPicker, TQUVFMXToolBarButton)
 public:
  fmx::TListBox* ListBox() const { return FListBox; }
  int SelectedItemIndex() const;
  // Also shows the selected text as the caption.
  void SetSelectedItemIndex(int AValue);

 protected:
  // A picker of AWidth with a list box of AListWidth x 150 in its drop-down.
  TQUVFMXToolBarListPicker(rtl::TComponent* AOwner, float AWidth, float AListWidth, const std::string& AMenuText);
  bool CanChangeText() const override;
  // The list box holds its items: drop-down size and kind.
  void FinishList();
  virtual void ItemClicked(const std::string& AText) = 0;

 private:
  fmx::TListBox* FListBox;
};

class TQUVFMXToolBarFontNamePicker : public TQUVFMXToolBarListPicker {
  QUV_CLASS(TQUVFMXToolBarFontNamePicker, TQUVFMXToolBarListPicker)
 public:
  // Outside the designer the list holds the system's font families.
  explicit TQUVFMXToolBarFontNamePicker(rtl::TComponent* AOwner);
  std::string SelectedFontName() const;
  // Selects the family's item (none when it is not listed); a selected one is the caption.
  void SetSelectedFontName(const std::string& AValue);
  TQUVFMXToolBarFontNameSelected OnFontNameSelected;

 protected:
  virtual void DoFontNameSelected(const std::string& AFontName);
  void ItemClicked(const std::string& AText) override;
};

class TQUVFMXToolBarFontSizePicker : public TQUVFMXToolBarListPicker {
  QUV_CLASS(TQUVFMXToolBarFontSizePicker, TQUVFMXToolBarListPicker)
 public:
  // Outside the designer the list holds the sixteen sizes from 8 to 72.
  explicit TQUVFMXToolBarFontSizePicker(rtl::TComponent* AOwner);
  // -1 without a selection.
  int32_t SelectedFontSize() const;
  void SetSelectedFontSize(int32_t AValue);
  TQUVFMXToolBarFontSizeSelected OnFontSizeSelected;

 protected:
  virtual void DoFontSizeSelected(int32_t AFontSize);
  // EConvertError for a caption that is no number (only when the host changed the items).
  void ItemClicked(const std::string& AText) override;
};

class TQUVFMXToolBarColorPicker : public TQUVFMXToolBarButton {
  QUV_CLASS(TQUVFMXToolBarColorPicker, TQUVFMXToolBarButton)
 public:
  explicit TQUVFMXToolBarColorPicker(rtl::TComponent* AOwner);
  fmx::TAlphaColor SelectedColor() const;
  void SetSelectedColor(fmx::TAlphaColor AValue);
  int SelectedItemIndex() const;
  void SetSelectedItemIndex(int AValue);
  TQUVFMXColorSelectorItems& Items();
  TQUVFMXColorSelector* ColorSelector() const { return FColorSelector; }
  bool BlockChange() const;
  void SetAdaptToStyle(bool Value) override;
  TQUVFMXToolBarColorSelected OnColorSelected;

 protected:
  virtual void DoColorSelected(fmx::TAlphaColor AColor);
  bool CanChangeText() const override;
  // The button, then a swatch of the selected colour over a checkerboard.
  void Paint() override;

 private:
  TQUVFMXColorSelector* FColorSelector;
};

class TQUVFMXToolBarBitmapPicker : public TQUVFMXToolBarButton {
  QUV_CLASS(TQUVFMXToolBarBitmapPicker, TQUVFMXToolBarButton)
 public:
  explicit TQUVFMXToolBarBitmapPicker(rtl::TComponent* AOwner);
  std::shared_ptr<const fmx::TBitmap> SelectedBitmap() const;
  int SelectedItemIndex() const;
  void SetSelectedItemIndex(int AValue);
  TQUVFMXBitmapSelectorItems& Items();
  TQUVFMXBitmapSelector* BitmapSelector() const { return FBitmapSelector; }
  bool BlockChange() const;
  void SetAdaptToStyle(bool Value) override;
  TQUVFMXToolBarBitmapSelected OnBitmapSelected;

 protected:
  virtual void DoBitmapSelected(const fmx::TBitmap* ABitmap);
  bool CanChangeText() const override;

 private:
  TQUVFMXBitmapSelector* FBitmapSelector;
};
