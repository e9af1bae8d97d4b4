/*
 * Implements a list box whose items live in one vector of owned items, and each item caches its
 * own position in FIndex. Adding, deleting, sorting and clearing edit that vector and move the
 * selected index FItemIndex so it follows the same item. They then call ItemsChanged, which
 * renumbers from the first changed position, resets the scroll bar and repaints; during an update
 * that work waits for the outermost EndUpdate. Scrolling is a pixel offset, FScroll, kept in step
 * with the vertical scroll bar.
 */
#include "platform/fmx/ListBox.h"

#include <algorithm>
#include <cmath>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtStyle.h"
#include "platform/fmx/ScrollBar.h"
#include "platform/rtl/Exceptions.h"

#include <QFrame>

namespace fmx {

namespace {
constexpr float kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
}  // namespace

// ---- TListBoxItem

void TListBoxItem::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  FListBox->Repaint();
}

// The first call copies the list box's font as it is then. From then on the item has its own font,
// HasOwnFont is true even if the caller only read it, and later changes to the list box's font no
// longer reach the item.
TFont& TListBoxItem::Font() {
  if (!FFont) {
    FFont = std::make_unique<TFont>(FListBox->Font());
    FFont->OnChanged = [this] { FListBox->Repaint(); };
  }
  return *FFont;
}

bool TListBoxItem::IsSelected() const { return FListBox->ItemIndex() == FIndex; }

// ---- TListBoxStrings

int TListBoxStrings::Count() const { return FListBox.Count(); }

const std::string& TListBoxStrings::operator[](int AIndex) const {
  TListBoxItem* item = FListBox.ListItems(AIndex);
  if (!item) throw rtl::EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  return item->Text();
}

int TListBoxStrings::Add(const std::string& AText) { return FListBox.AddItem(AText)->Index(); }

int TListBoxStrings::IndexOf(const std::string& AText) const {
  for (int i = 0; i < FListBox.Count(); ++i)
    if (FListBox.ListItems(i)->Text() == AText) return i;
  return -1;
}

void TListBoxStrings::Delete(int AIndex) { FListBox.Delete(AIndex); }
void TListBoxStrings::Clear() { FListBox.Clear(); }

// ---- TListBox

TListBox::TListBox(rtl::TComponent* AOwner) : TStyledControl(AOwner), FScrollBar(new TScrollBar(this)) {
  SetCanFocus(true);
  SetClipChildren(true);
  TSizeF s = DefaultControlSize(TComponentKind::ListBox);
  FScrollBar->SetOrientation(TOrientation::Vertical);
  FScrollBar->SetVisible(false);
  // Moving the scroll bar sets the offset, and SetViewportPosition in turn sets the scroll bar. It
  // returns early on an unchanged value, so the two stay in step.
  FScrollBar->OnChange = [this](TFmxObject*) { SetViewportPosition(FScrollBar->Value()); };
  AddObject(FScrollBar);
  FFont.OnChanged = [this] { Repaint(); };
  SetSize(s.Width, s.Height);
}

TListBox::~TListBox() = default;

TListBoxItem* TListBox::ListItems(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

TListBoxItem* TListBox::AddItem(const std::string& AText) {
  auto item = std::make_unique<TListBoxItem>(*this, AText);
  TListBoxItem* raw = item.get();
  size_t at = FItems.size();
  // upper_bound places the new text after every equal text, so equal texts keep the order they
  // were added in; adding "b" to "a","b","c" inserts at 2.
  if (FSorted)
    at = size_t(std::upper_bound(FItems.begin(), FItems.end(), AText,
                                 [](const std::string& T, const auto& I) { return T < I->Text(); }) -
                FItems.begin());
  FItems.insert(FItems.begin() + ptrdiff_t(at), std::move(item));
  // The selected item moves down one place when the insertion is at or above it; -1 never matches
  // because at is at least 0.
  if (FItemIndex >= int(at)) ++FItemIndex;
  ItemsChanged(int(at));
  return raw;
}

void TListBox::Delete(int AIndex) {
  if (!ListItems(AIndex)) return;
  FItems.erase(FItems.begin() + AIndex);
  // OnChange fires only when the removed item was the selected one; a selection that merely shifts
  // up one place keeps its item and raises no event.
  const int old = FItemIndex;
  if (FItemIndex == AIndex) FItemIndex = -1;
  else if (FItemIndex > AIndex) --FItemIndex;
  ItemsChanged(AIndex);
  if (old == AIndex && OnChange) OnChange(this);
}

void TListBox::Clear() {
  const bool had = FItemIndex != -1;
  FItems.clear();
  FItemIndex = -1;
  FScroll = 0;
  ItemsChanged(0);
  if (had && OnChange) OnChange(this);
}

void TListBox::ItemsChanged(int AFrom) {
  if (IsUpdating()) return;  // EndUpdate renumbers once
  for (size_t i = size_t(std::max(AFrom, 0)); i < FItems.size(); ++i) FItems[i]->FIndex = int(i);
  UpdateScrollBar();
  Repaint();
}

void TListBox::EndUpdate() {
  TStyledControl::EndUpdate();
  if (!IsUpdating()) ItemsChanged(0);
}

void TListBox::SetItemIndex(int AIndex) {
  if (AIndex < -1 || AIndex >= Count()) AIndex = -1;
  if (AIndex == FItemIndex) return;
  FItemIndex = AIndex;
  if (AIndex >= 0) ScrollToItem(AIndex);
  Repaint();
  if (OnChange) OnChange(this);
}

void TListBox::SetItemHeight(float AValue) {
  if (AValue <= 0 || AValue == FItemHeight) return;
  FItemHeight = AValue;
  // Passing Count renumbers no item, since positions stay the same; only the scroll bar range and
  // the paint are redone.
  ItemsChanged(Count());
}

void TListBox::SetSorted(bool AValue) {
  FSorted = AValue;
  if (AValue) Sort();
}

void TListBox::Sort() {
  TListBoxItem* selected = Selected();
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) { return A->Text() < B->Text(); });
  // Renumbered here rather than left to ItemsChanged, because that returns early during an update
  // and the next line needs the selected item's new index.
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FIndex = int(i);
  FItemIndex = selected ? selected->Index() : -1;
  ItemsChanged(0);
}

int TListBox::RowsInView() const { return std::max(1, int(Height() / FItemHeight)); }

void TListBox::SetViewportPosition(float AValue) {
  // Clamped to [0, ContentHeight - Height]: 100 rows of 19 in a view 200 high allow 0 to 1700, and
  // a list shorter than the view allows only 0.
  AValue = std::clamp(AValue, 0.0f, std::max(0.0f, ContentHeight() - Height()));
  if (AValue == FScroll) return;
  FScroll = AValue;
  FScrollBar->SetValue(AValue);
  Repaint();
}

void TListBox::ScrollToItem(int AIndex) {
  // Scrolls just enough: an item above the view becomes the top row, one below becomes the bottom
  // row; item 20, rows of 19, height 200 gives 399 - 200 = 199.
  const float top = float(AIndex) * FItemHeight;
  if (top < FScroll) SetViewportPosition(top);
  else if (top + FItemHeight > FScroll + Height()) SetViewportPosition(top + FItemHeight - Height());
}

int TListBox::ItemIndexAt(float X, float Y) const {
  if (X < 0 || X >= Width() || Y < 0 || Y >= Height()) return -1;
  // The offset is added before dividing, so Y 50 at offset 30 with rows of 19 gives floor(80 / 19)
  // = row 4.
  const int row = int(std::floor((Y + FScroll) / FItemHeight));
  return row < Count() ? row : -1;
}

void TListBox::UpdateScrollBar() {
  const bool needed = ContentHeight() > Height();
  FScrollBar->SetBounds(Width() - kScrollBarWidth, 0, kScrollBarWidth, Height());
  FScrollBar->SetMin(0);
  FScrollBar->SetMax(ContentHeight());
  FScrollBar->SetViewportSize(Height());
  FScrollBar->SetSmallChange(FItemHeight);
  FScrollBar->SetVisible(needed);
  // Re-applies the clamp after the content or height changed, e.g. pulling the offset back to 0
  // when the list shrinks below the view.
  SetViewportPosition(FScroll);
}

void TListBox::Resize() {
  TStyledControl::Resize();
  UpdateScrollBar();
}

void TListBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TStyledControl::KeyDown(Key, KeyChar, Shift);
  if (Count() == 0) return;
  int to = FItemIndex;
  // With nothing selected (-1), Up, Down and Page Up all select row 0, and Page Down selects row
  // RowsInView, limited to the last row.
  switch (Key) {
    case vk::Up: to = std::max(FItemIndex - 1, 0); break;
    case vk::Down: to = std::min(FItemIndex + 1, Count() - 1); break;
    case vk::Home: to = 0; break;
    case vk::End: to = Count() - 1; break;
    case vk::Prior: to = std::max(FItemIndex - RowsInView(), 0); break;
    case vk::Next: to = std::min(std::max(FItemIndex, 0) + RowsInView(), Count() - 1); break;
    default: return;
  }
  Key = 0;
  SetItemIndex(to);
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  const int row = ItemIndexAt(X, Y);
  if (row < 0) return;
  SetItemIndex(row);
  if (OnItemClick) OnItemClick(this, ListItems(row));
}

void TListBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TStyledControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || WheelDelta == 0) return;
  // A WheelDelta of 120 scrolls 3 rows; with rows of 19, one notch forward lowers the offset by 57
  // pixels, toward the top.
  SetViewportPosition(FScroll - float(WheelDelta) / 120 * kWheelRows * FItemHeight);
  Handled = true;
}

void TListBox::Paint() {
  TCanvas& c = *Canvas();
  QPainter* p = StylePainter(*this);
  QStyleOptionFrame frame;
  if (p) {
    InitStyleOption(frame, *this, LocalRect());
    frame.lineWidth = 1;
    frame.frameShape = QFrame::StyledPanel;
    frame.state |= QStyle::State_Sunken;
    p->fillRect(frame.rect, frame.palette.base());
  }
  const float right = Width() - (FScrollBar->Visible() ? kScrollBarWidth : 0);
  // Only the rows in view.
  FFirstPainted = std::min(int(FScroll / FItemHeight), Count());
  // With offset 30, height 200 and rows of 19, rows 1 to 13 (exclusive) are painted, both limited
  // to Count; row 1 starts 11 pixels above the top and is clipped.
  FLastPainted = std::min(int(std::ceil((FScroll + Height()) / FItemHeight)), Count());
  {
    TCanvasStateGuard guard(c);
    c.IntersectClipRect(TRectF(0, 0, right, Height()));
    for (int i = FFirstPainted; i < FLastPainted; ++i) {
      TListBoxItem& item = *FItems[size_t(i)];
      const float top = float(i) * FItemHeight - FScroll;
      const TRectF row(1, top, right - 1, top + FItemHeight);
      const bool selected = i == FItemIndex;
      if (selected && p) {
        QStyleOptionViewItem o;
        InitStyleOption(o, *this, row);
        o.state |= QStyle::State_Selected;
        o.showDecorationSelected = true;
        AppStyle().drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p);
      }
      // HasOwnFont is tested first because calling Font on an item would create an own font for
      // it.
      c.SetFont(item.HasOwnFont() ? item.Font() : FFont);
      c.SetFill(TBrush(TBrushKind::Solid, selected ? FromQColor(frame.palette.highlightedText().color())
                                                   : AbsoluteEnabled() ? TAlphaColors::Black : 0xFF8C8C8C));
      c.FillText(TRectF(row.Left + 3, row.Top, row.Right - 2, row.Bottom), item.Text(), false, AbsoluteOpacity(),
                 {}, TTextAlign::Leading, TTextAlign::Center, TTextTrimming::Character);
    }
  }
  // The frame is drawn after the rows so it lies over their edges; without a style painter neither
  // background nor frame is drawn, only the texts.
  if (p) AppStyle().drawPrimitive(QStyle::PE_Frame, &frame, p);
}

}  // namespace fmx
