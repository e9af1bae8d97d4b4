/*
 * Shows popup menus of items. A styled item holds FLook, a copy of its style object made by
 * CopyStyleElement, and keeps that copy's "text" and "bitmap" showing the item's own; an unstyled
 * item paints its own image and text. On its first Popup, TPopupMenu creates a popup window with a
 * TMenuView inside. The view stacks the visible items as rows, keeps the highlighted row in the
 * menu's FHighlighted and paints each item into its row.
 */
#include "platform/fmx/Menus.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/QtStyle.h"

namespace fmx {

namespace {
constexpr float kMenuWidth = 180, kMenuBorder = 2, kTextIndent = 24;

// A copy of a style element and its descendants: layouts, texts, images and rectangles with
// their place and look; any other control becomes a layout of its place, other objects are left out.
TControl* CopyStyleElement(TFmxObject& AElement) {
  // Non-controls return nullptr, so the caller's loop leaves them out.
  if (!AElement.Is<TControl>()) return nullptr;
  auto& source = static_cast<TControl&>(AElement);
  TControl* copy;
  if (source.Is<TText>()) {
    auto* text = new TText(nullptr);
    text->TextSettings() = static_cast<TText&>(source).TextSettings();
    text->SetText(static_cast<TText&>(source).Text());
    copy = text;
  } else if (source.Is<TImage>()) {
    auto* image = new TImage(nullptr);
    image->SetBitmap(static_cast<TImage&>(source).Bitmap());
    image->SetWrapMode(static_cast<TImage&>(source).WrapMode());
    copy = image;
  } else if (source.Is<TRectangle>()) {
    auto* rect = new TRectangle(nullptr);
    rect->SetFill(static_cast<TRectangle&>(source).Fill());
    rect->SetStroke(static_cast<TRectangle&>(source).Stroke());
    copy = rect;
  } else {
    // Any other control keeps only its place and layout settings, copied below, and still takes
    // its children.
    copy = new TLayout(nullptr);
  }
  copy->SetStyleName(source.StyleName());
  copy->SetBounds(source.Position().X, source.Position().Y, source.Width(), source.Height());
  copy->SetAlign(source.Align());
  copy->Margins().SetRect(source.Margins().Rect());
  copy->Padding().SetRect(source.Padding().Rect());
  copy->SetVisible(source.Visible());
  copy->SetOpacity(source.Opacity());
  copy->SetHitTest(source.HitTest());
  for (TFmxObject* child : source.ChildList())
    if (TControl* c = CopyStyleElement(*child)) copy->AddObject(c);
  return copy;
}
}  // namespace

// ---- TMenuItem

TMenuItem::TMenuItem(rtl::TComponent* AOwner) : TTextControl(AOwner) {
  FBitmap.OnChange = [this] {
    UpdateLook();
    Repaint();
  };
}

TFmxObject* TMenuItem::FindStyleResource(std::string_view AStyleName) const {
  return FLook ? FLook->FindStyleResource(AStyleName) : nullptr;
}

void TMenuItem::ApplyStyle() {
  TTextControl::ApplyStyle();
  if (!ResourceLink()) return;
  FLook = CopyStyleElement(*ResourceLink());
  if (!FLook) return;
  // Aligned to Contents, the copy fills the item, and without hit testing the mouse still reaches
  // the item itself.
  FLook->SetAlign(TAlignLayout::Contents);
  FLook->SetHitTest(false);
  AddObject(FLook);
  UpdateLook();
}

void TMenuItem::FreeStyle() {
  // The copy is deleted before the base FreeStyle and the pointer cleared, so FindStyleResource
  // finds nothing until the next ApplyStyle.
  delete FLook;
  FLook = nullptr;
  TTextControl::FreeStyle();
}

void TMenuItem::TextChanged() {
  TTextControl::TextChanged();
  UpdateLook();
}

void TMenuItem::UpdateLook() {
  if (auto* text = dynamic_cast<TText*>(FindStyleResource("text"))) text->SetText(IsSeparator() ? "" : Text());
  if (auto* image = dynamic_cast<TImage*>(FindStyleResource("bitmap"))) image->SetBitmap(FBitmap);
}

void TMenuItem::SetIsChecked(bool AValue) {
  if (FIsChecked == AValue) return;
  FIsChecked = AValue;
  Repaint();
}

void TMenuItem::Paint() {
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionMenuItem o;
    InitStyleOption(o, *this, LocalRect());
    o.menuItemType = IsSeparator() ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
    o.checkType = FIsChecked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    o.checked = FIsChecked;
    o.maxIconWidth = int(kTextIndent);
    if (FHighlighted && Enabled()) o.state |= QStyle::State_Selected;
    // With a copy of the style, Qt draws only the row's background, highlight and check, and the
    // check column takes the width of the copy's "checkmark" element when it has one.
    if (FLook) {
      // The copy of the style shows the text and the image.
      o.text.clear();
      if (auto* checkmark = dynamic_cast<TControl*>(FindStyleResource("checkmark")))
        o.maxIconWidth = int(checkmark->Width());
    }
    AppStyle().drawControl(QStyle::CE_MenuItem, &o, p);
  }
  // With a copy or for a separator, painting only sets the copy's text colour to the font colour
  // or grey, and does so only when it differs.
  if (IsSeparator() || FLook) {
    if (auto* text = dynamic_cast<TText*>(FindStyleResource("text")))
      if (text->Color() != (AbsoluteEnabled() ? FontColor() : TAlphaColors::Gray))
        text->SetColor(AbsoluteEnabled() ? FontColor() : TAlphaColors::Gray);
    return;
  }
  // Without a copy, the bitmap goes into a 16 pixel square at x 4 to 20, centred: a row 22 high
  // gives y 3 to 19, and the text starts right of the indent.
  if (!FBitmap.IsEmpty())
    Canvas()->DrawBitmap(FBitmap, FBitmap.BoundsF(), TRectF(4, (Height() - 16) / 2, 20, (Height() + 16) / 2),
                         AbsoluteOpacity(), false);
  PaintText(TRectF(kTextIndent + 4, 0, Width() - 4, Height()), TTextAlign::Leading);
}

// ---- The menu's rows in its popup

class TPopupMenu::TMenuView : public TControl {
 public:
  TMenuView(TPopupMenu& AMenu) : TControl(&AMenu), FMenu(AMenu) {
    SetCanFocus(true);
    SetAlign(TAlignLayout::Client);
  }
  // The visible items with their rows (local).
  std::vector<std::pair<TMenuItem*, TRectF>> Rows() const {
    // Rows start below the top border and each takes its item's RowHeight; hidden items get no
    // row, so row numbers count visible items only and can differ from Items indices.
    std::vector<std::pair<TMenuItem*, TRectF>> rows;
    float y = kMenuBorder;
    for (int i = 0; i < FMenu.ItemsCount(); ++i) {
      TMenuItem* item = FMenu.Items(i);
      if (!item->Visible()) continue;
      rows.push_back({item, TRectF(kMenuBorder, y, Width() - kMenuBorder, y + item->RowHeight())});
      y += item->RowHeight();
    }
    return rows;
  }
  int RowAt(float X, float Y) const {
    auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].second.Contains({X, Y})) return int(i);
    return -1;
  }
  void Highlight(int ARow) {
    FMenu.FHighlighted = ARow;
    Repaint();
  }
  // The next row from ARow in ADirection that can be chosen.
  int NextChoosable(int ARow, int ADirection) const {
    auto rows = Rows();
    for (size_t n = 0; n < rows.size(); ++n) {
      // Steps with wrap-around: with 4 rows, row 0 and direction -1 give (0 - 1 + 4) % 4 = 3;
      // after a full round with no enabled non-separator it returns -1.
      ARow = (ARow + ADirection + int(rows.size())) % int(rows.size());
      if (!rows[size_t(ARow)].first->IsSeparator() && rows[size_t(ARow)].first->Enabled()) return ARow;
    }
    return -1;
  }
  void Choose(int ARow) {
    auto rows = Rows();
    if (ARow < 0 || ARow >= int(rows.size())) return;
    TMenuItem* item = rows[size_t(ARow)].first;
    if (item->IsSeparator() || !item->Enabled()) return;
    FMenu.Run(item);
  }

  void MouseMove(TShiftState Shift, float X, float Y) override {
    TControl::MouseMove(Shift, X, Y);
    int row = RowAt(X, Y);
    // Repaints only when the row under the mouse changes; outside every row the highlight becomes
    // -1.
    if (row != FMenu.FHighlighted) Highlight(row);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override {
    TControl::MouseUp(Button, Shift, X, Y);
    Choose(RowAt(X, Y));  // the menu may be gone after this
  }
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override {
    TControl::KeyDown(Key, KeyChar, Shift);
    switch (Key) {
      // From no highlight (-1), Up starts at 0 and wraps to the last choosable row, while Down
      // starts at -1 and lands on the first.
      case vk::Up: Key = 0; Highlight(NextChoosable(std::max(FMenu.FHighlighted, 0), -1)); break;
      case vk::Down: Key = 0; Highlight(NextChoosable(FMenu.FHighlighted, 1)); break;
      case vk::Return: Key = 0; Choose(FMenu.FHighlighted); break;
      default: break;
    }
  }

 protected:
  void Paint() override {
    if (QPainter* p = StylePainter(*this)) {
      QStyleOptionMenuItem o;
      InitStyleOption(o, *this, LocalRect());
      p->fillRect(o.rect, o.palette.window());
      QStyleOptionFrame f;
      InitStyleOption(f, *this, LocalRect());
      f.lineWidth = 1;
      AppStyle().drawPrimitive(QStyle::PE_FrameMenu, &f, p);
    }
    auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      TMenuItem* item = rows[i].first;
      // Each item is told whether it is highlighted and sized to its row at origin 0,0 before it
      // paints into the row's rect, so its own Paint works in its row's local coordinates.
      item->FHighlighted = int(i) == FMenu.FHighlighted;
      item->SetBounds(0, 0, rows[i].second.Width(), rows[i].second.Height());
      item->PaintTo(*Canvas(), rows[i].second);
    }
  }

 private:
  TPopupMenu& FMenu;
};

// ---- TPopupMenu

TPopupMenu::TPopupMenu(rtl::TComponent* AOwner) : TFmxObject(AOwner) {}

TPopupMenu::~TPopupMenu() {
  Destroying();
  // The popup goes first (closing its window, calling nobody), then the items.
  delete FPopup;
  FPopup = nullptr;
  FView = nullptr;
}

int TPopupMenu::ItemsCount() const {
  // Only TMenuItem children count; Items walks the same children in order, so index i is the i-th
  // menu item among them.
  return int(std::count_if(ChildList().begin(), ChildList().end(), [](TFmxObject* C) { return C->Is<TMenuItem>(); }));
}

TMenuItem* TPopupMenu::Items(int AIndex) const {
  for (TFmxObject* c : ChildList())
    if (c->Is<TMenuItem>() && AIndex-- == 0) return static_cast<TMenuItem*>(c);
  return nullptr;
}

bool TPopupMenu::IsOpen() const { return FPopup && FPopup->IsOpen(); }

void TPopupMenu::Popup(float X, float Y) {
  if (!FPopup) {
    FPopup = new TPopup(nullptr);
    FView = new TMenuView(*this);
    FPopup->AddObject(FView);
  }
  // An open menu is closed first so it reopens at the new point with no highlight.
  if (FPopup->IsOpen()) FPopup->ClosePopup();
  FHighlighted = -1;
  // Height is both borders plus each visible row: 3 items and 1 separator give 4 + 66 + 8 = 78.
  float height = 2 * kMenuBorder;
  for (int i = 0; i < ItemsCount(); ++i)
    if (Items(i)->Visible()) height += Items(i)->RowHeight();
  FPopup->SetPlacement(TPlacement::Absolute);
  FPopup->SetPlacementPoint({X, Y});
  FPopup->SetSize(kMenuWidth, height);
  if (OnPopup) OnPopup(this);
  FPopup->Popup();
  // Focus goes to the view so Up, Down and Return reach its KeyDown.
  FView->SetFocus();
}

void TPopupMenu::CloseMenu() {
  if (FPopup) FPopup->ClosePopup();
}

void TPopupMenu::Run(TMenuItem* AItem) {
  CloseMenu();
  AItem->Click();
}

void ShowPopupMenu(TPopupMenu& AMenu, TPointF AScreenPoint) { AMenu.Popup(AScreenPoint.X, AScreenPoint.Y); }

}  // namespace fmx
