/*
 * A toolbar that lines its child controls up in a row, draws a background with an optional drag
 * grip, and lets the user hide children and show them again through an options menu.
 * UpdateControls is the hub: changes to children, spacing, alignment or auto-size all end there.
 * It numbers children through TagString, places the visible ones left to right, puts the options
 * button last and, with AutoSize, fits the bar. Hiding takes a child out of the bar into
 * FHiddenControls with a screenshot and its number; showing puts it back near that number.
 * FBlockUpdate keeps UpdateControls from running while children move, and the appearance and
 * options-menu objects call back into the bar that owns them.
 */
#include "controls/FMX.QUVToolBar.h"

#include <algorithm>
#include <cmath>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVToolBarPickers.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Registered so that controls of these classes can be made from their class, as AddControlClass
// and the cloning in Assign do.
const bool GClassesRegistered = [] {
  rtl::RegisterClass<TQUVFMXToolBar>();
  rtl::RegisterClass<TQUVFMXToolBarButton>();
  rtl::RegisterClass<TQUVFMXToolBarSeparator>();
  // The pickers too, so that a toolbar's Assign can clone them.
  rtl::RegisterClass<TQUVFMXToolBarFontNamePicker>();
  rtl::RegisterClass<TQUVFMXToolBarFontSizePicker>();
  rtl::RegisterClass<TQUVFMXToolBarColorPicker>();
  rtl::RegisterClass<TQUVFMXToolBarBitmapPicker>();
  return true;
}();

// Orders controls by the integer value of their TagString (EConvertError for another text).
bool TagLess(const TControl* A, const TControl* B) {
  return rtl::StrToInt(A->TagString()) < rtl::StrToInt(B->TagString());
}

// A new control of AControl's class with its place, look settings and tag; the kit's elements
// also take their own values through Assign. Nullptr for a class that cannot be made by name.
TControl* CloneControl(TControl& AControl, rtl::TComponent* AOwner) {
  // Made through the class registry, so any registered control can be cloned. Ownership passes
  // from the smart pointer to AOwner through InsertComponent.
  std::unique_ptr<rtl::TObject> made = rtl::CreateRegisteredObject(AControl.ClassType());
  if (!made || !made->Is<TControl>()) return nullptr;
  auto* clone = static_cast<TControl*>(made.release());
  AOwner->InsertComponent(clone);
  clone->SetAlign(AControl.Align());
  clone->Margins().SetRect(AControl.Margins().Rect());
  clone->Padding().SetRect(AControl.Padding().Rect());
  clone->SetBounds(AControl.Position().X, AControl.Position().Y, AControl.Width(), AControl.Height());
  clone->SetVisible(AControl.Visible());
  clone->SetEnabled(AControl.Enabled());
  clone->SetOpacity(AControl.Opacity());
  clone->SetHint(AControl.Hint());
  clone->SetShowHint(AControl.ShowHint());
  clone->SetTagString(AControl.TagString());
  // Only the kit's own elements copy their further values through Assign; other controls get the
  // common settings above.
  if (AControl.Is<TQUVFMXCustomToolBarElement>()) clone->Assign(&AControl);
  return clone;
}

}  // namespace

// ---- Appearance and options menu

TBrush TQUVFMXCustomToolBarAppearance::DefaultFill() {
  // The default background is a gradient from white to a light grey.
  TBrush fill(TBrushKind::Gradient, TAlphaColors::White);
  TGradient g;
  g.Points = {{TAlphaColors::White, 0}, {0xFFE6E6E6, 1}};
  fill.SetGradient(g);
  return fill;
}

TQUVFMXCustomToolBarAppearance::TQUVFMXCustomToolBarAppearance(TQUVFMXCustomToolBar* AOwner)
    : FOwner(AOwner), FFill(DefaultFill()), FStroke(TBrushKind::Solid, TAlphaColors::Gray) {
  // Brush changes only repaint the bar; spacing and grip changes below also lay it out again.
  FFill.OnChanged = [this] { FOwner->Repaint(); };
  FStroke.OnChanged = [this] { FOwner->Repaint(); };
}

void TQUVFMXCustomToolBarAppearance::Assign(rtl::TPersistent* Source) {
  if (!Source || !Source->Is<TQUVFMXCustomToolBarAppearance>()) return;
  auto& s = *static_cast<TQUVFMXCustomToolBarAppearance*>(Source);
  // The copies repaint through the brushes' notices; nothing is laid out.
  FFill = s.FFill;
  FStroke = s.FStroke;
  FHorizontalSpacing = s.FHorizontalSpacing;
  FVerticalSpacing = s.FVerticalSpacing;
  FDragGripColor = s.FDragGripColor;
  FDragGrip = s.FDragGrip;
}

void TQUVFMXCustomToolBarAppearance::SetHorizontalSpacing(float AValue) {
  if (FHorizontalSpacing == AValue) return;
  FHorizontalSpacing = AValue;
  FOwner->UpdateControls();
}

void TQUVFMXCustomToolBarAppearance::SetVerticalSpacing(float AValue) {
  if (FVerticalSpacing == AValue) return;
  FVerticalSpacing = AValue;
  FOwner->UpdateControls();
}

void TQUVFMXCustomToolBarAppearance::SetDragGrip(bool AValue) {
  if (FDragGrip == AValue) return;
  FDragGrip = AValue;
  FOwner->UpdateControls();
}

void TQUVFMXCustomToolBarAppearance::SetDragGripColor(TAlphaColor AValue) {
  if (FDragGripColor == AValue) return;
  FDragGripColor = AValue;
  // The grip colour affects drawing only, so no layout is needed.
  FOwner->Repaint();
}

void TQUVFMXCustomToolBarOptionsMenu::Assign(rtl::TPersistent* Source) {
  if (!Source || !Source->Is<TQUVFMXCustomToolBarOptionsMenu>()) return;
  auto& s = *static_cast<TQUVFMXCustomToolBarOptionsMenu*>(Source);
  FShowItemText = s.FShowItemText;
  FShowItemBitmap = s.FShowItemBitmap;
  FShowButton = s.FShowButton;
  FItemBitmapWidth = s.FItemBitmapWidth;
  FAutoItemBitmapWidth = s.FAutoItemBitmapWidth;
}

void TQUVFMXCustomToolBarOptionsMenu::SetShowButton(bool AValue) {
  FShowButton = AValue;
  // Shows or hides the options button at once, when the bar still has one.
  if (TQUVFMXToolBarButton* button = FOwner->GetOptionsMenuButtonControl()) button->SetVisible(AValue);
}

// ---- Options menu item

void TQUVFMXToolBarOptionMenuItem::ApplyStyle() {
  TMenuItem::ApplyStyle();
  // While InitializeOptionsMenu measures an item, FCalculate is on and the style is left as
  // loaded.
  if (FCalculate) return;
  auto* shortcut = dynamic_cast<TControl*>(FindStyleResource("shortcut"));
  auto* text = dynamic_cast<TText*>(FindStyleResource("text"));
  auto* checkmark = dynamic_cast<TControl*>(FindStyleResource("checkmark"));
  auto* image = dynamic_cast<TImage*>(FindStyleResource("bitmap"));
  auto* glyph = dynamic_cast<TControl*>(FindStyleResource("glyph"));
  // All five style parts are needed; if any is missing, the item keeps the style's own
  // arrangement.
  if (!shortcut || !text || !checkmark || !image || !glyph) return;
  // An item without text loses the text margins, so it shows only its picture.
  if (Text().empty()) {
    text->Margins().SetLeft(0);
    text->Margins().SetRight(0);
  }
  checkmark->SetAlign(TAlignLayout::Left);
  image->SetAlign(TAlignLayout::Client);
  image->SetHitTest(false);
  glyph->SetHitTest(false);
  // Every item gets the same glyph width, set by InitializeOptionsMenu, so the pictures line up in
  // one column.
  glyph->SetWidth(FGlyphWidth);
  shortcut->SetVisible(false);
}

// ---- TQUVFMXCustomToolBar

TQUVFMXCustomToolBar::TQUVFMXCustomToolBar(rtl::TComponent* AOwner) : TControl(AOwner) {
  // A press on the grip keeps the mouse while it moves.
  SetAutoCapture(true);
  // The options button is grey with a blue hover and a steel-blue press, and it is neither stored
  // nor copied, so Assign skips it and each bar makes its own.
  auto* button = new TQUVFMXToolBarButton(this);
  TQUVFMXToolBarButtonAppearance& a = button->Appearance();
  a.NormalFill() = TBrush(TBrushKind::Solid, 0xFFD3D3D3);
  a.HoverFill() = a.NormalFill();
  a.HoverFill().SetColor(0xFFADD8E6);
  a.DownFill() = a.NormalFill();
  a.DownFill().SetColor(0xFFB0C4DE);
  a.DisabledFill() = a.NormalFill();
  a.DisabledFill().SetColor(0xFF808080);
  a.SetShowInnerStroke(false);
  a.SetXRadius(0);
  a.SetYRadius(0);
  button->Margins().SetRect({0, 3, 3, 3});
  button->SetCanCopy(false);
  button->SetWidth(17);
  button->SetText("");
  button->SetStored(false);
  button->OnClick = [this](TFmxObject*) { OptionsButtonClick(); };
  TQUVFMXBitmapHelper::LoadFromResource(button->Bitmap(), "QUVFMXTOOLBAROPTIONSMENU");
  TQUVFMXBitmapHelper::LoadFromResource(button->BitmapLarge(), "QUVFMXTOOLBAROPTIONSMENULARGE");
  // The automatic menu is a child of the button and is rebuilt each time it is shown.
  FAutoOptionsMenu = new TPopupMenu(this);
  FAutoOptionsMenu->SetStored(false);
  button->AddObject(FAutoOptionsMenu);
  FOptionsMenuButton = button;
  AddObject(button);
}

TQUVFMXCustomToolBar::~TQUVFMXCustomToolBar() {
  // Set first, so detaching elements and removing children during destruction do not lay the bar
  // out.
  FBlockUpdate = true;
  // The hidden controls stay their owners'; none of them calls this bar any more.
  for (auto& record : FHiddenControls) {
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(record->Control())) element->DetachFromToolBar();
    record->Control()->RemoveFreeNotification(this);
  }
  FHiddenControls.clear();
  // Children are detached too, so none calls back into a bar that is being destroyed.
  for (TFmxObject* child : ChildList())
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(child)) element->DetachFromToolBar();
}

std::string TQUVFMXCustomToolBar::GetVersion() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 0, 1, 2);
}

void TQUVFMXCustomToolBar::Assign(rtl::TPersistent* Source) {
  // Any other source is left to the base class.
  if (!Source || !Source->Is<TQUVFMXCustomToolBar>()) {
    TControl::Assign(Source);
    return;
  }
  auto& s = *static_cast<TQUVFMXCustomToolBar*>(Source);
  SetAutoSize(s.FAutoSize);
  SetAutoAlign(s.FAutoAlign);
  FAppearance.Assign(&s.FAppearance);
  // A copy of the source's list is walked, and each clone is appended in source order.
  const std::vector<TFmxObject*> children = s.ChildList();
  for (TFmxObject* child : children) {
    if (!child->Is<TControl>()) continue;
    if (auto* button = dynamic_cast<TQUVFMXDefaultToolBarButton*>(child); button && !button->CanCopy()) continue;
    auto* sourceButton = dynamic_cast<TQUVFMXDefaultToolBarButton*>(child);
    // The source button's FApplyName is off only while it is cloned, and it is turned back on on
    // both paths, also when cloning throws.
    if (sourceButton) sourceButton->FApplyName = false;
    TControl* clone = nullptr;
    try {
      clone = CloneControl(*static_cast<TControl*>(child), this);
    } catch (...) {
      if (sourceButton) sourceButton->FApplyName = true;
      throw;
    }
    if (sourceButton) sourceButton->FApplyName = true;
    if (clone) AddControl(clone, -1);
  }
}

// ---- Properties

void TQUVFMXCustomToolBar::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  UpdateControls();
}

void TQUVFMXCustomToolBar::SetAutoAlign(bool AValue) {
  if (FAutoAlign == AValue) return;
  FAutoAlign = AValue;
  UpdateControls();
}

void TQUVFMXCustomToolBar::SetCustomOptionsMenu(TPopupMenu* AValue) {
  if (FCustomOptionsMenu == AValue) return;
  if (FCustomOptionsMenu) FCustomOptionsMenu->RemoveFreeNotification(this);
  FCustomOptionsMenu = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TQUVFMXCustomToolBar::SetState(TQUVFMXToolBarElementState Value) {
  if (FState == Value) return;
  FState = Value;
  // Collected first, then set, so the loop does not walk the child list while elements react to
  // the change.
  std::vector<TQUVFMXCustomToolBarElement*> elements;
  for (TFmxObject* child : ChildList())
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(child)) elements.push_back(element);
  // The hidden ones too, so that one shown again matches the bar.
  for (auto& record : FHiddenControls)
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(record->Control())) elements.push_back(element);
  for (TQUVFMXCustomToolBarElement* element : elements) element->SetState(Value);
  Repaint();
}

void TQUVFMXCustomToolBar::SetTabStop(bool AValue) {
  TControl::SetTabStop(AValue);
  // Tab stop is passed on to every child control.
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) static_cast<TControl*>(child)->SetTabStop(AValue);
}

void TQUVFMXCustomToolBar::SetVisible(bool AValue) {
  TControl::SetVisible(AValue);
  // Visibility, size and transform changes are all reported through OnUpdateDockPanel.
  UpdateDockPanel();
}

void TQUVFMXCustomToolBar::Resize() {
  TControl::Resize();
  UpdateDockPanel();
}

void TQUVFMXCustomToolBar::DoMatrixChanged() {
  TControl::DoMatrixChanged();
  UpdateDockPanel();
}

void TQUVFMXCustomToolBar::UpdateDockPanel() {
  if (OnUpdateDockPanel) OnUpdateDockPanel(this);
}

// ---- Children

TControl* TQUVFMXCustomToolBar::AddControl(TControl* AControl, int AIndex) {
  {
    // Blocked while inserting so the insert's own UpdateControls returns at once, then the bar is
    // laid out once; a negative or too-large index appends.
    TFlagScope block(FBlockUpdate);
    if (AIndex < 0 || AIndex > ChildrenCount() - 1)
      AddObject(AControl);
    else
      InsertObject(AIndex, AControl);
  }
  UpdateControls();
  return AControl;
}

TControl* TQUVFMXCustomToolBar::AddControlClass(const rtl::TClass& AControlClass, int AIndex) {
  // Nullptr for a class the registry cannot make or one that is not a control; otherwise the bar
  // owns the new control.
  std::unique_ptr<rtl::TObject> made = rtl::CreateRegisteredObject(AControlClass);
  if (!made || !made->Is<TControl>()) return nullptr;
  auto* control = static_cast<TControl*>(made.release());
  InsertComponent(control);
  return AddControl(control, AIndex);
}

TQUVFMXToolBarButton* TQUVFMXCustomToolBar::AddButton(float AWidth, float AHeight, const std::string& AResource,
                                                      const std::string& AResourceLarge, const std::string& AText,
                                                      int AIndex) {
  auto* button = new TQUVFMXToolBarButton(this);
  button->SetText(AText);
  // -1 keeps the button's default width or height.
  if (AWidth != -1) button->SetWidth(AWidth);
  if (AHeight != -1) button->SetHeight(AHeight);
  TQUVFMXBitmapHelper::LoadFromResource(button->Bitmap(), AResource);
  TQUVFMXBitmapHelper::LoadFromResource(button->BitmapLarge(), AResourceLarge);
  AddControl(button, AIndex);
  return button;
}

TControl* TQUVFMXCustomToolBar::AddSeparator(int AIndex) { return AddOwned<TQUVFMXToolBarSeparator>(AIndex); }
TControl* TQUVFMXCustomToolBar::AddFontNamePicker(int AIndex) { return AddOwned<TQUVFMXToolBarFontNamePicker>(AIndex); }
TControl* TQUVFMXCustomToolBar::AddFontSizePicker(int AIndex) { return AddOwned<TQUVFMXToolBarFontSizePicker>(AIndex); }
TControl* TQUVFMXCustomToolBar::AddColorPicker(int AIndex) { return AddOwned<TQUVFMXToolBarColorPicker>(AIndex); }
TControl* TQUVFMXCustomToolBar::AddBitmapPicker(int AIndex) { return AddOwned<TQUVFMXToolBarBitmapPicker>(AIndex); }

void TQUVFMXCustomToolBar::DoInsertObject(int AIndex, TFmxObject* AObject) {
  // A hidden control added again is shown among the children, not listed twice.
  if (AObject->Is<TControl>()) RemoveHiddenControl(static_cast<TControl*>(AObject));
  TControl::DoInsertObject(AIndex, AObject);
  UpdateControls();
}

void TQUVFMXCustomToolBar::DoRemoveObject(TFmxObject* AObject) {
  TControl::DoRemoveObject(AObject);
  // An element that leaves the bar for good stops telling it of its changes.
  if (AObject != FHiding)
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(AObject)) element->DetachFromToolBar();
  // No layout while the bar itself is being destroyed.
  if (!IsDestroying()) UpdateControls();
}

void TQUVFMXCustomToolBar::DoRealign() {
  TControl::DoRealign();
  UpdateControls();
}

void TQUVFMXCustomToolBar::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TControl::Notification(AComponent, AOperation);
  if (AOperation != rtl::opRemove) return;
  if (AComponent == FCustomOptionsMenu) FCustomOptionsMenu = nullptr;
  if (AComponent == FAutoOptionsMenu) FAutoOptionsMenu = nullptr;
  if (AComponent == FOptionsMenuButton) FOptionsMenuButton = nullptr;
  // A control being freed is no longer of its class: only its address is compared.
  RemoveHiddenControl(AComponent);
  // Menu items that point to the freed control are cleared, so a later click on them shows
  // nothing.
  if (FAutoOptionsMenu)
    for (int i = 0; i < FAutoOptionsMenu->ItemsCount(); ++i)
      if (auto* item = dynamic_cast<TQUVFMXToolBarOptionMenuItem*>(FAutoOptionsMenu->Items(i));
          item && static_cast<rtl::TComponent*>(item->Control()) == AComponent)
        item->SetControl(nullptr);
}

TQUVFMXToolBarControl* TQUVFMXCustomToolBar::GetHiddenControl(TControl* AControl) const {
  for (auto& record : FHiddenControls)
    if (record->Control() == AControl) return record.get();
  return nullptr;
}

// The position of AControl among the hidden records ordered by their saved numbers, or the number
// of records when it is not hidden. With hidden numbers 5, 2 and 7, the control numbered 5 gives
// 1. A stable sort keeps equal numbers in hiding order.
int TQUVFMXCustomToolBar::GetHiddenControlCount(TControl* AControl) const {
  std::vector<TQUVFMXToolBarControl*> sorted;
  for (auto& record : FHiddenControls) sorted.push_back(record.get());
  std::stable_sort(sorted.begin(), sorted.end(), [](TQUVFMXToolBarControl* A, TQUVFMXToolBarControl* B) {
    return A->ControlIndex() < B->ControlIndex();
  });
  for (size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i]->Control() == AControl) return int(i);
  return int(sorted.size());
}

void TQUVFMXCustomToolBar::RemoveHiddenControl(rtl::TComponent* AControl) {
  auto it = std::find_if(FHiddenControls.begin(), FHiddenControls.end(),
                         [&](const auto& R) { return static_cast<rtl::TComponent*>(R->Control()) == AControl; });
  if (it != FHiddenControls.end()) FHiddenControls.erase(it);
}

std::unique_ptr<TBitmap> TQUVFMXCustomToolBar::Screenshot(TControl& AControl) {
  // Blocked so any realignment the screenshot causes does not lay the bar out.
  TFlagScope block(FBlockUpdate);
  return AControl.MakeScreenshot();
}

// ---- Layout

TRectF TQUVFMXCustomToolBar::BarRect() const {
  const TRectF r = LocalRect();
  // Each edge is taken through QUVIntPart and moved half a unit inward, so a one-unit frame lands
  // on whole pixels.
  return {QUVIntPart(r.Left) + 0.5f, QUVIntPart(r.Top) + 0.5f, QUVIntPart(r.Right) - 0.5f,
          QUVIntPart(r.Bottom) - 0.5f};
}

TRectF TQUVFMXCustomToolBar::DragGripHitRect() const {
  const TRectF bar = BarRect();
  // The grip answers to the mouse over a strip 8 * GripScale() wide and the full bar height; it is
  // drawn 3 units inside that strip at top and bottom.
  return {bar.Left, bar.Top, bar.Left + 8 * GripScale(), bar.Bottom};
}

TRectF TQUVFMXCustomToolBar::DragGripRect() const {
  const TRectF bar = BarRect();
  return {bar.Left + 3, bar.Top + 3, bar.Left + 6 * GripScale(), bar.Bottom - 3};
}

void TQUVFMXCustomToolBar::UpdateControls() {
  if (FBlockUpdate) return;
  TFlagScope block(FBlockUpdate);
  const float hs = FAppearance.HorizontalSpacing(), vs = FAppearance.VerticalSpacing();
  float x = hs;
  // The first control starts after the grip, with 3 extra units when there is no horizontal
  // spacing.
  if (FAppearance.DragGrip()) x = QUVIntPart(DragGripRect().Right) + hs + (hs == 0 ? 3 : 0);
  // A right edge of 50 stays only when no control is visible.
  float right = 50, bottom = 0;
  int counter = 0;
  const std::vector<TFmxObject*> children = ChildList();
  // One visible-list child with an empty TagString makes every child be renumbered 0, 1, 2 in
  // child order. Invisible controls take a number too, and the options button and non-controls
  // take none.
  const bool renumber = std::any_of(children.begin(), children.end(), [&](TFmxObject* C) {
    return C->TagString().empty() && !GetHiddenControl(dynamic_cast<TControl*>(C));
  });
  for (TFmxObject* child : children) {
    if (!child->Is<TControl>()) continue;
    auto* control = static_cast<TControl*>(child);
    // Each child that can adapt to a style follows the bar's setting.
    if (auto* adapt = dynamic_cast<IQUVFMXAdaptToStyle*>(child); adapt && adapt->GetAdaptToStyle() != FAdaptToStyle)
      adapt->SetAdaptToStyle(FAdaptToStyle);
    if (auto* element = dynamic_cast<TQUVFMXCustomToolBarElement*>(child)) {
      // Set again on every pass, so elements added in any way report their changes to this bar.
      element->OnUpdateToolBar = [this](TFmxObject* S) { UpdateToolBar(S); };
      element->OnUpdateToolBarControl = [this](TFmxObject* S) { UpdateToolBarControl(S); };
    }
    if (child == FOptionsMenuButton) continue;
    if (control->TagString().empty() || renumber) control->SetTagString(rtl::IntToStr(counter));
    if (control->Visible()) {
      TBounds& m = control->Margins();
      // Without AutoAlign, controls stay where they are and only their extents are read.
      if (FAutoAlign) control->SetPosition({x + m.Left(), vs + m.Top()});
      bottom = std::max(bottom, control->Position().Y + control->Height() + vs + m.Bottom());
      // With spacing 2, no grip and two visible 20 x 20 buttons without margins, the buttons sit
      // at (2, 2) and (24, 2), x ends at 46 and bottom at 24.
      x = std::max(x, control->Position().X + control->Width() + hs + m.Right());
      right = x;
    }
    ++counter;
  }
  // A bar with no visible control is 30 high.
  if (bottom == 0) bottom = 30;
  if (FOptionsMenuButton && FOptionsMenuButton->Visible()) {
    TQUVFMXToolBarButton& b = *FOptionsMenuButton;
    TBounds& m = b.Margins();
    b.BringToFront();
    // After BringToFront the button is the last child, and its number says so.
    b.SetTagString(rtl::IntToStr(ChildrenCount() - 1));
    // In the example above with AutoSize, the button (width 17, margins 0, 3, 3, 3) sits at x 46
    // and is 18 high. right becomes 66, so a bar aligned to nothing becomes 66 x 24.
    if (FAutoSize)
      b.SetBounds(right + m.Left(), m.Top(), b.Width(), bottom - m.Bottom() - m.Top());
    else
      b.SetBounds(Width() - b.Width() - m.Right(), m.Top(), b.Width(), Height() - m.Bottom() - m.Top());
    right += b.Width() + m.Left() + m.Right();
  }
  if (FAutoSize) {
    // A bar aligned to its parent keeps its width and takes only the height; a free bar takes
    // both.
    if (Align() != TAlignLayout::None)
      SetBounds(Position().X, Position().Y, Width(), bottom);
    else
      SetBounds(Position().X, Position().Y, right, bottom);
  }
}

// ---- Hiding and showing

void TQUVFMXCustomToolBar::UpdateToolBarControl(TFmxObject* Sender) {
  auto* control = dynamic_cast<TControl*>(Sender);
  if (!control) return;
  {
    TFlagScope block(FBlockUpdate);
    if (TQUVFMXToolBarControl* record = GetHiddenControl(control)) {
      const int k = GetHiddenControlCount(control);
      // Shown again at its saved number minus the count of hidden controls with smaller numbers,
      // clamped to the child range. A control numbered 5, with one control numbered 2 still
      // hidden, goes to index 4.
      const int index = std::max(0, std::min(record->ControlIndex() - k, ChildrenCount()));
      RemoveHiddenControl(control);
      InsertObject(index, control);
      control->SetVisible(true);
    } else {
      auto hidden = std::make_unique<TQUVFMXToolBarControl>();
      // The saved number is the control's TagString read as an integer.
      hidden->SetControlIndex(rtl::StrToInt(control->TagString()));
      hidden->SetControl(control);
      // The screenshot is taken before the control is hidden, so it still shows the control for
      // the menu.
      hidden->Bitmap() = *Screenshot(*control);
      // A free notice lets Notification drop the record if the hidden control is freed.
      control->FreeNotification(this);
      FHiddenControls.push_back(std::move(hidden));
      control->SetVisible(false);
      // Marks the control being hidden, so DoRemoveObject keeps it attached and it can ask to be
      // shown again.
      FHiding = control;
      struct TEndHiding {
        TControl*& Hiding;
        ~TEndHiding() { Hiding = nullptr; }
      } endHiding{FHiding};
      RemoveObject(control);
    }
  }
  // Laid out once after the block ends, for either direction.
  UpdateControls();
}

// ---- Options menu

void TQUVFMXCustomToolBar::OptionsButtonClick() {
  // A handler replaces the built-in menu completely.
  if (OnOptionsMenuButtonClick) {
    OnOptionsMenuButtonClick(this);
    return;
  }
  const TQUVFMXToolBarButton& b = *FOptionsMenuButton;
  // The menu opens just below the options button, in screen coordinates.
  const TPointF p = LocalToScreen({b.Position().X, b.Position().Y + b.Height()});
  ShowOptionsMenu(p.X, p.Y);
}

void TQUVFMXCustomToolBar::ShowOptionsMenu(float X, float Y) {
  // A custom menu comes first. The automatic one is rebuilt on each show and opens only if some
  // item survived the filters.
  if (FCustomOptionsMenu) {
    FCustomOptionsMenu->Popup(X, Y);
    return;
  }
  InitializeOptionsMenu();
  DoCustomizeOptionsMenu();
  if (FAutoOptionsMenu && FAutoOptionsMenu->ItemsCount() > 0) FAutoOptionsMenu->Popup(X, Y);
}

void TQUVFMXCustomToolBar::DoCustomizeOptionsMenu() {
  if (OnOptionsMenuCustomize) OnOptionsMenuCustomize(this, FAutoOptionsMenu);
}

void TQUVFMXCustomToolBar::DoCustomizeOptionsMenuItem(TControl* AControl, TMenuItem* AMenuItem) {
  if (OnOptionsMenuItemCustomize) OnOptionsMenuItemCustomize(this, AControl, AMenuItem);
}

void TQUVFMXCustomToolBar::DoCanShowOptionsMenuItem(TControl* AControl, bool& ACanShowItem) {
  if (OnOptionsMenuItemCanShow) OnOptionsMenuItemCanShow(this, AControl, ACanShowItem);
}

void TQUVFMXCustomToolBar::InitializeOptionsMenu() {
  if (!FAutoOptionsMenu) return;
  std::vector<TControl*> controls;
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) controls.push_back(static_cast<TControl*>(child));
  for (auto& record : FHiddenControls) controls.push_back(record->Control());
  // Children and hidden controls are merged and ordered by their numbers, so menu order matches
  // bar order. A TagString that is not a number makes the comparison throw.
  std::stable_sort(controls.begin(), controls.end(), TagLess);
  FAutoOptionsMenu->CloseMenu();
  FAutoOptionsMenu->DeleteChildren();
  FTotalOptionsMenuWidth = 0;
  for (TControl* control : controls) {
    // The options button and separators never get an item, and OnOptionsMenuItemCanShow can skip
    // any other control.
    if (control == FOptionsMenuButton || control->Is<TQUVFMXCustomToolBarSeparator>()) continue;
    bool canShow = true;
    DoCanShowOptionsMenuItem(control, canShow);
    if (!canShow) continue;
    auto* item = new TQUVFMXToolBarOptionMenuItem(FAutoOptionsMenu);
    item->OnApplyStyleLookup = [this](TFmxObject* S) { OptionsMenuItemStyle(S); };
    // Styled first in measuring mode to read the checkmark's width.
    item->FCalculate = true;
    item->OnClick = [this](TFmxObject* S) { OptionsMenuItemClick(S); };
    item->ApplyStyleLookup();
    auto* checkmark = dynamic_cast<TControl*>(item->FindStyleResource("checkmark"));
    float w = checkmark ? checkmark->Width() : 0;
    float bw = 0, bh = 0;
    if (FOptionsMenu.ShowItemBitmap()) {
      // A hidden control uses the screenshot taken when it was hidden; a visible one is captured
      // now.
      if (TQUVFMXToolBarControl* record = GetHiddenControl(control))
        item->Bitmap() = record->Bitmap();
      else
        item->Bitmap() = *Screenshot(*control);
      bw = float(item->Bitmap().Width());
      bh = float(item->Bitmap().Height());
    }
    // Pictures are scaled to at most 20 high with their proportions kept, so 40 x 30 becomes about
    // 26.7 x 20; an empty picture counts as 0.
    if (bw <= 0 || bh <= 0)
      bw = bh = 0;
    else if (bh > 20) {
      bw = bw * 20 / bh;
      bh = 20;
    }
    w += QUVIntPart(bw);
    if (FOptionsMenu.ShowItemText()) {
      if (auto* button = dynamic_cast<TQUVFMXCustomToolBarButton*>(control)) item->SetText(button->AutoOptionsMenuText());
      // A button's menu text comes first, else the control's name.
      if (item->Text().empty()) item->SetText(control->Name());
    }
    item->SetControl(control);
    control->FreeNotification(this);
    // The tick shows whether the control is visible in the bar.
    item->SetIsChecked(control->Visible());
    DoCustomizeOptionsMenuItem(control, item);
    FAutoOptionsMenu->AddObject(item);
    // FTotalOptionsMenuWidth is the widest checkmark-plus-picture of all items.
    FTotalOptionsMenuWidth = std::max(FTotalOptionsMenuWidth, w);
  }
  // Second pass: each item is styled again for real, with either the widest measure or the fixed
  // ItemBitmapWidth as its glyph width.
  for (int i = 0; i < FAutoOptionsMenu->ItemsCount(); ++i)
    if (auto* item = dynamic_cast<TQUVFMXToolBarOptionMenuItem*>(FAutoOptionsMenu->Items(i))) {
      item->NeedStyleLookup();
      item->FCalculate = false;
      item->FGlyphWidth = FOptionsMenu.AutoItemBitmapWidth() ? FTotalOptionsMenuWidth : FOptionsMenu.ItemBitmapWidth();
    }
}

void TQUVFMXCustomToolBar::OptionsMenuItemStyle(TFmxObject* Sender) {
  // Needs a handler and a menu item; items of other classes report no control.
  if (!OnOptionsMenuItemApplyStyle || !Sender->Is<TMenuItem>()) return;
  auto* option = dynamic_cast<TQUVFMXToolBarOptionMenuItem*>(Sender);
  OnOptionsMenuItemApplyStyle(this, option ? option->Control() : nullptr, static_cast<TMenuItem*>(Sender));
}

void TQUVFMXCustomToolBar::OptionsMenuItemClick(TFmxObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  auto* option = dynamic_cast<TQUVFMXToolBarOptionMenuItem*>(item);
  TControl* control = option ? option->Control() : nullptr;
  bool execute = true;
  if (OnOptionsMenuItemClick) OnOptionsMenuItemClick(this, control, item, execute);
  // The handler can clear execute; otherwise the click toggles the control between hidden and
  // shown.
  if (execute) UpdateToolBarControl(control);
}

// ---- Painting and the grip

void TQUVFMXCustomToolBar::Paint() {
  TControl::Paint();
  TCanvas& canvas = *Canvas();
  // The guard restores the canvas's fill and stroke after the bar has painted.
  TCanvasStateGuard guard(canvas);
  canvas.SetFill(FAppearance.Fill());
  canvas.SetStroke(FAppearance.Stroke());
  const TRectF r = BarRect();
  canvas.FillRect(r, 0, 0, AllCorners, AbsoluteOpacity());
  canvas.DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity());
  if (FAppearance.DragGrip()) DrawDragGrip(canvas);
}

void TQUVFMXCustomToolBar::DrawDragGrip(TCanvas& ACanvas) {
  ACanvas.Fill().SetColor(FAppearance.DragGripColor());
  ACanvas.Fill().SetKind(TBrushKind::Solid);
  // Dots are 3 units in the large state, 2 otherwise, and spaced twice their size apart.
  const float d = FState == esLarge ? 3 : 2;
  const TRectF grip = DragGripRect();
  // Counted in floating point: a huge bar has many dots, never an overflowing integer.
  const double count = std::floor(double(std::nearbyint(grip.Bottom)) / double(2 * d));
  // The dots are centred across the grip.
  const float left = (grip.Width() - d) / 2 + grip.Left;
  for (double i = 0; i < count; ++i) {
    const float top = grip.Top + 1 + 2 * d * float(i);
    const TRectF dot(QUVIntPart(left), QUVIntPart(top), QUVIntPart(left + d), QUVIntPart(top + d));
    ACanvas.FillRect(dot, 0, 0, AllCorners, AbsoluteOpacity());
  }
}

void TQUVFMXCustomToolBar::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TControl::MouseDown(Button, Shift, X, Y);
  // Nothing happens without a grip or while a drag is already running.
  if (!FAppearance.DragGrip() || FDragGripMoving) return;
  // Only a press inside the grip's hit strip starts a drag.
  FDragGripDown = DragGripHitRect().Contains({X, Y});
  FDragGripDownPt = {X, Y};
}

void TQUVFMXCustomToolBar::MouseMove(TShiftState Shift, float X, float Y) {
  TControl::MouseMove(Shift, X, Y);
  if (!FAppearance.DragGrip()) return;
  if (FDragGripDown) {
    // The mouse is captured on the first move, not on the press.
    if (!FDragGripMoving) {
      Capture();
      FDragGripMoving = true;
    }
    // The bar moves by the distance from the press point to the current point: pressed at (4, 10)
    // and now at (14, 10), it moves 10 to the right. Because the bar moves with the mouse, the
    // local point stays near the press point.
    const TPointF d = FDragGripDownPt - TPointF(X, Y);
    SetPosition(Position() - d);
    return;
  }
  const bool inside = DragGripHitRect().Contains({X, Y});
  // The cursor is changed only when the mouse crosses into or out of the grip strip.
  if (inside != FInsideDrag) {
    FInsideDrag = inside;
    SetCursor(inside ? crSizeAll : crDefault);
  }
}

void TQUVFMXCustomToolBar::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TControl::MouseUp(Button, Shift, X, Y);
  // Capture is released only if a grip press could have taken it.
  if (FDragGripDown) ReleaseCapture();
  FDragGripDown = false;
  FDragGripMoving = false;
}

void TQUVFMXCustomToolBar::DoMouseLeave() {
  TControl::DoMouseLeave();
  // Leaving resets the cursor, so the next entry into the grip sets it again.
  SetCursor(crDefault);
  FInsideDrag = false;
}

// ---- Style

void TQUVFMXCustomToolBar::SetAdaptToStyle(bool Value) {
  FAdaptToStyle = Value;
  if (Value)
    ApplyFMXStyle();
  else
    ApplyDefaultStyle();
  // Laid out again, so that the children follow the new setting.
  UpdateControls();
}

void TQUVFMXCustomToolBar::ApplyFMXStyle() {
  if (FAdaptToStyle && Scene()) {
    if (TFmxObject* style = TStyleManager::StyleForScene(Scene())) {
      // The scene style's background fill and stroke replace the bar's own.
      FAppearance.Fill() = *TQUVFMXBaseControl::GetStyleBackgroundFill(style);
      FAppearance.Stroke() = *TQUVFMXBaseControl::GetStyleBackgroundStroke(style);
    }
    FAdaptedToStyle = true;
  } else if (FAdaptedToStyle) {
    ApplyDefaultStyle();
    FAdaptedToStyle = false;
  }
  Repaint();
}

void TQUVFMXCustomToolBar::ApplyDefaultStyle() {
  // A dark grey grip, the gradient fill and a grey frame are the bar's own defaults.
  FAppearance.SetDragGripColor(0xFF565656);
  FAppearance.Fill() = TQUVFMXCustomToolBarAppearance::DefaultFill();
  FAppearance.Stroke() = TStrokeBrush(TBrushKind::Solid, TAlphaColors::Gray);
}
