/*
 * Tab items are text controls whose children are routed into a hidden content control. The tab
 * control collects its TTabItem children in child order and tracks the active one. ArrangeTabs
 * sizes each tab by its text width and shows only the active item's content below the tab row.
 * Inserting or removing items, resizing, hiding an item and changing its text each rerun
 * ArrangeTabs. Tabs and frame are painted through the application's QStyle.
 */
#include "platform/fmx/TabControl.h"

#include <QFontMetricsF>
#include <QTabBar>
#include <algorithm>

#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtStyle.h"

namespace fmx {

// ---- TTabItem

TTabItem::TTabItem(rtl::TComponent* AOwner) : TTextControl(AOwner), FContent(new TControl(this)) {
  SetCanFocus(false);
  TextSettings().SetHorzAlign(TTextAlign::Center);
  FContent->SetHitTest(false);
  FContent->SetVisible(false);
  // The content becomes the item's own first child; DoInsertObject routes every later child into
  // it.
  TTextControl::DoInsertObject(0, FContent);
}

TTabControl* TTabItem::TabControl() const {
  return Parent() && Parent()->Is<TTabControl>() ? static_cast<TTabControl*>(Parent()) : nullptr;
}

bool TTabItem::IsSelected() const { return TabControl() && TabControl()->ActiveTab() == this; }

void TTabItem::DoAddObject(TFmxObject* AObject) { DoInsertObject(ChildrenCount(), AObject); }

void TTabItem::DoInsertObject(int AIndex, TFmxObject* AObject) {
  if (AObject == FContent) {
    TTextControl::DoInsertObject(AIndex, AObject);
    return;
  }
  // The index was meant for the item's own list, so it is clamped to the content's child count.
  FContent->InsertObject(std::min(AIndex, FContent->ChildrenCount()), AObject);
}

void TTabItem::SetVisible(bool AValue) {
  TTextControl::SetVisible(AValue);
  // A hidden item's tab width becomes zero, so the row is laid out again.
  if (TTabControl* tc = TabControl()) tc->ArrangeTabs();
}

void TTabItem::TextChanged() {
  if (TTabControl* tc = TabControl()) tc->ArrangeTabs();
}

void TTabItem::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TTextControl::MouseDown(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft)
    if (TTabControl* tc = TabControl()) tc->SetActiveTab(this);
}

void TTabItem::Paint() {
  if (QPainter* p = StylePainter(*this)) {
    QStyleOptionTab o;
    InitStyleOption(o, *this, LocalRect());
    // Each tab is drawn as a middle tab of a top tab bar, whatever its place in the row.
    o.shape = QTabBar::RoundedNorth;
    o.position = QStyleOptionTab::Middle;
    if (IsSelected()) o.state |= QStyle::State_Selected;
    AppStyle().drawControl(QStyle::CE_TabBarTabShape, &o, p);
  }
  PaintText(LocalRect(), TTextAlign::Center);
}

// ---- TTabControl

TTabControl::TTabControl(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  TSizeF s = DefaultControlSize(TComponentKind::TabControl);
  SetSize(s.Width, s.Height);
}

std::vector<TTabItem*> TTabControl::Items() const {
  std::vector<TTabItem*> items;
  for (TFmxObject* child : ChildList())
    if (child->Is<TTabItem>()) items.push_back(static_cast<TTabItem*>(child));
  return items;
}

TTabItem* TTabControl::Tabs(int AIndex) const {
  std::vector<TTabItem*> items = Items();
  return AIndex >= 0 && AIndex < int(items.size()) ? items[size_t(AIndex)] : nullptr;
}

int TTabControl::TabIndex() const {
  std::vector<TTabItem*> items = Items();
  auto it = std::find(items.begin(), items.end(), FActiveTab);
  return it == items.end() ? -1 : int(it - items.begin());
}

void TTabControl::SetTabIndex(int AIndex) { SetActiveTab(Tabs(AIndex)); }

void TTabControl::SetActiveTab(TTabItem* AItem) {
  // Only a direct child can become active. Passing nullptr clears the active tab and still fires
  // OnChange if one was active.
  if (AItem && AItem->Parent() != this) return;
  if (FActiveTab == AItem) return;
  FActiveTab = AItem;
  ArrangeTabs();
  Repaint();
  if (OnChange) OnChange(this);
}

TTabItem* TTabControl::Add(const std::string& AText) {
  // The item's owner is the control's owner when there is one, else the control itself.
  auto* item = new TTabItem(Owner() ? Owner() : this);
  item->SetText(AText);
  AddObject(item);
  return item;
}

void TTabControl::DoInsertObject(int AIndex, TFmxObject* AObject) {
  TStyledControl::DoInsertObject(AIndex, AObject);
  // A child that is not a tab item, or that the base insert did not parent here, changes nothing
  // more.
  if (!AObject->Is<TTabItem>() || AObject->Parent() != this) return;
  // The first tab inserted becomes active without firing OnChange.
  if (!FActiveTab) FActiveTab = static_cast<TTabItem*>(AObject);
  ArrangeTabs();
}

void TTabControl::DoRemoveObject(TFmxObject* AObject) {
  TStyledControl::DoRemoveObject(AObject);
  if (AObject != FActiveTab) {
    ArrangeTabs();
    return;
  }
  // The removed item hides its content itself, since ArrangeTabs no longer reaches it.
  static_cast<TTabItem*>(AObject)->Content()->SetVisible(false);
  std::vector<TTabItem*> items = Items();
  // The first remaining tab becomes active, or none when the last one is gone.
  FActiveTab = items.empty() ? nullptr : items.front();
  ArrangeTabs();
  // OnChange is not fired while the control is being destroyed.
  if (OnChange && !IsDestroying()) OnChange(this);
}

void TTabControl::Resize() {
  TStyledControl::Resize();
  ArrangeTabs();
}

void TTabControl::ArrangeTabs() {
  if (IsDestroying()) return;
  // Tabs start 2 units from the left edge and follow one another without gaps.
  float x = 2;
  for (TTabItem* item : Items()) {
    // A tab is its text advance plus 20 wide, so text 40 units wide gives a 60-unit tab. Invisible
    // items get width 0.
    const float w = item->Visible()
        ? float(QFontMetricsF(ToQFont(item->Font()), MeasureDevice()).horizontalAdvance(ToQString(item->Text()))) + 20
        : 0;
    item->SetBounds(x, 0, w, FTabHeight);
    x += w;
    TControl* content = item->Content();
    // Content is a child of the item, so its X is offset by the item's X to line up with the
    // control's left edge. Its height is clamped at 0, so a 20-high control with 24-high tabs
    // gives 0.
    content->SetBounds(-item->Position().X, FTabHeight, Width(), std::max(Height() - FTabHeight, 0.0f));
    content->SetVisible(item == FActiveTab);
  }
}

void TTabControl::Paint() {
  QPainter* p = StylePainter(*this);
  if (!p) return;
  QStyleOptionTabWidgetFrame o;
  // The frame starts one unit above the bottom of the tab row, so the tabs overlap its top line.
  InitStyleOption(o, *this, TRectF(0, FTabHeight - 1, Width(), Height()));
  o.shape = QTabBar::RoundedNorth;
  o.lineWidth = 1;
  AppStyle().drawPrimitive(QStyle::PE_FrameTabWidget, &o, p);
}

}  // namespace fmx
