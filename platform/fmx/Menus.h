#pragma once
// TPopupMenu and TMenuItem: a menu of items (Text, Bitmap, IsChecked, Enabled, Visible,
// OnClick; the text "-" makes a separator) shown in a popup at a screen point. An item lays
// itself out by its own copy of its style object ("menuitemstyle": "checkmark", "glyph" holding
// the image "bitmap", "text", "shortcut"), which it may change without touching the style. A click on an
// enabled item closes the menu and then runs the item's OnClick; Up, Down and Enter choose
// with the keys, Escape or a press outside closes. A control's PopupMenu opens at the mouse
// on a right-button release. A menu freed while open closes with it.
#include <memory>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/StdCtrls.h"

namespace fmx {

class TPopup;

class TMenuItem : public TTextControl {
  QUV_CLASS(TMenuItem, TTextControl)
 public:
  explicit TMenuItem(rtl::TComponent* AOwner);
  TBitmap& Bitmap() { return FBitmap; }
  bool IsChecked() const { return FIsChecked; }
  void SetIsChecked(bool AValue);
  bool IsSeparator() const { return Text() == "-"; }
  // The height of the item's row in a menu.
  float RowHeight() const { return IsSeparator() ? 8.0f : 22.0f; }
  // An element of the item's own copy of its style, nullptr when it has none of that name.
  TFmxObject* FindStyleResource(std::string_view AStyleName) const;
  std::string GetDefaultStyleLookupName() const override { return "menuitemstyle"; }

 protected:
  void Paint() override;
  void ApplyStyle() override;
  void FreeStyle() override;
  void TextChanged() override;

 private:
  friend class TPopupMenu;
  // The copy's text and image show the item's.
  void UpdateLook();
  TBitmap FBitmap;
  TControl* FLook = nullptr;  // the copy of the style object: a child of the item
  bool FIsChecked = false, FHighlighted = false;
};

class TPopupMenu : public TFmxObject {
  QUV_CLASS(TPopupMenu, TFmxObject)
 public:
  explicit TPopupMenu(rtl::TComponent* AOwner);
  ~TPopupMenu() override;
  int ItemsCount() const;
  TMenuItem* Items(int AIndex) const;
  // Opens the menu with its top-left corner at the screen point (X, Y).
  void Popup(float X, float Y);
  void CloseMenu();
  bool IsOpen() const;
  // The item under the keyboard selection while open (-1: none).
  int HighlightedIndex() const { return FHighlighted; }
  TPopup* PopupControl() const { return FPopup; }
  TNotifyEvent OnPopup;

 private:
  class TMenuView;
  void Run(TMenuItem* AItem);
  TPopup* FPopup = nullptr;
  TMenuView* FView = nullptr;
  int FHighlighted = -1;
};

}  // namespace fmx
