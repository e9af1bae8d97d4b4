/*
 * Implements the data items of a tree view: per-column node values, nodes with nested child
 * collections, and column and group header items. Each collection's owner is the tree view data
 * object, and every item finds the tree through its collection. A setter stores a new value only
 * when it differs from the old one, then asks the tree to refresh the affected row or rebuild its
 * cache. When the tree's FNodeListBuild flag is set, creating, deleting or reindexing a node
 * inserts or removes its rows one by one; otherwise the whole cache is rebuilt. The tree counters
 * FUpdateCount, FBlockRemoveNode and FBlockUpdateNode are raised around nested work and lowered
 * again afterwards.
 */
#include "treeview/FMX.QUVTreeViewDataItems.h"

#include <algorithm>
#include <utility>

#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/rtl/Strings.h"
#include "treeview/FMX.QUVTreeViewData.h"

namespace {

// An index given from outside grows a node's value list only up to this many values.
constexpr int kMaxValueCount = 4096;

// Every case-insensitive occurrence of ATag becomes a line break, in one pass.
std::string ReplaceBreakTag(const std::string& AText, std::string_view ATag) {
  // Matching is case-insensitive because the search runs in an upper-cased copy. The positions
  // found there are then used to copy from AText, so the kept text keeps its case, and the
  // upper-cased copy must be as long as AText. ATag has to be given in upper case; the callers
  // pass "<BR>" and "<HR>".
  const std::string upper = rtl::UpperCase(AText);
  std::string result;
  size_t pos = 0;
  for (size_t hit; (hit = upper.find(ATag, pos)) != std::string::npos; pos = hit + ATag.size()) {
    result.append(AText, pos, hit - pos);
    result += "\r\n";
  }
  result.append(AText, pos, std::string::npos);
  return result;
}

// Each comparison yields 0 or 1, so 7 gives 1-0=1, -3 gives 0-1=-1 and 0 gives 0. Compare uses
// this so that only the sign of std::string::compare matters and not its size.
int Sign(int AValue) { return (AValue > 0) - (AValue < 0); }

}  // namespace

// Break tags become line breaks before tag removal, so they survive as CRLF while every other span
// from '<' to the next '>' is dropped. Example: "<b>A</b><br>B" becomes "<b>A</b>\r\nB" and then
// "A\r\nB".
std::string HTMLStrip(const std::string& AText) {
  // Only the exact tags match. A form such as "<BR/>" does not contain "<BR>", so it is removed as
  // an ordinary tag and leaves no line break.
  const std::string text = ReplaceBreakTag(ReplaceBreakTag(AText, "<BR>"), "<HR>");
  std::string result;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lt = text.find('<', pos);
    if (lt == std::string::npos) break;
    result.append(text, pos, lt - pos);
    // Text before the '<' has already been appended. If no '>' follows, pos goes back to the '<'
    // itself, so the tail starts there: "a<b" copies "a" and then appends "<b", giving "a<b".
    const size_t gt = text.find('>', lt);
    if (gt == std::string::npos) {
      pos = lt;  // no tag after all: the rest stays, once
      break;
    }
    pos = gt + 1;
  }
  // This covers both ways the loop ends: no further '<', or an unclosed one. When the text ends
  // right after a '>', pos equals the size and nothing is added.
  if (pos < text.size()) result.append(text, pos, std::string::npos);
  return result;
}

// ---- TQUVFMXTreeViewNodeValue

TQUVFMXTreeViewNodeValue::TQUVFMXTreeViewNodeValue(rtl::TCollection* ACollection)
    : rtl::TCollectionItem(ACollection) {
  // Once the base constructor has set the collection, the owning node's row is refreshed. Without
  // a collection, tree or node, UpdateNodeValue does nothing.
  UpdateNodeValue();
}

// The tree and node are read before SetCollection(nullptr). After that call Collection() is null,
// so TreeView() and Node() would return null and the row could not be refreshed to show that the
// value is gone.
TQUVFMXTreeViewNodeValue::~TQUVFMXTreeViewNodeValue() {
  TQUVFMXTreeViewData* tree = TreeView();
  TQUVFMXTreeViewNode* node = Node();
  FExtras.reset();
  SetCollection(nullptr);
  UpdateNodeValue(tree, node);
}

// The collection is taken to be a TQUVFMXTreeViewNodeValues. A value outside any collection has no
// tree, node or bitmap container.
TQUVFMXTreeViewData* TQUVFMXTreeViewNodeValue::TreeView() const {
  auto* values = static_cast<TQUVFMXTreeViewNodeValues*>(Collection());
  return values ? values->TreeView() : nullptr;
}

TQUVFMXTreeViewNode* TQUVFMXTreeViewNodeValue::Node() const {
  auto* values = static_cast<TQUVFMXTreeViewNodeValues*>(Collection());
  return values ? values->Node() : nullptr;
}

TQUVFMXBitmapContainer* TQUVFMXTreeViewNodeValue::BitmapContainer() const {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->BitmapContainer() : nullptr;
}

// The extras are created on the first write, so a value that holds only text and check state
// carries no extra storage. Readers such as IconName and Picture test FExtras instead of calling
// this, so reading never allocates.
TQUVFMXTreeViewNodeValue::TExtras& TQUVFMXTreeViewNodeValue::Extras() {
  if (!FExtras) FExtras = std::make_unique<TExtras>();
  return *FExtras;
}

// The item data is a second on-demand level inside the extras, so allocating extras for icons does
// not also allocate data.
TQUVFMXTreeViewItemData& TQUVFMXTreeViewNodeValue::Data() {
  TExtras& extras = Extras();
  if (!extras.Data) extras.Data = std::make_unique<TQUVFMXTreeViewItemData>();
  return *extras.Data;
}

void TQUVFMXTreeViewNodeValue::UpdateNodeValue() { UpdateNodeValue(TreeView(), Node()); }

// A refresh needs both the tree and the node; the tree is given the node's row, its virtual node.
void TQUVFMXTreeViewNodeValue::UpdateNodeValue(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode) {
  if (ATreeView && ANode) ATreeView->UpdateNode(ANode->VirtualNode());
}

// Setting an equal value returns early, so it causes no refresh. The same pattern holds for
// SetChecked and SetCheckType.
void TQUVFMXTreeViewNodeValue::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  UpdateNodeValue();
}

// The comparison runs before the move, so an equal AValue is left untouched.
void TQUVFMXTreeViewNodeValue::SetText(std::string&& AValue) {
  if (FText == AValue) return;
  FText = std::move(AValue);
  UpdateNodeValue();
}

void TQUVFMXTreeViewNodeValue::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  FChecked = AValue;
  UpdateNodeValue();
}

void TQUVFMXTreeViewNodeValue::SetCheckType(TQUVFMXTreeViewNodeCheckType AValue) {
  if (FCheckType == AValue) return;
  FCheckType = AValue;
  UpdateNodeValue();
}

// AWhich selects one of the four icon-name slots, 0 to 3, mapped by the accessors below. Without
// extras a shared static empty string is returned, so the reference stays valid after the call.
const std::string& TQUVFMXTreeViewNodeValue::IconName(int AWhich) const {
  static const std::string none;
  return FExtras ? FExtras->IconNames[AWhich] : none;
}

// The comparison goes through IconName, so setting an empty name on a value without extras returns
// before Extras() would allocate.
void TQUVFMXTreeViewNodeValue::SetIconName(int AWhich, const std::string& AValue) {
  if (IconName(AWhich) == AValue) return;
  Extras().IconNames[AWhich] = AValue;
  UpdateNodeValue();
}

// Slot mapping: 0 collapsed, 1 collapsed large, 2 expanded, 3 expanded large. Pictures use the
// same indexes.
const std::string& TQUVFMXTreeViewNodeValue::CollapsedIconName() const { return IconName(0); }
void TQUVFMXTreeViewNodeValue::SetCollapsedIconName(const std::string& AValue) { SetIconName(0, AValue); }
const std::string& TQUVFMXTreeViewNodeValue::CollapsedIconLargeName() const { return IconName(1); }
void TQUVFMXTreeViewNodeValue::SetCollapsedIconLargeName(const std::string& AValue) { SetIconName(1, AValue); }
const std::string& TQUVFMXTreeViewNodeValue::ExpandedIconName() const { return IconName(2); }
void TQUVFMXTreeViewNodeValue::SetExpandedIconName(const std::string& AValue) { SetIconName(2, AValue); }
const std::string& TQUVFMXTreeViewNodeValue::ExpandedIconLargeName() const { return IconName(3); }
void TQUVFMXTreeViewNodeValue::SetExpandedIconLargeName(const std::string& AValue) { SetIconName(3, AValue); }

// The bitmap stays owned by the value; the caller gets a non-owning pointer, or null when nothing
// is set.
fmx::TBitmap* TQUVFMXTreeViewNodeValue::Picture(int AWhich) const {
  return FExtras ? FExtras->Pictures[AWhich].get() : nullptr;
}

// The value keeps its own bitmap and copies AValue's content into it, so the caller keeps
// ownership of AValue. Passing null frees the copy, and passing the value's own bitmap returns
// early.
void TQUVFMXTreeViewNodeValue::SetPicture(int AWhich, const fmx::TBitmap* AValue) {
  std::unique_ptr<fmx::TBitmap>& picture = Extras().Pictures[AWhich];
  if (AValue == picture.get()) return;
  if (!AValue) {
    picture.reset();
  } else {
    if (!picture) {
      picture = std::make_unique<fmx::TBitmap>();
      // The owned bitmap refreshes the row when it changes, so editing the bitmap returned by
      // Picture() in place also reaches the tree. The lambda captures this, and the bitmap lives
      // no longer than the value that owns it.
      picture->OnChange = [this] { UpdateNodeValue(); };
    }
    picture->Assign(*AValue);
  }
  UpdateNodeValue();
}

// The tag, pictures and icon names are copied only when the source has them or this value already
// has extras or a picture. Copying a plain value therefore leaves a plain value, with no extras
// allocated for icon names.
void TQUVFMXTreeViewNodeValue::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXTreeViewNodeValue*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  if (source->Tag() != 0 || FExtras) SetTag(source->Tag());
  // Text, check type and check state are written to the fields directly, bypassing the setters, so
  // they cause no refresh here. Only SetPicture refreshes the row during an Assign.
  FText = source->FText;
  FCheckType = source->FCheckType;
  FChecked = source->FChecked;
  // The four slots match the IconName and Picture indexes.
  for (int i = 0; i < 4; ++i) {
    if (source->Picture(i) || Picture(i)) SetPicture(i, source->Picture(i));
    if (!source->IconName(i).empty() || FExtras) Extras().IconNames[i] = source->IconName(i);
  }
}

// ---- TQUVFMXTreeViewNodeValues

TQUVFMXTreeViewNodeValues::TQUVFMXTreeViewNodeValues(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode)
    : rtl::TOwnedCollection(ATreeView, ItemClass<TQUVFMXTreeViewNodeValue>()), FNode(ANode) {}

// Clearing while the collection is still whole lets each value's destructor find the tree and node
// before the value leaves the collection.
TQUVFMXTreeViewNodeValues::~TQUVFMXTreeViewNodeValues() { Clear(); }

TQUVFMXTreeViewNodeValue* TQUVFMXTreeViewNodeValues::Add() {
  return static_cast<TQUVFMXTreeViewNodeValue*>(rtl::TCollection::Add());
}
TQUVFMXTreeViewNodeValue* TQUVFMXTreeViewNodeValues::Insert(int AIndex) {
  return static_cast<TQUVFMXTreeViewNodeValue*>(rtl::TCollection::Insert(AIndex));
}
TQUVFMXTreeViewNodeValue* TQUVFMXTreeViewNodeValues::GetItem(int AIndex) const {
  return static_cast<TQUVFMXTreeViewNodeValue*>(Items(AIndex));
}
// The existing item receives a copy of AValue's content; the pointer in the collection is not
// replaced.
void TQUVFMXTreeViewNodeValues::SetItem(int AIndex, TQUVFMXTreeViewNodeValue* AValue) { GetItem(AIndex)->Assign(AValue); }
TQUVFMXTreeViewData* TQUVFMXTreeViewNodeValues::TreeView() const {
  // The owner is whatever was passed at construction; a node built without a tree passes null here
  // through CreateNodeValues.
  return static_cast<TQUVFMXTreeViewData*>(GetOwner());
}
rtl::TCollection::TItemFactory TQUVFMXTreeViewNodeValues::GetItemClass() {
  return ItemClass<TQUVFMXTreeViewNodeValue>();
}

// FUpdateCount is raised around the check change and lowered again on both the normal and the
// exception path, so the count stays balanced. Without a tree the value is simply set.
void TQUVFMXTreeViewNodeValues::UpdateChecked(int AIndex, bool AValue) {
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) {
    GetItem(AIndex)->SetChecked(AValue);
    return;
  }
  ++tree->FUpdateCount;
  try {
    GetItem(AIndex)->SetChecked(AValue);
  } catch (...) {
    --tree->FUpdateCount;
    throw;
  }
  --tree->FUpdateCount;
}

// ---- TQUVFMXTreeViewNode

TQUVFMXTreeViewNode::TQUVFMXTreeViewNode(rtl::TCollection* ACollection) : rtl::TCollectionItem(ACollection) {
  // The values exist before the tree is told about the node. With a built node list the node is
  // inserted incrementally; otherwise the whole cache is rebuilt. A node without a collection has
  // no tree and skips both.
  FValues.reset(CreateNodeValues());
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) return;
  try {
    if (tree->FNodeListBuild)
      tree->InsertItemInternal(this);
    else
      tree->UpdateTreeViewCache();
  } catch (...) {
    // The node leaves its collection with this exception: a row made for it lets go of it,
    // and the next rebuild makes the rows anew.
    if (FVirtualNode && FVirtualNode->FNode == this) FVirtualNode->FNode = nullptr;
    FVirtualNode = nullptr;
    tree->FNodeListBuild = false;
    throw;
  }
}

TQUVFMXTreeViewNode::~TQUVFMXTreeViewNode() {
  TQUVFMXTreeViewData* tree = TreeView();
  TQUVFMXTreeViewNodeRemoveInfo info;
  // Only the top node of a deleted subtree updates the tree. Descendants are deleted below while
  // FBlockRemoveNode is raised, so for them this flag is false, and it is also false while the
  // tree itself is being destroyed.
  const bool unlinks = tree && !tree->IsDestroying() && tree->FBlockRemoveNode < 1;
  if (unlinks && tree->FNodeListBuild) tree->RemoveItemInternal(this, false, info);
  // The row's back pointer is cleared only while it still points at this node, so a row already
  // given to another node is left alone.
  if (FVirtualNode && FVirtualNode->FNode == this) FVirtualNode->FNode = nullptr;
  FVirtualNode = nullptr;
  // The counter is raised before the children go, so each child's destructor sees it as 1 or more
  // and leaves the tree alone.
  if (tree) ++tree->FBlockRemoveNode;
  // The subtree goes leaf by leaf, the last first, without recursion as deep as the tree.
  if (FNodes) {
    // path runs from a direct child down to the node being examined. The loop descends through
    // last children until it reaches a leaf and deletes it; that leaf's destructor takes it out of
    // its parent's collection, so the counts shrink. Example: children A (with A1, A2) and B. B is
    // deleted first, then A2, then A1, and finally A.
    std::vector<TQUVFMXTreeViewNode*> path;
    while (FNodes->Count() > 0 || !path.empty()) {
      if (path.empty()) path.push_back(FNodes->GetItem(FNodes->Count() - 1));
      TQUVFMXTreeViewNode* n = path.back();
      if (n->NodeCount() > 0) {
        path.push_back(n->ChildNode(n->NodeCount() - 1));
        continue;
      }
      path.pop_back();
      delete n;
    }
    // The collection is empty by now; resetting it frees the collection object.
    FNodes.reset();
  }
  if (tree) --tree->FBlockRemoveNode;
  FValues.reset();
  SetCollection(nullptr);
  // When the tree was not unlinked, nothing has changed that the tree needs to hear about.
  if (!unlinks) return;
  // A destructor cannot pass an exception on; a failing layout pass is given up, the
  // structure itself is complete.
  try {
    // info is filled only by the RemoveItemInternal call above. A Row of -1 skips the incremental
    // pass, and the cache is rebuilt in either case.
    if (info.Row != -1) tree->UpdateNodesInternal(info);
    tree->UpdateTreeViewCache();
  } catch (...) {
  }
}

TQUVFMXTreeViewData* TQUVFMXTreeViewNode::TreeView() const {
  auto* nodes = static_cast<TQUVFMXTreeViewNodes*>(Collection());
  return nodes ? nodes->TreeView() : nullptr;
}

TQUVFMXTreeViewNode::TExtras& TQUVFMXTreeViewNode::Extras() {
  if (!FExtras) FExtras = std::make_unique<TExtras>();
  return *FExtras;
}

// The child collection is created on demand, so a leaf holds none. NodeCount and RemoveChildren
// test FNodes and never allocate. ChildNode needs NodeCount() > 0.
TQUVFMXTreeViewNodes* TQUVFMXTreeViewNode::Nodes() {
  if (!FNodes) FNodes.reset(CreateNodes());
  return FNodes.get();
}

int TQUVFMXTreeViewNode::NodeCount() const { return FNodes ? FNodes->Count() : 0; }

TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::ChildNode(int AIndex) const { return FNodes->GetItem(AIndex); }

// The tree is read at creation time, so the children belong to the same tree as this node, with
// this node as their parent.
TQUVFMXTreeViewNodes* TQUVFMXTreeViewNode::CreateNodes() { return new TQUVFMXTreeViewNodes(TreeView(), this); }

TQUVFMXTreeViewNodeValues* TQUVFMXTreeViewNode::CreateNodeValues() {
  return new TQUVFMXTreeViewNodeValues(TreeView(), this);
}

// With a built list only this node's row is refreshed; otherwise the whole cache is rebuilt.
void TQUVFMXTreeViewNode::UpdateNode() {
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) return;
  if (tree->FNodeListBuild)
    tree->UpdateNode(FVirtualNode);
  else
    tree->UpdateTreeViewCache();
}

// The collection moves the node first. With a built list, the node's rows are then taken out and
// its subtree is reinserted at the new position. info is filled but not used here.
void TQUVFMXTreeViewNode::SetIndex(int AValue) {
  rtl::TCollectionItem::SetIndex(AValue);
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) return;
  if (tree->FNodeListBuild) {
    TQUVFMXTreeViewNodeRemoveInfo info;
    tree->RemoveItemInternal(this, true, info);
    tree->ReinsertSubtree(this);
  } else {
    tree->UpdateTreeViewCache();
  }
}

// The children are copied only when either side has some, so assigning one leaf to another creates
// no child collection. The flags are written directly. The tree's expand or collapse, which is not
// recursive, then brings the rows in line with the copied FExpanded.
void TQUVFMXTreeViewNode::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXTreeViewNode*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  if (source->Tag() != 0 || FExtras) SetTag(source->Tag());
  FValues->Assign(source->FValues.get());
  FExpanded = source->FExpanded;
  FExtended = source->FExtended;
  FEnabled = source->FEnabled;
  if (source->NodeCount() > 0 || NodeCount() > 0) Nodes()->Assign(source->Nodes());
  if (TQUVFMXTreeViewData* tree = TreeView()) {
    if (FExpanded)
      tree->ExpandNode(this, false);
    else
      tree->CollapseNode(this, false);
  }
}

// The values are copied into this node's own collection; assigning that same collection returns
// early.
void TQUVFMXTreeViewNode::SetValues(TQUVFMXTreeViewNodeValues* AValue) {
  if (AValue == FValues.get()) return;
  FValues->Assign(AValue);
  UpdateNode();
}

void TQUVFMXTreeViewNode::SetNodes(TQUVFMXTreeViewNodes* AValue) {
  if (AValue == FNodes.get()) return;
  Nodes()->Assign(AValue);
  UpdateNode();
}

// Enabled and Extended refresh the row, while a change of Expanded goes to the tree's ToggleNode
// after the new flag has been stored.
void TQUVFMXTreeViewNode::SetExpanded(bool AValue) {
  if (FExpanded == AValue) return;
  FExpanded = AValue;
  if (TQUVFMXTreeViewData* tree = TreeView()) tree->ToggleNode(this);
}

void TQUVFMXTreeViewNode::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  UpdateNode();
}

void TQUVFMXTreeViewNode::SetExtended(bool AValue) {
  if (FExtended == AValue) return;
  FExtended = AValue;
  UpdateNode();
}

// A column outside [0, 4096) yields null; every getter below turns that into a default (false,
// empty, tvntNone, null) and every setter ignores it. A column past the current count grows the
// list with empty values up to it and returns the last one. Example: with 2 values, column 4 adds
// values 2, 3 and 4 and returns value 4.
TQUVFMXTreeViewNodeValue* TQUVFMXTreeViewNode::GetValueForColumn(int AColumn) {
  if (AColumn < 0 || AColumn >= kMaxValueCount) return nullptr;
  if (AColumn < FValues->Count()) return FValues->GetItem(AColumn);
  TQUVFMXTreeViewData* tree = TreeView();
  bool unused = false;
  // Growing the list does not lay the tree out.
  TQUVFMXTreeViewFlagGuard block(tree ? tree->FBlockUpdateNode : unused);
  // A row is mostly filled column by column: room for every column at once.
  FValues->Reserve(std::clamp(tree ? tree->FColumns->Count() : 0, AColumn + 1, kMaxValueCount));
  TQUVFMXTreeViewNodeValue* value = nullptr;
  while (FValues->Count() <= AColumn) value = FValues->Add();
  return value;
}

// Getters go through GetValueForColumn too, so reading a column past the current count also adds
// empty values up to it.
bool TQUVFMXTreeViewNode::GetChecked(int AColumn) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v && v->Checked();
}
void TQUVFMXTreeViewNode::SetChecked(int AColumn, bool AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn)) v->SetChecked(AValue);
}
std::string TQUVFMXTreeViewNode::GetText(int AColumn) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? v->Text() : std::string();
}
void TQUVFMXTreeViewNode::SetText(int AColumn, const std::string& AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn)) v->SetText(AValue);
}
void TQUVFMXTreeViewNode::SetText(int AColumn, std::string&& AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn)) v->SetText(std::move(AValue));
}
// Compare sorts on this text: break tags become CRLF and all other tags are removed.
std::string TQUVFMXTreeViewNode::GetStrippedHTMLText(int AColumn) { return HTMLStrip(GetText(AColumn)); }
TQUVFMXTreeViewNodeCheckType TQUVFMXTreeViewNode::GetCheckType(int AColumn) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? v->CheckType() : tvntNone;
}
void TQUVFMXTreeViewNode::SetCheckType(int AColumn, TQUVFMXTreeViewNodeCheckType AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn)) v->SetCheckType(AValue);
}
// ALarge picks the large slot; the icon and icon-name getters and setters below follow the same
// pattern.
fmx::TBitmap* TQUVFMXTreeViewNode::GetExpandedIcon(int AColumn, bool ALarge) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? (ALarge ? v->ExpandedIconLarge() : v->ExpandedIcon()) : nullptr;
}
void TQUVFMXTreeViewNode::SetExpandedIcon(int AColumn, bool ALarge, const fmx::TBitmap* AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn))
    ALarge ? v->SetExpandedIconLarge(AValue) : v->SetExpandedIcon(AValue);
}
fmx::TBitmap* TQUVFMXTreeViewNode::GetCollapsedIcon(int AColumn, bool ALarge) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? (ALarge ? v->CollapsedIconLarge() : v->CollapsedIcon()) : nullptr;
}
void TQUVFMXTreeViewNode::SetCollapsedIcon(int AColumn, bool ALarge, const fmx::TBitmap* AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn))
    ALarge ? v->SetCollapsedIconLarge(AValue) : v->SetCollapsedIcon(AValue);
}
std::string TQUVFMXTreeViewNode::GetExpandedIconName(int AColumn, bool ALarge) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? (ALarge ? v->ExpandedIconLargeName() : v->ExpandedIconName()) : std::string();
}
void TQUVFMXTreeViewNode::SetExpandedIconName(int AColumn, bool ALarge, const std::string& AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn))
    ALarge ? v->SetExpandedIconLargeName(AValue) : v->SetExpandedIconName(AValue);
}
std::string TQUVFMXTreeViewNode::GetCollapsedIconName(int AColumn, bool ALarge) {
  TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn);
  return v ? (ALarge ? v->CollapsedIconLargeName() : v->CollapsedIconName()) : std::string();
}
void TQUVFMXTreeViewNode::SetCollapsedIconName(int AColumn, bool ALarge, const std::string& AValue) {
  if (TQUVFMXTreeViewNodeValue* v = GetValueForColumn(AColumn))
    ALarge ? v->SetCollapsedIconLargeName(AValue) : v->SetCollapsedIconName(AValue);
}

// Element i goes to column i. Elements from index 4096 on are dropped by GetValueForColumn. The
// other bulk setters below work the same way.
void TQUVFMXTreeViewNode::SetTextValues(const TQUVFMXTreeViewNodeTextValues& ATextValues) {
  for (size_t i = 0; i < ATextValues.size(); ++i) SetText(static_cast<int>(i), ATextValues[i]);
}
void TQUVFMXTreeViewNode::SetCheckStates(const TQUVFMXTreeViewNodeCheckStates& ACheckStates) {
  for (size_t i = 0; i < ACheckStates.size(); ++i) SetChecked(static_cast<int>(i), ACheckStates[i]);
}
void TQUVFMXTreeViewNode::SetCheckTypes(const TQUVFMXTreeViewNodeCheckTypes& ACheckTypes) {
  for (size_t i = 0; i < ACheckTypes.size(); ++i) SetCheckType(static_cast<int>(i), ACheckTypes[i]);
}
void TQUVFMXTreeViewNode::SetCollapsedIcons(const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge) {
  for (size_t i = 0; i < AIcons.size(); ++i) SetCollapsedIcon(static_cast<int>(i), ALarge, AIcons[i]);
}
void TQUVFMXTreeViewNode::SetExpandedIcons(const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge) {
  for (size_t i = 0; i < AIcons.size(); ++i) SetExpandedIcon(static_cast<int>(i), ALarge, AIcons[i]);
}
void TQUVFMXTreeViewNode::SetCollapsedIconNames(const TQUVFMXTreeViewNodeIconNames& AIconNames, bool ALarge) {
  for (size_t i = 0; i < AIconNames.size(); ++i) SetCollapsedIconName(static_cast<int>(i), ALarge, AIconNames[i]);
}
void TQUVFMXTreeViewNode::SetExpandedIconNames(const TQUVFMXTreeViewNodeIconNames& AIconNames, bool ALarge) {
  for (size_t i = 0; i < AIconNames.size(); ++i) SetExpandedIconName(static_cast<int>(i), ALarge, AIconNames[i]);
}

// Navigation is answered by the tree; a node without a tree has no parent, siblings or children
// here and reports 0 children.
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetParent() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetParentNode(this) : nullptr;
}
int TQUVFMXTreeViewNode::GetChildCount() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetNodeChildCount(this) : 0;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetPrevious() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetPreviousNode(this) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetNext() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetNextNode(this) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetPreviousChild(TQUVFMXTreeViewNode* ANode) {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetPreviousChildNode(this, ANode) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetNextChild(TQUVFMXTreeViewNode* ANode) {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetNextChildNode(this, ANode) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetNextSibling() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetNextSiblingNode(this) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetPreviousSibling() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetPreviousSiblingNode(this) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetFirstChild() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetFirstChildNode(this) : nullptr;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNode::GetLastChild() {
  TQUVFMXTreeViewData* tree = TreeView();
  return tree ? tree->GetLastChildNode(this) : nullptr;
}
// Clear destroys the children, and each one's destructor updates the tree as described there. A
// node without a child collection is left as it is.
void TQUVFMXTreeViewNode::RemoveChildren() {
  if (FNodes) FNodes->Clear();
}
void TQUVFMXTreeViewNode::Expand(bool ARecurse) {
  if (TQUVFMXTreeViewData* tree = TreeView()) tree->ExpandNode(this, ARecurse);
}
void TQUVFMXTreeViewNode::Collapse(bool ARecurse) {
  if (TQUVFMXTreeViewData* tree = TreeView()) tree->CollapseNode(this, ARecurse);
}

// ---- TQUVFMXTreeViewNodes

TQUVFMXTreeViewNodes::TQUVFMXTreeViewNodes(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode)
    : rtl::TOwnedCollection(ATreeView, ItemClass<TQUVFMXTreeViewNode>()), FNode(ANode) {}

TQUVFMXTreeViewNodes::~TQUVFMXTreeViewNodes() {
  FNode = nullptr;
  Clear();
}

TQUVFMXTreeViewNode* TQUVFMXTreeViewNodes::Add() { return static_cast<TQUVFMXTreeViewNode*>(rtl::TCollection::Add()); }
TQUVFMXTreeViewNode* TQUVFMXTreeViewNodes::Insert(int AIndex) {
  return static_cast<TQUVFMXTreeViewNode*>(rtl::TCollection::Insert(AIndex));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewNodes::GetItem(int AIndex) const {
  return static_cast<TQUVFMXTreeViewNode*>(Items(AIndex));
}
void TQUVFMXTreeViewNodes::SetItem(int AIndex, TQUVFMXTreeViewNode* AValue) { GetItem(AIndex)->Assign(AValue); }
TQUVFMXTreeViewData* TQUVFMXTreeViewNodes::TreeView() const { return static_cast<TQUVFMXTreeViewData*>(GetOwner()); }
rtl::TCollection::TItemFactory TQUVFMXTreeViewNodes::GetItemClass() { return ItemClass<TQUVFMXTreeViewNode>(); }

// Without a tree every pair compares equal. Example: "<b>apple</b>" against "Banana",
// case-insensitive, compares "APPLE" with "BANANA" and gives -1, or 1 when descending.
// Case-sensitive, 'a' (97) is above 'B' (66), so the result is 1. DoNodeCompare receives the
// result before it is returned.
int TQUVFMXTreeViewNodes::Compare(TQUVFMXTreeViewNode* Node1, TQUVFMXTreeViewNode* Node2, int AColumn,
                                  bool ACaseSensitive, TQUVFMXTreeViewNodesSortingMode ASortingMode) {
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) return 0;
  // The text is read through GetValueForColumn, so sorting on a column may add empty values to
  // nodes that had fewer.
  std::string t1 = Node1->GetStrippedHTMLText(AColumn), t2 = Node2->GetStrippedHTMLText(AColumn);
  if (!ACaseSensitive) {
    t1 = rtl::UpperCase(t1);
    t2 = rtl::UpperCase(t2);
  }
  // Code-point order: the fixed collation the system uses everywhere.
  int result = Sign(t1.compare(t2));
  if (ASortingMode == nsmDescending) result = -result;
  tree->DoNodeCompare(Node1, Node2, AColumn, result);
  return result;
}

void TQUVFMXTreeViewNodes::QuickSort(int L, int R, int AColumn, bool ACaseSensitive,
                                     TQUVFMXTreeViewNodesSortingMode ASortingMode) {
  // Each part is partitioned as before; only the smaller one is sorted by a call, so the
  // recursion stays O(log n) deep however the partitions fall.
  while (L < R) {
    int I = L, J = R, P = (L + R) / 2;
    do {
      while (Compare(GetItem(I), GetItem(P), AColumn, ACaseSensitive, ASortingMode) < 0) ++I;
      while (Compare(GetItem(J), GetItem(P), AColumn, ACaseSensitive, ASortingMode) > 0) --J;
      if (I <= J) {
        Exchange(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    // Example: with L=0 and R=9, a partition ending at J=2, I=4 leaves a left part of size 2 and a
    // right part of size 5. The call sorts 0..2 and the loop goes on with L=4.
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J, AColumn, ACaseSensitive, ASortingMode);
      L = I;
    } else {
      if (I < R) QuickSort(I, R, AColumn, ACaseSensitive, ASortingMode);
      R = J;
    }
  }
}

// The work runs as the callable passed to ChangeInUpdate. Without a tree nothing is sorted.
void TQUVFMXTreeViewNodes::Sort(int AColumn, bool ARecurse, bool ACaseSensitive,
                                TQUVFMXTreeViewNodesSortingMode ASortingMode) {
  TQUVFMXTreeViewData* tree = TreeView();
  if (!tree) return;
  // Level by level without recursion as deep as the tree.
  tree->ChangeInUpdate(true, [&] {
    // The stack holds collections still to sort. Only child collections that have children are
    // pushed, and a collection is sorted only when it holds two or more nodes. Without ARecurse
    // only this level is sorted.
    std::vector<TQUVFMXTreeViewNodes*> pending{this};
    while (!pending.empty()) {
      TQUVFMXTreeViewNodes* nodes = pending.back();
      pending.pop_back();
      if (nodes->Count() > 1) nodes->QuickSort(0, nodes->Count() - 1, AColumn, ACaseSensitive, ASortingMode);
      if (ARecurse)
        for (int i = 0; i < nodes->Count(); ++i)
          if (nodes->GetItem(i)->NodeCount() > 0) pending.push_back(nodes->GetItem(i)->Nodes());
    }
  });
}

// ---- TQUVFMXTreeViewHeaderItem

TQUVFMXTreeViewHeaderItem::TQUVFMXTreeViewHeaderItem(rtl::TCollection* ACollection, TQUVFMXTreeViewData* ATreeView)
    : rtl::TCollectionItem(ACollection), FTreeView(ATreeView) {
  // All four brushes and both fonts share one handler that runs UpdateItem, so editing them in
  // place updates the tree's columns and cache.
  auto changed = [this] { UpdateItem(); };
  for (fmx::TBrush* b : {static_cast<fmx::TBrush*>(&FTopFill), static_cast<fmx::TBrush*>(&FTopStroke),
                         static_cast<fmx::TBrush*>(&FBottomFill), static_cast<fmx::TBrush*>(&FBottomStroke)})
    b->OnChanged = changed;
  for (fmx::TFont* f : {&FTopFont, &FBottomFont}) f->OnChanged = changed;
}

// An item created without a tree never updates anything; otherwise the columns are updated before
// the cache is rebuilt.
void TQUVFMXTreeViewHeaderItem::UpdateItem() {
  if (!FTreeView) return;
  FTreeView->UpdateColumns();
  FTreeView->UpdateTreeViewCache();
}

// Only the fields shared by columns and groups are copied here. Their Assign methods copy their
// own fields and call UpdateItem afterwards.
void TQUVFMXTreeViewHeaderItem::AssignHeader(const TQUVFMXTreeViewHeaderItem& ASource) {
  FTag = ASource.FTag;
  FText = ASource.FText;
  FUseDefaultAppearance = ASource.FUseDefaultAppearance;
  FBottomFill = ASource.FBottomFill;
  FBottomFontColor = ASource.FBottomFontColor;
  FBottomFont = ASource.FBottomFont;
  FBottomStroke = ASource.FBottomStroke;
  FTopFill = ASource.FTopFill;
  FTopStroke = ASource.FTopStroke;
  FTopFontColor = ASource.FTopFontColor;
  FTopFont = ASource.FTopFont;
}

void TQUVFMXTreeViewHeaderItem::SetText(const std::string& AValue) { Store(FText, AValue); }
void TQUVFMXTreeViewHeaderItem::SetUseDefaultAppearance(bool AValue) { Store(FUseDefaultAppearance, AValue); }
void TQUVFMXTreeViewHeaderItem::SetTopFontColor(fmx::TAlphaColor AValue) { Store(FTopFontColor, AValue); }
void TQUVFMXTreeViewHeaderItem::SetBottomFontColor(fmx::TAlphaColor AValue) { Store(FBottomFontColor, AValue); }
// The owned objects take a copy; their own change notice runs the update.
void TQUVFMXTreeViewHeaderItem::SetTopFill(const fmx::TBrush& AValue) { FTopFill = AValue; }
void TQUVFMXTreeViewHeaderItem::SetTopStroke(const fmx::TStrokeBrush& AValue) { FTopStroke = AValue; }
void TQUVFMXTreeViewHeaderItem::SetTopFont(const fmx::TFont& AValue) { FTopFont = AValue; }
void TQUVFMXTreeViewHeaderItem::SetBottomFill(const fmx::TBrush& AValue) { FBottomFill = AValue; }
void TQUVFMXTreeViewHeaderItem::SetBottomStroke(const fmx::TStrokeBrush& AValue) { FBottomStroke = AValue; }
void TQUVFMXTreeViewHeaderItem::SetBottomFont(const fmx::TFont& AValue) { FBottomFont = AValue; }

// ---- TQUVFMXTreeViewColumn

TQUVFMXTreeViewColumn::TQUVFMXTreeViewColumn(rtl::TCollection* ACollection)
    : TQUVFMXTreeViewHeaderItem(ACollection,
                                ACollection ? static_cast<TQUVFMXTreeViewColumns*>(ACollection)->TreeView() : nullptr) {
  // The base constructor has already added this item, so Count()-1 is its own index. The third
  // column gets the text "Column 2" and, with spaces removed, the name "Column2".
  FText = "Column " + rtl::IntToStr(ACollection ? ACollection->Count() - 1 : 0);
  FName = rtl::ReplaceStr(FText, " ", "");
  auto changed = [this] { UpdateItem(); };
  for (fmx::TBrush* b : {static_cast<fmx::TBrush*>(&FFill), static_cast<fmx::TBrush*>(&FStroke)}) b->OnChanged = changed;
  FFont.OnChanged = changed;
  UpdateItem();
}

// The column leaves its collection before UpdateItem, so the update sees the columns without it.
// The group destructor does the same.
TQUVFMXTreeViewColumn::~TQUVFMXTreeViewColumn() {
  SetCollection(nullptr);
  UpdateItem();
}

void TQUVFMXTreeViewColumn::SetHorizontalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FHorizontalTextAlign, AValue); }
void TQUVFMXTreeViewColumn::SetVerticalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FVerticalTextAlign, AValue); }
void TQUVFMXTreeViewColumn::SetWordWrapping(bool AValue) { Store(FWordWrapping, AValue); }
void TQUVFMXTreeViewColumn::SetTrimming(TQUVFMXTreeViewTextTrimming AValue) { Store(FTrimming, AValue); }
void TQUVFMXTreeViewColumn::SetWidth(double AValue) { Store(FWidth, AValue); }
void TQUVFMXTreeViewColumn::SetVisible(bool AValue) { Store(FVisible, AValue); }
void TQUVFMXTreeViewColumn::SetFontColor(fmx::TAlphaColor AValue) { Store(FFontColor, AValue); }
void TQUVFMXTreeViewColumn::SetSelectedFontColor(fmx::TAlphaColor AValue) { Store(FSelectedFontColor, AValue); }
void TQUVFMXTreeViewColumn::SetDisabledFontColor(fmx::TAlphaColor AValue) { Store(FDisabledFontColor, AValue); }
// The owned objects take a copy; their own change notice runs the column update.
void TQUVFMXTreeViewColumn::SetFill(const fmx::TBrush& AValue) { FFill = AValue; }
void TQUVFMXTreeViewColumn::SetStroke(const fmx::TStrokeBrush& AValue) { FStroke = AValue; }
void TQUVFMXTreeViewColumn::SetFont(const fmx::TFont& AValue) { FFont = AValue; }

// Unlike SetWidth, which goes through Store, this writes FWidth directly and calls no update.
void TQUVFMXTreeViewColumn::UpdateWidth(double AWidth) { FWidth = AWidth; }

// Fallback order: the text, then the name, then "Column " with the current index.
std::string TQUVFMXTreeViewColumn::GetText() {
  if (!FText.empty()) return FText;
  if (!FName.empty()) return FName;
  return "Column " + rtl::IntToStr(Index());
}

// Text that looks like markup ("</", "/>", or "<BR>" in any case) is passed over in favour of the
// name. Example: "<b>Qty</b>" with name "Column1" gives "Column1", while "Price" gives "Price".
std::string TQUVFMXTreeViewColumn::GetColumnText() {
  const bool markup = FText.find("</") != std::string::npos || FText.find("/>") != std::string::npos ||
                      rtl::ContainsText(FText, "<BR>");
  if (!FText.empty() && !markup) return FText;
  if (!FName.empty()) return FName;
  return "Column " + rtl::IntToStr(Index());
}

// All fields are copied first, then UpdateItem runs once.
void TQUVFMXTreeViewColumn::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXTreeViewColumn*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  AssignHeader(*source);
  FName = source->FName;
  FTrimming = source->FTrimming;
  FWordWrapping = source->FWordWrapping;
  FHorizontalTextAlign = source->FHorizontalTextAlign;
  FVerticalTextAlign = source->FVerticalTextAlign;
  FWidth = source->FWidth;
  FVisible = source->FVisible;
  FFill = source->FFill;
  FFontColor = source->FFontColor;
  FDisabledFontColor = source->FDisabledFontColor;
  FSelectedFontColor = source->FSelectedFontColor;
  FFont = source->FFont;
  FStroke = source->FStroke;
  FEditorType = source->FEditorType;
  FEditorItems = source->FEditorItems;
  FCustomEditor = source->FCustomEditor;
  UpdateItem();
}

// ---- TQUVFMXTreeViewColumns

TQUVFMXTreeViewColumns::TQUVFMXTreeViewColumns(TQUVFMXTreeViewData* ATreeView)
    : rtl::TOwnedCollection(ATreeView, ItemClass<TQUVFMXTreeViewColumn>()) {}
TQUVFMXTreeViewColumn* TQUVFMXTreeViewColumns::Add() {
  return static_cast<TQUVFMXTreeViewColumn*>(rtl::TCollection::Add());
}
TQUVFMXTreeViewColumn* TQUVFMXTreeViewColumns::Insert(int AIndex) {
  return static_cast<TQUVFMXTreeViewColumn*>(rtl::TCollection::Insert(AIndex));
}
TQUVFMXTreeViewColumn* TQUVFMXTreeViewColumns::GetItem(int AIndex) const {
  return static_cast<TQUVFMXTreeViewColumn*>(Items(AIndex));
}
void TQUVFMXTreeViewColumns::SetItem(int AIndex, TQUVFMXTreeViewColumn* AValue) { GetItem(AIndex)->Assign(AValue); }
TQUVFMXTreeViewData* TQUVFMXTreeViewColumns::TreeView() const { return static_cast<TQUVFMXTreeViewData*>(GetOwner()); }
rtl::TCollection::TItemFactory TQUVFMXTreeViewColumns::GetItemClass() { return ItemClass<TQUVFMXTreeViewColumn>(); }

// ---- TQUVFMXTreeViewGroup

TQUVFMXTreeViewGroup::TQUVFMXTreeViewGroup(rtl::TCollection* ACollection)
    : TQUVFMXTreeViewHeaderItem(ACollection,
                                ACollection ? static_cast<TQUVFMXTreeViewGroups*>(ACollection)->TreeView() : nullptr) {
  // Without a collection the count is taken as 1, giving "Group 0". Each later group starts one
  // column after the previous group's start and covers only that column: a previous start of 2
  // gives start = end = 3. The first group keeps its default columns.
  const int count = ACollection ? ACollection->Count() : 1;
  FText = "Group " + rtl::IntToStr(count - 1);
  if (count > 1) {
    auto* previous = static_cast<TQUVFMXTreeViewGroup*>(ACollection->Items(count - 2));
    FStartColumn = FEndColumn = previous->FStartColumn + 1;
  }
  UpdateItem();
}

TQUVFMXTreeViewGroup::~TQUVFMXTreeViewGroup() {
  SetCollection(nullptr);
  UpdateItem();
}

void TQUVFMXTreeViewGroup::SetStartColumn(int AValue) { Store(FStartColumn, AValue); }
void TQUVFMXTreeViewGroup::SetEndColumn(int AValue) { Store(FEndColumn, AValue); }

// Fallback order: the text, then the name, then "Group " with the current index.
std::string TQUVFMXTreeViewGroup::GetText() {
  if (!FText.empty()) return FText;
  if (!FName.empty()) return FName;
  return "Group " + rtl::IntToStr(Index());
}

// The header fields and the column range are copied, then UpdateItem runs once.
void TQUVFMXTreeViewGroup::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXTreeViewGroup*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  AssignHeader(*source);
  FStartColumn = source->FStartColumn;
  FEndColumn = source->FEndColumn;
  UpdateItem();
}

// ---- TQUVFMXTreeViewGroups

TQUVFMXTreeViewGroups::TQUVFMXTreeViewGroups(TQUVFMXTreeViewData* ATreeView)
    : rtl::TOwnedCollection(ATreeView, ItemClass<TQUVFMXTreeViewGroup>()) {}
TQUVFMXTreeViewGroup* TQUVFMXTreeViewGroups::Add() { return static_cast<TQUVFMXTreeViewGroup*>(rtl::TCollection::Add()); }
TQUVFMXTreeViewGroup* TQUVFMXTreeViewGroups::Insert(int AIndex) {
  return static_cast<TQUVFMXTreeViewGroup*>(rtl::TCollection::Insert(AIndex));
}
TQUVFMXTreeViewGroup* TQUVFMXTreeViewGroups::GetItem(int AIndex) const {
  return static_cast<TQUVFMXTreeViewGroup*>(Items(AIndex));
}
void TQUVFMXTreeViewGroups::SetItem(int AIndex, TQUVFMXTreeViewGroup* AValue) { GetItem(AIndex)->Assign(AValue); }
TQUVFMXTreeViewData* TQUVFMXTreeViewGroups::TreeView() const { return static_cast<TQUVFMXTreeViewData*>(GetOwner()); }
rtl::TCollection::TItemFactory TQUVFMXTreeViewGroups::GetItemClass() { return ItemClass<TQUVFMXTreeViewGroup>(); }
