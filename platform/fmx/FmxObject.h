#pragma once
// TFmxObject: a component that sits in a tree of children (z-order: the last child is on top).
// Parent and owner are separate: the owner frees what it owns; a parent frees its children
// when it goes, and a child freed on its own leaves its parent. StyleName names an object
// inside a style tree.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Component.h"

namespace fmx {

class IScene;
class ISelectedValue;
class ITextValue;

class TFmxObject : public rtl::TComponent {
  QUV_CLASS(TFmxObject, rtl::TComponent)
 public:
  explicit TFmxObject(rtl::TComponent* AOwner);
  ~TFmxObject() override;

  TFmxObject* Parent() const { return FParent; }
  // Moves the object under AParent (at the top), or out of any tree with nullptr.
  void SetParent(TFmxObject* AParent);
  int ChildrenCount() const { return int(FChildren.size()); }
  TFmxObject* Children(int AIndex) const;  // EListError on a bad index
  const std::vector<TFmxObject*>& ChildList() const { return FChildren; }
  // These go through DoAddObject, DoInsertObject and DoRemoveObject, which a class may
  // override to place children elsewhere (in a content part of its own, say).
  void AddObject(TFmxObject* AObject) { if (AObject) DoAddObject(AObject); }
  void InsertObject(int AIndex, TFmxObject* AObject) { if (AObject) DoInsertObject(AIndex, AObject); }
  void RemoveObject(TFmxObject* AObject) { if (AObject) DoRemoveObject(AObject); }
  void DeleteChildren();  // frees every child
  // Position among the parent's children; a higher index paints above a lower one.
  int Index() const;
  void SetIndex(int AIndex);
  void BringToFront();
  void SendToBack();

  const std::string& StyleName() const { return FStyleName; }
  void SetStyleName(const std::string& AValue) { FStyleName = AValue; }
  // Whether a form file would write the object (nothing streams forms here; kept as set).
  bool Stored() const { return FStored; }
  void SetStored(bool AValue) { FStored = AValue; }
  const std::string& TagString() const { return FTagString; }
  void SetTagString(const std::string& AValue) { FTagString = AValue; }
  // The first descendant, depth first in child order, whose StyleName matches ignoring ASCII
  // case; nullptr for an empty name or none.
  TFmxObject* FindStyleResource(std::string_view AStyleName) const;

  // Frees the object once the event being handled is over (an object may ask for its own
  // release from its event handler); nothing happens when it was freed before that.
  void Release();

  // The scene (form) that hosts the tree, or nullptr.
  IScene* Scene() const { return FScene; }

  // The editor values this object offers (see EditorValue.h); none by default.
  virtual ITextValue* TextValue() { return nullptr; }
  virtual ISelectedValue* SelectedValue() { return nullptr; }

 protected:
  friend class TControl;  // a control tells its parent when its layout changes
  // The base operations put the object among this object's children (on top, or at AIndex;
  // a present child only moves) and take it out again; overrides call them to keep that.
  virtual void DoAddObject(TFmxObject* AObject) { DoInsertObject(ChildrenCount(), AObject); }
  virtual void DoInsertObject(int AIndex, TFmxObject* AObject);
  virtual void DoRemoveObject(TFmxObject* AObject);
  virtual void ChildOrderChanged() {}
  // A child's alignment, margins, visibility or size changed: the layout is due again.
  virtual void ChildLayoutChanged() {}
  virtual void ParentChanged() {}
  // The object joins or leaves a scene; passes the scene on to the children.
  virtual void SetNewScene(IScene* AScene);
  bool IsDestroying() const { return ComponentState().Contains(rtl::csDestroying); }

 private:
  void Detach(TFmxObject* AObject);
  TFmxObject* FParent = nullptr;
  std::vector<TFmxObject*> FChildren;
  std::string FStyleName;
  std::string FTagString;
  IScene* FScene = nullptr;
  bool FStored = true;
};

}  // namespace fmx
