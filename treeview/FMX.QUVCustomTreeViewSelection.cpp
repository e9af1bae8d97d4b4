// Part of the unit FMX.QUVCustomTreeView: the selection, the focused node, editable columns
// and the in-place editor's life. Navigation walks the shown rows, so a key press costs
// O(log n) to find its place however many rows collapsing hides.
#include <algorithm>
#include <cmath>

#include "platform/fmx/ComboBox.h"
#include "platform/fmx/Edit.h"
#include "platform/fmx/Memo.h"
#include "platform/fmx/Styles.h"
#include "treeview/FMX.QUVCustomTreeView.h"

// ---- Selectability and membership

bool TQUVFMXCustomTreeView::IsVirtualNodeSelectable(TQUVFMXTreeViewVirtualNode* ANode) {
  // A null node reports true. A real node must pass the enabled event, and an extended node also
  // needs ExtendedSelectable. The node must also be the very node shown at its row, so a node that
  // is missing from the shown rows fails the position test.
  if (!ANode) return true;
  bool enabled = true, extended = false;
  DoIsNodeEnabled(ANode, enabled);
  DoIsNodeExtended(ANode, extended);
  const int p = FVisibleNodes.IndexOfRow(ANode->Row());
  return enabled && (!extended || Interaction()->ExtendedSelectable()) && p >= 0 && FVisibleNodes.Items(p) == ANode;
}

// As with virtual nodes, a null persistent node counts as selectable.
bool TQUVFMXCustomTreeView::IsNodeSelectable(TQUVFMXTreeViewNode* ANode) {
  return !ANode || IsVirtualNodeSelectable(ANode->VirtualNode());
}

bool TQUVFMXCustomTreeView::IsNodeSelected(TQUVFMXTreeViewNode* ANode) {
  return ANode && IsVirtualNodeSelected(ANode->VirtualNode());
}

// An index out of range gives null instead of breaking the precondition of Items.
TQUVFMXTreeViewVirtualNode* TQUVFMXCustomTreeView::GetSelVirtualNode(int AIndex) const {
  return AIndex >= 0 && AIndex < FSelectedNodes.Count() ? FSelectedNodes.Items(AIndex) : nullptr;
}

TQUVFMXTreeViewNode* TQUVFMXCustomTreeView::GetSelNode(int AIndex) const {
  TQUVFMXTreeViewVirtualNode* n = GetSelVirtualNode(AIndex);
  return n ? n->Node() : nullptr;
}

TQUVFMXTreeViewNode* TQUVFMXCustomTreeView::FocusedNode() const { return FFocusedNode ? FFocusedNode->Node() : nullptr; }

void TQUVFMXCustomTreeView::SetFocusedNode(TQUVFMXTreeViewNode* AValue) {
  // A null value leaves the focus where it is.
  if (AValue) FFocusedNode = AValue->VirtualNode();
}

// ---- Operations without events

void TQUVFMXCustomTreeView::SelectVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // The selection is cleared first, so a null or unselectable node leaves nothing selected. The
  // focus moves only when the node is taken.
  FSelectedNodes.Clear();
  if (ANode && IsVirtualNodeSelectable(ANode)) {
    FSelectedNodes.Add(ANode);
    FFocusedNode = ANode;
  }
  Repaint();
}

void TQUVFMXCustomTreeView::SelectNode(TQUVFMXTreeViewNode* ANode) {
  SelectVirtualNode(ANode ? ANode->VirtualNode() : nullptr);
}

// The focus is left alone. Add drops duplicates, and the given order becomes the adding order.
void TQUVFMXCustomTreeView::SelectVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes) {
  FSelectedNodes.Clear();
  for (TQUVFMXTreeViewVirtualNode* n : ANodes)
    if (n && IsVirtualNodeSelectable(n)) FSelectedNodes.Add(n);
  Repaint();
}

// Null entries are skipped here; SelectVirtualNodes then drops null virtual nodes and checks each
// node's selectability.
void TQUVFMXCustomTreeView::SelectNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes) {
  std::vector<TQUVFMXTreeViewVirtualNode*> nodes;
  for (TQUVFMXTreeViewNode* n : ANodes)
    if (n) nodes.push_back(n->VirtualNode());
  SelectVirtualNodes(nodes);
}

// This walks the shown rows in order and repeats the enabled and extended tests of
// IsVirtualNodeSelectable. It skips the row lookup, because every candidate comes from the shown
// rows. No selection events fire.
void TQUVFMXCustomTreeView::SelectAllVirtualNodes() {
  FSelectedNodes.Clear();
  bool extendedSelectable = Interaction()->ExtendedSelectable();
  for (int i = 0; i < FVisibleNodes.Count(); ++i) {
    TQUVFMXTreeViewVirtualNode* n = FVisibleNodes.Items(i);
    bool enabled = true, extended = false;
    DoIsNodeEnabled(n, enabled);
    DoIsNodeExtended(n, extended);
    if (enabled && (!extended || extendedSelectable)) FSelectedNodes.Add(n);
  }
  Repaint();
}

void TQUVFMXCustomTreeView::SelectAllNodes() { SelectAllVirtualNodes(); }

void TQUVFMXCustomTreeView::UnSelectVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // Removing a node that is not selected returns false, which is ignored; the view repaints either
  // way.
  FSelectedNodes.Remove(ANode);
  Repaint();
}

void TQUVFMXCustomTreeView::UnSelectNode(TQUVFMXTreeViewNode* ANode) {
  if (ANode) UnSelectVirtualNode(ANode->VirtualNode());
}

void TQUVFMXCustomTreeView::UnSelectVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes) {
  for (TQUVFMXTreeViewVirtualNode* n : ANodes) FSelectedNodes.Remove(n);
  Repaint();
}

void TQUVFMXCustomTreeView::UnSelectNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes) {
  for (TQUVFMXTreeViewNode* n : ANodes)
    if (n) FSelectedNodes.Remove(n->VirtualNode());
  Repaint();
}

void TQUVFMXCustomTreeView::UnSelectAllVirtualNodes() {
  FSelectedNodes.Clear();
  Repaint();
}

void TQUVFMXCustomTreeView::UnSelectAllNodes() { UnSelectAllVirtualNodes(); }

void TQUVFMXCustomTreeView::RemoveSelectedVirtualNodes() {
  std::vector<TQUVFMXTreeViewVirtualNode*> nodes;
  // The nodes are gathered in reverse adding order. The selection is emptied before they are
  // removed, so it never refers to a removed node.
  for (int i = FSelectedNodes.Count() - 1; i >= 0; --i) nodes.push_back(FSelectedNodes.Items(i));
  FSelectedNodes.Clear();
  {
    // FBlockUpdate is held only while the nodes are removed; ResetNodes and UpdateTreeView run
    // after the block closes.
    TQUVFMXTreeViewFlagGuard block(FBlockUpdate);
    RemoveInOnePass(nodes, {});
  }
  ResetNodes(false);
  UpdateTreeView();
  Repaint();
}

void TQUVFMXCustomTreeView::RemoveSelectedNodes() {
  // A selected node with a persistent node goes with it; in virtual mode only its rows go.
  std::vector<TQUVFMXTreeViewNode*> persistent;
  std::vector<TQUVFMXTreeViewVirtualNode*> virtualOnly;
  // The nodes are walked from the last added to the first, and each is sorted by whether it has a
  // persistent node.
  for (int i = FSelectedNodes.Count() - 1; i >= 0; --i) {
    TQUVFMXTreeViewVirtualNode* n = FSelectedNodes.Items(i);
    if (n->Node())
      persistent.push_back(n->Node());
    else
      virtualOnly.push_back(n);
  }
  FSelectedNodes.Clear();
  {
    TQUVFMXTreeViewFlagGuard block(FBlockUpdate);
    RemoveInOnePass(virtualOnly, persistent);
  }
  ResetNodes(false);
  UpdateTreeView();
  Repaint();
}

// ---- The selection of the mouse and the keys

void TQUVFMXCustomTreeView::HandleSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool ACallEvents,
                                             bool AKeepSelection, bool ASuppressNodeClick) {
  // A veto from the before-event keeps the node selected and skips the after-event. With
  // ACallEvents false, nothing can veto.
  auto unselect = [&](TQUVFMXTreeViewVirtualNode* ANodeToGo) {
    bool allow = true;
    if (ACallEvents) DoBeforeUnSelectNode(ANodeToGo, allow);
    if (!allow) return;
    FSelectedNodes.Remove(ANodeToGo);
    if (ACallEvents) DoAfterUnSelectNode(ANodeToGo);
  };
  // Handlers may change the selection during the walk, so each index is checked against the
  // current count before use. ANode itself is passed over here. Example: with [A, B] selected and
  // B clicked without AKeepSelection, A goes here and B is then toggled off below, which leaves
  // nothing selected.
  if (!AKeepSelection)
    for (int i = FSelectedNodes.Count() - 1; i >= 0; --i)
      if (i < FSelectedNodes.Count() && FSelectedNodes.Items(i) != ANode) unselect(FSelectedNodes.Items(i));
  // A null node only clears the others.
  if (!ANode) return;
  // A node that is already selected is toggled off, and no click event fires.
  if (FSelectedNodes.Contains(ANode)) {
    unselect(ANode);
    return;
  }
  // The before-event may refuse. The after-event and the click fire only when events are on, and
  // the click also needs ASuppressNodeClick false.
  bool allow = true;
  if (ACallEvents) DoBeforeSelectNode(ANode, allow);
  if (!allow) return;
  FSelectedNodes.Add(ANode);
  if (!ACallEvents) return;
  DoAfterSelectNode(ANode);
  if (!ASuppressNodeClick) DoNodeClick(ANode);
}

void TQUVFMXCustomTreeView::DoNodeClick(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnNodeClick) OnNodeClick(this, ANode);
}

// ACanSelect comes in true, and the handler may set it false.
void TQUVFMXCustomTreeView::DoBeforeSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanSelect) {
  if (OnBeforeSelectNode) OnBeforeSelectNode(this, ANode, ACanSelect);
}

void TQUVFMXCustomTreeView::DoBeforeUnSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanUnSelect) {
  if (OnBeforeUnSelectNode) OnBeforeUnSelectNode(this, ANode, ACanUnSelect);
}

void TQUVFMXCustomTreeView::DoAfterSelectNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnAfterSelectNode) OnAfterSelectNode(this, ANode);
}

void TQUVFMXCustomTreeView::DoAfterUnSelectNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnAfterUnSelectNode) OnAfterUnSelectNode(this, ANode);
}

// ---- Focus navigation

TQUVFMXTreeViewVirtualNode* TQUVFMXCustomTreeView::GetNextFocusableNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // A hidden node's next shown row is the first shown one after its row.
  for (int p = ANode ? FVisibleNodes.LowerBound(ANode->Row() + 1) : 0; p < FVisibleNodes.Count(); ++p)
    if (IsVirtualNodeSelectable(FVisibleNodes.Items(p))) return FVisibleNodes.Items(p);
  // A null ANode starts at the first shown row. Example: with shown rows 2, 5 and 9, a node at row
  // 5 or a hidden node at row 6 looks from row 9 on. The result is null when no later row passes
  // IsVirtualNodeSelectable.
  return nullptr;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXCustomTreeView::GetPreviousFocusableNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // LowerBound gives the first shown row at or after the node's row, and one less is the last row
  // before it. Example: with shown rows 2, 5 and 9, a node at row 5 looks from row 2 downward. A
  // null ANode starts at the last row.
  for (int p = (ANode ? FVisibleNodes.LowerBound(ANode->Row()) : FVisibleNodes.Count()) - 1; p >= 0; --p)
    if (IsVirtualNodeSelectable(FVisibleNodes.Items(p))) return FVisibleNodes.Items(p);
  return nullptr;
}

// ---- Editable columns

namespace {
bool IsEditable(TQUVFMXTreeViewColumn* AColumn) {
  // A column counts as editable when it has a built-in editor type or a custom editor.
  return AColumn->EditorType() != tcetNone || AColumn->CustomEditor();
}
}  // namespace

int TQUVFMXCustomTreeView::GetFirstEditableColumn() {
  for (int c = 0; c < Columns()->Count(); ++c)
    if (IsEditable(Columns()->GetItem(c))) return c;
  return -1;
}

int TQUVFMXCustomTreeView::GetLastEditableColumn() {
  for (int c = Columns()->Count() - 1; c >= 0; --c)
    if (IsEditable(Columns()->GetItem(c))) return c;
  return -1;
}

int TQUVFMXCustomTreeView::GetNextEditableColumn(int AIndex) {
  // The last column has no next column, so it and any index out of range give -1.
  if (AIndex < 0 || AIndex >= Columns()->Count() - 1) return -1;
  for (int c = AIndex + 1; c < Columns()->Count(); ++c)
    if (IsEditable(Columns()->GetItem(c))) return c;
  return -1;
}

int TQUVFMXCustomTreeView::GetPreviousEditableColumn(int AIndex) {
  // Column 0 has no earlier column, so it and any index out of range give -1.
  if (AIndex <= 0 || AIndex > Columns()->Count() - 1) return -1;
  for (int c = AIndex - 1; c >= 0; --c)
    if (IsEditable(Columns()->GetItem(c))) return c;
  return -1;
}

// ---- The editor

void TQUVFMXCustomTreeView::EditVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  // The view repaints even when HandleNodeEditing opens nothing.
  HandleNodeEditing(ANode, AColumn);
  Repaint();
}

void TQUVFMXCustomTreeView::EditNode(TQUVFMXTreeViewNode* ANode, int AColumn) {
  if (ANode) EditVirtualNode(ANode->VirtualNode(), AColumn);
}

void TQUVFMXCustomTreeView::StopEditing() {
  // StopEditing commits the value and CancelEditing discards it. Neither passes on a refusal from
  // the close event.
  if (IsEditing()) CloseInplaceEditor(false);
}

void TQUVFMXCustomTreeView::CancelEditing() {
  if (IsEditing()) CloseInplaceEditor(true);
}

namespace {

// Let go of an editor: out of the tree at once, freed once the event that may be running in
// it has returned.
void ReleaseEditor(fmx::TControl* AEditor) {
  AEditor->SetParent(nullptr);
  AEditor->Release();
}

// Places the editor over ARect, centred at its own height: an edit and a combo box keep the
// height they have, other editors take the cell's. Without a rectangle (its node is not in the
// layout) the editor is taken out of view.
void PlaceEditor(fmx::TControl* AEditor, fmx::TControl* AParent, const fmx::TRectF& ARect) {
  // GetInplaceEditorRect returns an empty rectangle when there is no place, so the editor is
  // detached here but not freed.
  if (ARect.Width() <= 0 || ARect.Height() <= 0) {
    AEditor->SetParent(nullptr);
    return;
  }
  // Only TEdit and TComboBox keep their own height.
  const bool fixedHeight = dynamic_cast<fmx::TEdit*>(AEditor) || dynamic_cast<fmx::TComboBox*>(AEditor);
  const float h = fixedHeight ? AEditor->Height() : ARect.Height();
  AEditor->SetParent(AParent);
  AEditor->SetVisible(false);
  AEditor->SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  // Example: a cell at top 100 with height 24 and an edit of height 22 gives t = 100 + (24 - 22) /
  // 2 = 101.
  const float t = ARect.Top + (ARect.Height() - h) / 2;
  AEditor->SetBounds(ARect.Left, t, ARect.Width(), h);
  AEditor->SetVisible(true);
}

}  // namespace

void TQUVFMXCustomTreeView::DropInplaceEditor() {
  // While the view is being destroyed, the editor is not released here. All four fields are reset
  // in every case, so UpdateInplaceEditorPosition and CloseInplaceEditor then find no editor.
  if (FInplaceEditor && !IsDestroying()) ReleaseEditor(FInplaceEditor);
  FInplaceEditor = nullptr;
  FInplaceEditorActive = false;
  FUpdateNode = nullptr;
  FUpdateNodeColumn = -1;
}

void TQUVFMXCustomTreeView::HandleNodeEditing(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  if (!ANode || AColumn < 0 || AColumn >= Columns()->Count()) return;
  TQUVFMXTreeViewColumn* column = Columns()->GetItem(AColumn);
  // With a custom editor the class stays empty, and tcetNone ends here only for a column without
  // one.
  TQUVFMXTreeViewInplaceEditorClass editorClass;
  if (!column->CustomEditor()) {
    switch (column->EditorType()) {
      case tcetEdit: editorClass = [](rtl::TComponent* AOwner) { return new fmx::TEdit(AOwner); }; break;
      case tcetComboBox: editorClass = [](rtl::TComponent* AOwner) { return new fmx::TComboBox(AOwner); }; break;
      case tcetMemo: editorClass = [](rtl::TComponent* AOwner) { return new fmx::TMemo(AOwner); }; break;
      case tcetNone: return;
    }
  }
  bool allow = true;
  DoBeforeOpenInplaceEditor(ANode, AColumn, allow);
  if (!allow) return;
  bool transparent = true;
  // The handler may replace the class and the transparent flag. If the class is still empty, as
  // for a custom-editor column with no handler, a TEdit is made.
  DoGetInplaceEditor(ANode, AColumn, transparent, editorClass);
  // Any earlier editor is dropped only after the open was allowed, so a refused open leaves it in
  // place.
  if (FInplaceEditor) DropInplaceEditor();
  fmx::TControl* editor = editorClass ? editorClass(this) : new fmx::TEdit(this);
  FInplaceEditor = editor;
  // FInplaceEditor already holds the new editor, so OnGetInplaceEditorRect sees it.
  const fmx::TRectF r = GetInplaceEditorRect(ANode, AColumn);
  FUpdateNode = ANode;
  FUpdateNodeColumn = AColumn;
  // A transparent text box gets no focus effect, and its style lookup goes to
  // ApplyInplaceEditorStyleLookup, which clears the source of its background.
  if (transparent)
    if (auto* box = dynamic_cast<fmx::TTextBox*>(editor)) {
      box->SetDisableFocusEffect(true);
      box->OnApplyStyleLookup = [this](fmx::TFmxObject* Sender) { ApplyInplaceEditorStyleLookup(Sender); };
    }
  PlaceEditor(editor, this, r);
  auto* combo = dynamic_cast<fmx::TComboBox*>(editor);
  // Only a built-in combo box is filled from the column's items; a custom combo box is left to its
  // own code.
  if (combo && !column->CustomEditor() && column->EditorType() == tcetComboBox)
    for (const std::string& item : column->EditorItems()) combo->Items().Add(item);
  CustomizeInplaceEditor(editor, ANode, AColumn);
  std::string text;
  DoGetNodeText(ANode, AColumn, tntmEditing, text);
  // The text from DoGetNodeText in editing mode goes into a text editor. A combo box instead
  // selects the first item equal to it, or index -1 when none matches.
  if (fmx::ITextValue* value = editor->TextValue()) {
    value->SetText(text);
  } else if (combo) {
    int index = -1;
    for (int i = 0; i < combo->Count() && index < 0; ++i)
      if (combo->Items()[i] == text) index = i;
    combo->SetItemIndex(index);
  }
  editor->SetFocus();
  if (auto* box = dynamic_cast<fmx::TTextBox*>(editor)) box->GoToTextEnd();
  // Only from here on will UpdateInplaceEditorPosition move the editor.
  FInplaceEditorActive = true;
  Repaint();
  DoAfterOpenInplaceEditor(ANode, AColumn, editor, r);
}

fmx::TRectF TQUVFMXCustomTreeView::GetInplaceEditorRect(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  // The text rectangle of the last layout, only while the node's item is in it.
  if (!ANode || AColumn < 0 || !ANode->Cache() || AColumn >= static_cast<int>(ANode->TextRects().size()))
    return {};
  const fmx::TRectF t = ANode->TextRects()[static_cast<size_t>(AColumn)], c = GetContentClipRect();
  // The text rectangle is clipped to the content area; left and top are floored, right and bottom
  // rounded. Example: text (10.6, 20.2, 110.4, 40.7) with clip (0, 30, 200, 300) gives (10, 30,
  // 110, 41).
  fmx::TRectF r{std::floor(std::max(t.Left, c.Left)), std::floor(std::max(t.Top, c.Top)),
                std::nearbyint(std::min(t.Right, c.Right)), std::nearbyint(std::min(t.Bottom, c.Bottom))};
  if (r.Right < r.Left || r.Bottom < r.Top) r = {};
  // The handler may adjust the rectangle after clipping, including turning it into an empty one.
  if (OnGetInplaceEditorRect) OnGetInplaceEditorRect(this, ANode, AColumn, FInplaceEditor, r);
  return r;
}

void TQUVFMXCustomTreeView::UpdateInplaceEditorPosition() {
  // The editor is not moved while FUpdateCount is above zero, as during the SetText in
  // CloseInplaceEditor, or during teardown, or when no editor is open.
  if (FUpdateCount > 0 || IsDestroying() || !FUpdateNode || FUpdateNodeColumn < 0 || !FInplaceEditor ||
      !FInplaceEditorActive)
    return;
  const int p = FVisibleNodes.IndexOfRow(FUpdateNode->Row());
  // The editor is placed only while its node's shown position lies between StartRow and StopRow
  // and the node has a cached item. Otherwise it is detached and kept for later.
  if (p >= StartRow() && p <= StopRow() && p >= 0 && FUpdateNode->Cache()) {
    PlaceEditor(FInplaceEditor, this, GetInplaceEditorRect(FUpdateNode, FUpdateNodeColumn));
  } else {
    FInplaceEditor->SetParent(nullptr);
  }
}

void TQUVFMXCustomTreeView::CustomizeInplaceEditor(fmx::TControl* AInplaceEditor, TQUVFMXTreeViewVirtualNode* ANode,
                                                   int AColumn) {
  if (!AInplaceEditor || !ANode || AColumn < 0 || AColumn >= Columns()->Count()) return;
  const bool selected = IsVirtualNodeSelected(ANode);
  bool extended = false;
  DoIsNodeExtended(ANode, extended);
  TQUVFMXTreeViewColumn* column = Columns()->GetItem(AColumn);
  TQUVFMXTreeViewNodesAppearance& a = *NodesAppearance();
  // The font comes from the extended appearance for an extended node, else from the column unless
  // it uses the default appearance, else from the nodes' appearance. In each case, selection picks
  // the selected colour.
  const fmx::TFont* font = &a.Font();
  fmx::TAlphaColor color = selected ? a.SelectedFontColor() : a.FontColor();
  if (extended) {
    font = &a.ExtendedFont();
    color = selected ? a.ExtendedSelectedFontColor() : a.ExtendedFontColor();
  } else if (!column->UseDefaultAppearance()) {
    font = &column->Font();
    color = selected ? column->SelectedFontColor() : column->FontColor();
  }
  if (auto* box = dynamic_cast<fmx::TTextBox*>(AInplaceEditor)) {
    // With StyledSettings empty, the style does not override the font and colour set next.
    box->SetStyledSettings({});
    box->Font() = *font;
    box->SetFontColor(color);
  }
  // The handler receives FInplaceEditor, not the AInplaceEditor argument.
  if (OnCustomizeInplaceEditor) OnCustomizeInplaceEditor(this, ANode, AColumn, FInplaceEditor);
}

namespace {
fmx::TFmxObject* FindStyleNamed(fmx::TFmxObject* AObject, const std::string& AName) {
  // The search is depth first and returns the first match in child order.
  for (fmx::TFmxObject* child : AObject->ChildList()) {
    if (child->StyleName() == AName) return child;
    if (fmx::TFmxObject* found = FindStyleNamed(child, AName)) return found;
  }
  return nullptr;
}
}  // namespace

void TQUVFMXCustomTreeView::ApplyInplaceEditorStyleLookup(fmx::TFmxObject* Sender) {
  // Only the editor that is open now is restyled.
  if (!Sender || Sender != FInplaceEditor) return;
  auto* box = dynamic_cast<fmx::TTextBox*>(Sender);
  if (!box) return;
  fmx::TFmxObject* background = box->FindStyleResource("background");
  // When FindStyleResource finds no background, the style tree is searched by style name.
  if (!background) background = FindStyleNamed(box, "background");
  if (auto* object = dynamic_cast<fmx::TStyleObject*>(background)) object->ClearSource();
}

bool TQUVFMXCustomTreeView::CloseInplaceEditor(bool ACancel) {
  // With nothing open, the close succeeds at once.
  if (!FUpdateNode || FUpdateNodeColumn == -1 || !FInplaceEditor) return true;
  TQUVFMXTreeViewVirtualNode* node = FUpdateNode;
  const int column = FUpdateNodeColumn;
  fmx::TControl* editor = FInplaceEditor;
  std::string value;
  // A cancel leaves the value empty. Otherwise it is read from the text value, or from the text of
  // the selected list item.
  if (!ACancel) {
    if (fmx::ITextValue* text = editor->TextValue())
      value = text->GetText();
    else if (fmx::ISelectedValue* selected = editor->SelectedValue())
      if (fmx::TListBoxItem* item = selected->GetSelected()) value = item->Text();
  }
  bool canClose = true;
  // A refused close skips the update and keeps the editor, but the view is still rebuilt below.
  DoCloseInplaceEditor(node, column, editor, ACancel, canClose);
  if (canClose) {
    bool canUpdate = true;
    // The handler receives the value by reference and may change what is stored.
    DoBeforeUpdateNode(node, column, value, canUpdate);
    // The node may have gone in the event.
    if (canUpdate && !ACancel && FUpdateNode == node) {
      if (TQUVFMXTreeViewNode* persistent = node->Node()) {
        // FUpdateCount stays raised while SetText runs, so UpdateInplaceEditorPosition does
        // nothing then. The catch lowers it again before rethrowing.
        ++FUpdateCount;
        try {
          persistent->SetText(column, value);
        } catch (...) {
          --FUpdateCount;
          throw;
        }
        --FUpdateCount;
      }
      // A node with no persistent node gets no SetText, but the after-update and changed events
      // still fire.
      DoAfterUpdateNode(node, column);
      DoNodeChanged(node);
    }
    // The editor is dropped after a commit and after a cancel alike.
    DropInplaceEditor();
  }
  ResetNodes(false);
  UpdateTreeView();
  Repaint();
  // A refused close keeps the focus in the editor.
  if (canClose || !FInplaceEditor)
    SetFocus();
  else
    FInplaceEditor->SetFocus();
  return canClose;
}

void TQUVFMXCustomTreeView::HandleDialogKey(uint16_t& Key, fmx::TShiftState Shift) {
  if (!IsEditing()) return;
  // Return closes only a TEdit; Escape, Tab and F2 close any editor. Escape cancels, and the other
  // keys commit.
  const bool edit = dynamic_cast<fmx::TEdit*>(FInplaceEditor) != nullptr;
  if (Key != fmx::vk::Escape && Key != fmx::vk::Tab && Key != vkF2 && !(Key == fmx::vk::Return && edit))
    return;
  FCloseWithDialogKey = true;
  const int column = FUpdateNodeColumn;
  if (!CloseInplaceEditor(Key == fmx::vk::Escape)) {
    Key = 0;  // the refused editor keeps the key and the focus
    return;
  }
  // After a successful close, only Tab goes on to open another editor.
  if (Key != fmx::vk::Tab || !FFocusedNode) return;
  TQUVFMXTreeViewInteraction& in = *Interaction();
  bool extended = false;
  DoIsNodeExtended(FFocusedNode, extended);
  // This moves to a neighbouring node and makes it the only selected node, without selection
  // events. It scrolls the node to the bottom going forward and to the top going back, then edits
  // the first or last editable column, or column 0 for an extended node. A null node is skipped,
  // and so is an extended node when ExtendedEditable is off, which leaves no editor open.
  auto moveTo = [&](TQUVFMXTreeViewVirtualNode* ANode, bool AForward) {
    if (!ANode) return;
    bool nodeExtended = false;
    DoIsNodeExtended(ANode, nodeExtended);
    if (nodeExtended && !in.ExtendedEditable()) return;
    FFocusedNode = ANode;
    FSelectedNodes.Clear();
    FSelectedNodes.Add(ANode);
    ScrollToVirtualNode(ANode, true, AForward ? tvnspBottom : tvnspTop);
    HandleNodeEditing(ANode, nodeExtended ? 0 : AForward ? GetFirstEditableColumn() : GetLastEditableColumn());
  };
  // Example: with editable columns 1 and 3, Shift+Tab in column 3 edits column 1 of the same node,
  // while Shift+Tab in column 1 goes to the previous node's column 3.
  if (Shift.Contains(fmx::ssShift)) {
    if (column <= GetFirstEditableColumn() || extended)
      moveTo(GetPreviousFocusableNode(FFocusedNode), false);
    else
      HandleNodeEditing(FFocusedNode, GetPreviousEditableColumn(column));
  } else {
    // Example: with editable columns 1 and 3, Tab in column 1 edits column 3, while Tab in column
    // 3 goes to the next node's column 1.
    if (column < GetLastEditableColumn() && !extended) {
      EditVirtualNode(FFocusedNode, GetNextEditableColumn(column));
      if (IsEditing()) FCloseWithDialogKey = false;
      Key = 0;
      return;
    }
    moveTo(GetNextFocusableNode(FFocusedNode), true);
  }
  // The Tab's release goes to the new editor, so nothing waits for it.
  if (IsEditing()) FCloseWithDialogKey = false;
  Repaint();
  Key = 0;
}

// ---- Editor events

void TQUVFMXCustomTreeView::DoBeforeOpenInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                      bool& ACanOpen) {
  if (OnBeforeOpenInplaceEditor) OnBeforeOpenInplaceEditor(this, ANode, AColumn, ACanOpen);
}

void TQUVFMXCustomTreeView::DoGetInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ATransparent,
                                               TQUVFMXTreeViewInplaceEditorClass& AInplaceEditorClass) {
  if (OnGetInplaceEditor) OnGetInplaceEditor(this, ANode, AColumn, ATransparent, AInplaceEditorClass);
}

void TQUVFMXCustomTreeView::DoAfterOpenInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                     fmx::TControl* AInplaceEditor, fmx::TRectF AInplaceEditorRect) {
  if (OnAfterOpenInplaceEditor) OnAfterOpenInplaceEditor(this, ANode, AColumn, AInplaceEditor, AInplaceEditorRect);
}

void TQUVFMXCustomTreeView::DoCloseInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                 fmx::TControl* AInplaceEditor, bool ACancelled, bool& ACanClose) {
  if (OnCloseInplaceEditor) OnCloseInplaceEditor(this, ANode, AColumn, AInplaceEditor, ACancelled, ACanClose);
}

void TQUVFMXCustomTreeView::DoBeforeUpdateNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, std::string& AText,
                                               bool& ACanUpdate) {
  if (OnBeforeUpdateNode) OnBeforeUpdateNode(this, ANode, AColumn, AText, ACanUpdate);
}

void TQUVFMXCustomTreeView::DoAfterUpdateNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  if (OnAfterUpdateNode) OnAfterUpdateNode(this, ANode, AColumn);
}

void TQUVFMXCustomTreeView::DoNodeChanged(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnNodeChanged) OnNodeChanged(this, ANode);
}
