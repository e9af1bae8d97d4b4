#pragma once
// TTabControl and TTabItem: a row of tabs along the top (painted through QStyle) and below it
// the content of the active tab. A tab item's children go into its content, which shows only
// while the item is the active one; an invisible item has no tab. A press on a tab makes it
// active; OnChange follows every change of the active tab.
#include <vector>

#include "platform/fmx/StdCtrls.h"

namespace fmx {

class TTabControl;

class TTabItem : public TTextControl {
  QUV_CLASS(TTabItem, TTextControl)
 public:
  explicit TTabItem(rtl::TComponent* AOwner);
  TTabControl* TabControl() const;
  bool IsSelected() const;
  // The part that holds the item's children.
  TControl* Content() const { return FContent; }
  void SetVisible(bool AValue) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 protected:
  void DoAddObject(TFmxObject* AObject) override;
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void TextChanged() override;
  void Paint() override;

 private:
  TControl* FContent;
};

class TTabControl : public TStyledControl {
  QUV_CLASS(TTabControl, TStyledControl)
 public:
  explicit TTabControl(rtl::TComponent* AOwner);
  int TabCount() const { return int(Items().size()); }
  TTabItem* Tabs(int AIndex) const;
  // -1 when none is active.
  int TabIndex() const;
  void SetTabIndex(int AIndex);
  TTabItem* ActiveTab() const { return FActiveTab; }
  void SetActiveTab(TTabItem* AItem);
  float TabHeight() const { return FTabHeight; }
  // A new item with that text, at the end.
  TTabItem* Add(const std::string& AText);
  TNotifyEvent OnChange;

 protected:
  friend class TTabItem;
  std::vector<TTabItem*> Items() const;
  void Paint() override;
  void Resize() override;
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void DoRemoveObject(TFmxObject* AObject) override;
  // Lays the tabs out along the top and the contents below them.
  void ArrangeTabs();

 private:
  TTabItem* FActiveTab = nullptr;
  float FTabHeight = 24;
};

}  // namespace fmx
