// The single-line edit's buttons container and the style parts beyond its text area.
#include "controls/FMX.QUVCustomEdit.h"

#include <algorithm>

#include "platform/fmx/SelectionPoint.h"
#include "platform/fmx/StdCtrls.h"
#include "platform/fmx/Styles.h"

using namespace fmx;

namespace {
bool IsEditButton(TFmxObject* AObject) { return dynamic_cast<IEditButton*>(AObject) != nullptr; }
}  // namespace

// Runs when a child leaves the buttons content. If the parent is an edit that is not being
// destroyed, the edit measures its buttons again and reapplies its settings. This keeps
// ButtonsWidth and the container's bounds in step with the children that remain.
void TQUVFMXContentEdit::DoRemoveObject(TFmxObject* AObject) {
  TContent::DoRemoveObject(AObject);
  // (A button being freed no longer shows its interface: every removal lays out again.)
  if (auto* edit = dynamic_cast<TQUVFMXCustomEditEx*>(Parent()); edit && !edit->ComponentState().Contains(rtl::csDestroying)) {
    edit->RealignButtonsContainer();
    edit->SettingsChanged();
  }
}

void TQUVFMXCustomEditEx::DoAddObject(TFmxObject* AObject) {
  // Appending goes through DoInsertObject. A button gets the index just past the buttons
  // container's last child, and anything else gets the index past the edit's own last child.
  DoInsertObject(FButtonsContent && IsEditButton(AObject) ? FButtonsContent->ChildrenCount() : ChildrenCount(), AObject);
}

void TQUVFMXCustomEditEx::DoInsertObject(int AIndex, TFmxObject* AObject) {
  // A non-button, or any child added before the "buttons" style part has given a container,
  // becomes an ordinary child of the edit.
  if (!FButtonsContent || !IsEditButton(AObject)) {
    TStyledControl::DoInsertObject(AIndex, AObject);
    return;
  }
  // A button that already sits in the container stays where it is, so inserting it again keeps its
  // index.
  if (AObject->Parent() == FButtonsContent) return;
  // The index is clamped to the container's range: with 3 buttons, index 7 inserts at 3 and index
  // -1 inserts at 0.
  FButtonsContent->InsertObject(std::clamp(AIndex, 0, FButtonsContent->ChildrenCount()), AObject);
  if (auto* control = dynamic_cast<TControl*>(AObject)) control->SetCursor(crArrow);
  // No layout runs for each insertion while the edit is updating or loading.
  if (!IsUpdating() && !IsLoading()) {
    RealignButtonsContainer();
    SettingsChanged();
  }
}

// Adds the widths of the visible controls that are edit buttons; hidden buttons and other children
// count as 0. For example, two visible 20-wide buttons and one hidden button give 40. The result
// is 0 when either style part is missing.
float TQUVFMXCustomEditEx::ButtonsWidth() const {
  if (!FButtonsLayout || !FButtonsContent) return 0;
  float width = 0;
  for (TFmxObject* child : FButtonsContent->ChildList())
    if (auto* control = dynamic_cast<TControl*>(child); control && IsEditButton(child) && control->Visible())
      width += control->Width();
  return width;
}

float TQUVFMXCustomEditEx::LeftButtonsWidth() const { return FLeftLayout ? FLeftLayout->Width() : 0; }

void TQUVFMXCustomEditEx::RealignButtonsContainer() {
  if (!FButtonsLayout || !FButtonsContent) return;
  // The style is shared: the "buttons" part is placed as it would lie at this edit's right
  // edge, as wide as the buttons.
  const float width = ButtonsWidth();
  // For example, edit width 200, right margin 4 and buttons 40 place the container at x 156, 40
  // wide and as tall as the edit.
  FButtonsContent->SetBounds(Width() - FButtonsLayout->Margins().Right() - width, 0, width, Height());
}

// Reads the style parts after a style is applied. The caret colour falls back to black when
// "caretcolor" is not a colour object. The style's font is taken only while the text size still
// equals the default size, so a size set on the edit is kept. Handles are made only when both
// handle resources are selection points.
void TQUVFMXCustomEditEx::ApplyEditParts() {
  FButtonsLayout = dynamic_cast<TControl*>(FindStyleResource("buttons"));
  FLeftLayout = dynamic_cast<TControl*>(FindStyleResource("leftbuttons"));
  const TFmxObject* caretColor = FindStyleResource("caretcolor");
  FCaret.SetDefaultColor(caretColor && caretColor->Is<TColorObject>() ? static_cast<const TColorObject*>(caretColor)->Color()
                                                                        : TAlphaColors::Black);
  if (TFmxObject* font = FindStyleResource("font"); font && font->Is<TFontObject>() &&
                                                    TextSettings().Font().Size() == TFont::DefaultSize)
    DefaultTextSettings().Font() = static_cast<TFontObject*>(font)->Font();
  TFmxObject* left = FindStyleResource("leftselectionpoint");
  TFmxObject* right = FindStyleResource("rightselectionpoint");
  if (left && right && left->Is<TSelectionPoint>() && right->Is<TSelectionPoint>()) MakeSelectionPoints(left);
  RealignButtonsContainer();
}

void TQUVFMXCustomEditEx::FreeEditParts() {
  // Clears the style parts so ButtonsWidth, LeftButtonsWidth and RealignButtonsContainer see none,
  // and sets the caret back to the same black fallback that ApplyEditParts uses.
  FButtonsLayout = FLeftLayout = nullptr;
  FCaret.SetDefaultColor(TAlphaColors::Black);
}

void TQUVFMXCustomEditEx::DeleteSelectionChecked() {
  // The selection is deleted only when ObserversBeforeEdit allows the edit.
  if (ObserversBeforeEdit()) DeleteSelection();
}
