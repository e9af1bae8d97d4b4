#pragma once
// TListBox and TListBoxItem: a list of rows of one height (ItemHeight). Only the rows in view
// are laid out and painted, so a list of a million items paints as fast as one of a thousand.
// An item has a text, an attached integer (Data), and an own font when one is set. ItemIndex
// is the selected row (-1: none); OnChange follows each change of it. Up, Down, Home, End,
// Page Up and Page Down move the selection and keep it in view; the wheel and the scroll bar
// scroll. BeginUpdate/EndUpdate bracket many changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/EditorValue.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/StyledControl.h"

namespace fmx {

class TListBox;
class TScrollBar;

class TListBoxItem : public rtl::TObject {
  QUV_CLASS(TListBoxItem, rtl::TObject)
 public:
  TListBoxItem(TListBox& AListBox, std::string AText) : FListBox(&AListBox), FText(std::move(AText)) {}
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  int64_t Data() const { return FData; }
  void SetData(int64_t AValue) { FData = AValue; }
  // The item's own font; the list box's when none was asked for.
  TFont& Font();
  bool HasOwnFont() const { return FFont != nullptr; }
  TListBox* ListBox() const { return FListBox; }
  int Index() const { return FIndex; }
  bool IsSelected() const;

 private:
  friend class TListBox;
  TListBox* FListBox;
  int FIndex = 0;
  std::string FText;
  int64_t FData = 0;
  std::unique_ptr<TFont> FFont;
};

// The items as texts.
class TListBoxStrings {
 public:
  explicit TListBoxStrings(TListBox& AListBox) : FListBox(AListBox) {}
  int Count() const;
  const std::string& operator[](int AIndex) const;
  int Add(const std::string& AText);  // the new item's index
  int IndexOf(const std::string& AText) const;  // -1 when none has that text
  void Delete(int AIndex);
  void Clear();

 private:
  TListBox& FListBox;
};

class TListBox : public TStyledControl, public ISelectedValue {
  QUV_CLASS(TListBox, TStyledControl)
 public:
  explicit TListBox(rtl::TComponent* AOwner);
  ~TListBox() override;

  TListBoxStrings& Items() { return FStrings; }
  int Count() const { return int(FItems.size()); }
  TListBoxItem* ListItems(int AIndex) const;  // nullptr outside the list
  TListBoxItem* ItemByIndex(int AIndex) const { return ListItems(AIndex); }
  // A new item; in a sorted list at its place, else at the end.
  TListBoxItem* AddItem(const std::string& AText);
  void Delete(int AIndex);
  void Clear();

  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int AIndex);
  TListBoxItem* Selected() const { return ListItems(FItemIndex); }
  TListBoxItem* GetSelected() const override { return Selected(); }
  ISelectedValue* SelectedValue() override { return this; }
  float ItemHeight() const { return FItemHeight; }
  void SetItemHeight(float AValue);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);
  // Sorts by text (stable; the selected item stays selected).
  void Sort();
  TFont& Font() { return FFont; }

  // The first row at the top of the view, and the scroll offset in pixels.
  float ViewportPosition() const { return FScroll; }
  void SetViewportPosition(float AValue);
  void ScrollToItem(int AIndex);
  // The rows [First, Last) that the last paint laid out.
  int FirstPaintedIndex() const { return FFirstPainted; }
  int LastPaintedIndex() const { return FLastPainted; }
  int ItemIndexAt(float X, float Y) const;  // local point; -1 outside the rows

  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void EndUpdate() override;

  TNotifyEvent OnChange;
  std::function<void(TFmxObject* Sender, TListBoxItem* Item)> OnItemClick;

 protected:
  friend class TListBoxItem;
  friend class TListBoxStrings;
  void Paint() override;
  void Resize() override;
  // Items from AFrom on moved or changed: renumbers them and repaints.
  void ItemsChanged(int AFrom);
  float ContentHeight() const { return FItemHeight * float(FItems.size()); }

 private:
  void UpdateScrollBar();
  int RowsInView() const;
  std::vector<std::unique_ptr<TListBoxItem>> FItems;
  TListBoxStrings FStrings{*this};
  TScrollBar* FScrollBar;
  TFont FFont;
  float FItemHeight = 19, FScroll = 0;
  int FItemIndex = -1, FFirstPainted = 0, FLastPainted = 0;
  bool FSorted = false;
};

}  // namespace fmx
