/*
 * Handles the control tree's geometry, layout, focus, input and painting. Bounds changes, child
 * insertion and removal, and the end of an update bracket lead to Realign, which runs
 * AlignControls over the children. BeginUpdate and EndUpdate nest over the whole subtree and hold
 * back both layout and repaint until the outermost end. Painting walks the tree, multiplying each
 * child's matrix onto its parent's and keeping the canvas in a thread-local so Canvas() returns
 * the one in use. Hit testing walks the children in reverse, so the last one painted is hit first.
 */
#include "platform/fmx/Controls.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Menus.h"

namespace fmx {

namespace {
// The canvas the tree is painted on right now (PaintTo may paint away from the scene).
thread_local TCanvas* GPaintCanvas = nullptr;

// Puts back the previous paint canvas when the scope ends, also when painting throws, so nested
// PaintTo calls unwind correctly.
struct TPaintCanvasScope {
  TCanvas* Saved;
  explicit TPaintCanvasScope(TCanvas* ACanvas) : Saved(GPaintCanvas) { GPaintCanvas = ACanvas; }
  ~TPaintCanvasScope() { GPaintCanvas = Saved; }
};
}  // namespace

// ---- TBounds

void TBounds::SetRect(const TRectF& R) {
  // OnChange fires only on an actual change.
  if (FRect == R) return;
  FRect = R;
  if (OnChange) OnChange();
}

void TBounds::Set(float& AField, float AValue) {
  if (AField == AValue) return;
  AField = AValue;
  if (OnChange) OnChange();
}

// ---- Alignment

void AlignControls(const std::vector<TFmxObject*>& AChildren, TRectF R, const TRectF& AWhole) {
  // Children are placed one pass per kind in this order: Most sides take space before plain sides,
  // and Client gets what is left. Within a pass, children go in list order.
  static constexpr TAlignLayout kOrder[] = {
      TAlignLayout::MostTop, TAlignLayout::MostBottom, TAlignLayout::MostLeft,
      TAlignLayout::MostRight, TAlignLayout::Top, TAlignLayout::Bottom, TAlignLayout::Left,
      TAlignLayout::Right, TAlignLayout::Client, TAlignLayout::Contents, TAlignLayout::Center,
      TAlignLayout::VertCenter, TAlignLayout::HorzCenter, TAlignLayout::Horizontal,
      TAlignLayout::Vertical};
  for (TAlignLayout align : kOrder) {
    for (TFmxObject* obj : AChildren) {
      if (!obj->Is<TControl>()) continue;
      auto* c = static_cast<TControl*>(obj);
      // Hidden children take no space.
      if (c->Align() != align || !c->Visible()) continue;
      const TRectF& m = c->Margins().Rect();
      float w = c->Width(), h = c->Height();
      switch (align) {
        case TAlignLayout::None: break;
        case TAlignLayout::Top:
        case TAlignLayout::MostTop:
          // Full remaining width minus the side margins, at the child's own height. The rest
          // shrinks by the height plus both vertical margins: a 20-high child with margins of 5
          // moves R.Top down by 30.
          c->SetBounds(R.Left + m.Left, R.Top + m.Top, R.Width() - m.Left - m.Right, h);
          R.Top += h + m.Top + m.Bottom;
          break;
        case TAlignLayout::Bottom:
        case TAlignLayout::MostBottom:
          c->SetBounds(R.Left + m.Left, R.Bottom - m.Bottom - h, R.Width() - m.Left - m.Right, h);
          R.Bottom -= h + m.Top + m.Bottom;
          break;
        case TAlignLayout::Left:
        case TAlignLayout::MostLeft:
          c->SetBounds(R.Left + m.Left, R.Top + m.Top, w, R.Height() - m.Top - m.Bottom);
          R.Left += w + m.Left + m.Right;
          break;
        case TAlignLayout::Right:
        case TAlignLayout::MostRight:
          c->SetBounds(R.Right - m.Right - w, R.Top + m.Top, w, R.Height() - m.Top - m.Bottom);
          R.Right -= w + m.Left + m.Right;
          break;
        case TAlignLayout::Client:
          // Client fills the rest but does not shrink R, so a second Client child overlaps the
          // first.
          c->SetBounds(R.Left + m.Left, R.Top + m.Top, R.Width() - m.Left - m.Right,
                       R.Height() - m.Top - m.Bottom);
          break;
        case TAlignLayout::Contents:
          // Contents ignores earlier children and the padding, using the whole local rectangle.
          c->SetBounds(AWhole.Left + m.Left, AWhole.Top + m.Top, AWhole.Width() - m.Left - m.Right,
                       AWhole.Height() - m.Top - m.Bottom);
          break;
        case TAlignLayout::Center:
          // Center ignores the margins.
          c->SetBounds(R.Left + (R.Width() - w) / 2, R.Top + (R.Height() - h) / 2, w, h);
          break;
        case TAlignLayout::VertCenter:
          c->SetBounds(R.Left + m.Left, R.Top + (R.Height() - h) / 2, R.Width() - m.Left - m.Right, h);
          break;
        case TAlignLayout::HorzCenter:
          c->SetBounds(R.Left + (R.Width() - w) / 2, R.Top + m.Top, w, R.Height() - m.Top - m.Bottom);
          break;
        case TAlignLayout::Horizontal:
          // Horizontal and Vertical keep the child's own position on the other axis.
          c->SetBounds(R.Left + m.Left, c->Position().Y, R.Width() - m.Left - m.Right, h);
          break;
        case TAlignLayout::Vertical:
          c->SetBounds(c->Position().X, R.Top + m.Top, w, R.Height() - m.Top - m.Bottom);
          break;
      }
    }
  }
}

// ---- TControl

TPointF TControl::LocalToScreen(TPointF P) const {
  TPointF scene = LocalToAbsolute(P);
  // Without a scene, scene coordinates stand for screen ones.
  return Scene() ? Scene()->ClientToScreen(scene) : scene;
}

TPointF TControl::ScreenToLocal(TPointF P) const {
  return AbsoluteToLocal(Scene() ? Scene()->ScreenToClient(P) : P);
}

TControl::TControl(rtl::TComponent* AOwner) : TFmxObject(AOwner) {
  // Margins change the parent's layout, padding this control's own.
  FMargins.OnChange = [this] { ParentRealign(); };
  FPadding.OnChange = [this] { Realign(); };
}

TControl::~TControl() {
  Destroying();
  DeleteChildren();
}

void TControl::SetBounds(float X, float Y, float AWidth, float AHeight) {
  // Negative sizes clamp to 0.
  AWidth = std::max(AWidth, 0.0f);
  AHeight = std::max(AHeight, 0.0f);
  bool moved = X != FPosition.X || Y != FPosition.Y;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  if (!moved && !resized) return;
  // Repaints before and after the change, so both the old and the new area are redrawn.
  Repaint();
  FPosition = {X, Y};
  FWidth = AWidth;
  FHeight = AHeight;
  if (moved) DoMatrixChanged();
  if (resized) Resize();
  // Only a resize of an aligned control changes the parent's layout; a move does not.
  if (resized && FAlign != TAlignLayout::None) ParentRealign();
  AbsoluteChanged();
  Repaint();
}

void TControl::SetScale(TPointF AValue) {
  if (AValue == FScale) return;
  Repaint();
  FScale = AValue;
  DoMatrixChanged();
  AbsoluteChanged();
  Repaint();
}

TMatrix TControl::LocalMatrix() const {
  // Scaling comes before translation: local (2, 3) with scale 2 and position (10, 10) lands at
  // (14, 16) in the parent.
  return TMatrix::CreateScaling(FScale.X, FScale.Y) *
         TMatrix::CreateTranslation(FPosition.X, FPosition.Y);
}

TMatrix TControl::AbsoluteMatrix() const {
  TControl* p = ParentControl();
  // Recurses up through parent controls; a parent that is not a control ends the chain.
  return p ? LocalMatrix() * p->AbsoluteMatrix() : LocalMatrix();
}

TRectF TControl::AbsoluteRect() const { return TransformRect(LocalRect(), AbsoluteMatrix()); }

TControl* TControl::ParentControl() const {
  TFmxObject* p = Parent();
  return p && p->Is<TControl>() ? static_cast<TControl*>(p) : nullptr;
}

void TControl::AbsoluteChanged() {
  DoAbsoluteChanged();
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) static_cast<TControl*>(child)->AbsoluteChanged();
}

void TControl::SetAlign(TAlignLayout AValue) {
  if (FAlign == AValue) return;
  FAlign = AValue;
  ParentRealign();
}

void TControl::ParentRealign() {
  // Asks the parent to lay out its children again, except while this control is being destroyed.
  if (Parent() && !IsDestroying()) Parent()->ChildLayoutChanged();
}

void TControl::Realign() {
  // During an update, loading or destruction, the layout is only marked as owed; EndUpdate or
  // Loaded carries it out later.
  if (FUpdating > 0 || IsLoading() || IsDestroying()) {
    FNeedAlign = true;
    return;
  }
  // FRealigning stops a realign that its own layout sets off again.
  if (FRealigning) return;
  TRealigningScope scope(FRealigning);
  FNeedAlign = false;
  DoRealign();
}

// Children are laid out in the padded rectangle, and Contents children in the whole one.
void TControl::DoRealign() { AlignControls(ChildList(), FPadding.PaddingRect(LocalRect()), LocalRect()); }

void TControl::Resize() {
  if (OnResize) OnResize(this);
  Realign();
}

void TControl::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  // Repaints while still visible, because Repaint does nothing once the control is hidden.
  if (!AValue) Repaint();
  FVisible = AValue;
  if (!AValue && Scene()) {
    // A hidden control keeps neither focus nor capture.
    TControl* focused = Scene()->GetFocused();
    // Drops the focus when it is on this control or any control inside it.
    for (TControl* c = focused; c; c = c->ParentControl())
      if (c == this) Scene()->SetFocused(nullptr);
    if (Scene()->GetCaptured() == this) Scene()->SetCaptured(nullptr);
  }
  if (FAlign != TAlignLayout::None) ParentRealign();
  VisibleChanged();
  Repaint();
}

void TControl::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  EnabledChanged();
  Repaint();
}

bool TControl::AbsoluteEnabled() const {
  // A control is disabled if it or any ancestor control is.
  for (const TControl* c = this; c; c = c->ParentControl())
    if (!c->FEnabled) return false;
  return true;
}

void TControl::SetOpacity(float AValue) {
  // Clamped to 0..1; AbsoluteOpacity multiplies up the chain, so 0.5 under 0.5 gives 0.25.
  AValue = std::clamp(AValue, 0.0f, 1.0f);
  if (FOpacity == AValue) return;
  FOpacity = AValue;
  Repaint();
}

float TControl::AbsoluteOpacity() const {
  TControl* p = ParentControl();
  return p ? FOpacity * p->AbsoluteOpacity() : FOpacity;
}

void TControl::SetClipChildren(bool AValue) {
  if (FClipChildren == AValue) return;
  FClipChildren = AValue;
  Repaint();
}

bool TControl::IsFocused() const { return Scene() && Scene()->GetFocused() == this; }

void TControl::SetFocus() {
  // Focus needs a focusable, enabled control in a scene, with every ancestor visible.
  if (!FCanFocus || !Scene() || IsFocused() || !AbsoluteEnabled()) return;
  for (const TControl* c = this; c; c = c->ParentControl())
    if (!c->FVisible) return;
  Scene()->SetFocused(this);
}

void TControl::ResetFocus() {
  if (IsFocused()) Scene()->SetFocused(nullptr);
}

void TControl::Capture() {
  if (Scene()) Scene()->SetCaptured(this);
}

void TControl::ReleaseCapture() {
  if (Scene() && Scene()->GetCaptured() == this) Scene()->SetCaptured(nullptr);
}

void TControl::SetMouseOver(bool AValue) {
  if (FIsMouseOver == AValue) return;
  FIsMouseOver = AValue;
  if (AValue)
    DoMouseEnter();
  else
    DoMouseLeave();
}

void TControl::BeginUpdate() {
  // The bracket covers the whole subtree: each child's count rises too.
  ++FUpdating;
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) static_cast<TControl*>(child)->BeginUpdate();
}

void TControl::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (FUpdating == 0) return;
  // Every child's bracket and this one end even when a child's end raises; the first
  // failure travels on.
  std::exception_ptr failure;
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) {
      try {
        static_cast<TControl*>(child)->EndUpdate();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
  // The count drops before any rethrow, so a failing child never leaves this control stuck in an
  // update.
  const bool outermost = --FUpdating == 0;
  if (failure) std::rethrow_exception(failure);
  if (!outermost) return;
  // Only the outermost end lays out and repaints.
  Realign();
  Repaint();
}

void TControl::Repaint() {
  // During an update nothing is queued; the outermost EndUpdate repaints.
  if (!Scene() || !FVisible || FUpdating > 0 || IsDestroying()) return;
  TRectF r = AbsoluteRect();
  // Grown by one pixel on each side: a 10 by 10 control queues a 12 by 12 rectangle.
  r.Inflate(1, 1);
  Scene()->AddUpdateRect(r);
}

TCanvas* TControl::Canvas() const {
  // While a paint is running, the canvas in use takes precedence over the scene's.
  if (GPaintCanvas) return GPaintCanvas;
  return Scene() ? Scene()->GetCanvas() : nullptr;
}

void TControl::PaintTree(TCanvas& ACanvas, const TMatrix& AParentMatrix) {
  if (!FVisible) return;
  // A hidden control paints neither itself nor its children.
  PaintWithMatrix(ACanvas, LocalMatrix() * AParentMatrix);
}

void TControl::PaintWithMatrix(TCanvas& ACanvas, const TMatrix& AMatrix) {
  TPaintCanvasScope scope(&ACanvas);
  PrepareForPaint();
  ACanvas.SetMatrix(AMatrix);
  if (OnPainting) OnPainting(this, ACanvas, LocalRect());
  Paint();
  if (OnPaint) OnPaint(this, ACanvas, LocalRect());
  if (ChildList().empty()) return;
  if (FClipChildren) {
    ACanvas.SaveState();
    ACanvas.SetMatrix(AMatrix);
    ACanvas.IntersectClipRect(LocalRect());
  }
  // Children paint in list order, so later ones lie on top.
  for (TFmxObject* child : ChildList())
    if (child->Is<TControl>()) static_cast<TControl*>(child)->PaintTree(ACanvas, AMatrix);
  if (FClipChildren) ACanvas.RestoreState();
  // Each child leaves its own matrix on the canvas, so this control's matrix is set again for the
  // caller.
  ACanvas.SetMatrix(AMatrix);
}

void TControl::PaintTo(TCanvas& ACanvas, const TRectF& ARect) {
  TMatrix m = ACanvas.Matrix();
  // Maps local coordinates onto ARect in the canvas's current space: a 100 by 50 control painted
  // into (10, 10, 210, 110) is scaled by 2 both ways and shifted by 10. A control of zero size
  // keeps the canvas matrix.
  if (FWidth > 0 && FHeight > 0) m = TMatrix::CreateScaling(ARect.Width() / FWidth, ARect.Height() / FHeight) *
                                     TMatrix::CreateTranslation(ARect.Left, ARect.Top) * m;
  // The guard puts back the state the paint leaves behind.
  TCanvasStateGuard guard(ACanvas);
  PaintWithMatrix(ACanvas, m);
}

std::unique_ptr<TBitmap> TControl::MakeScreenshot() {
  // The size is rounded to whole pixels; an empty bitmap is returned unpainted.
  auto bmp = std::make_unique<TBitmap>(int(std::nearbyint(FWidth)), int(std::nearbyint(FHeight)));
  if (bmp->IsEmpty()) return bmp;
  TCanvas& c = bmp->Canvas();
  if (c.BeginScene()) {
    c.Clear(TAlphaColors::Null);
    PaintTo(c, LocalRect());
    c.EndScene();
  }
  return bmp;
}

TControl* TControl::ObjectAtPoint(TPointF AScenePoint) {
  // A hidden or disabled control takes no hits, and neither do its children.
  if (!FVisible || !FEnabled) return nullptr;
  TPointF local = AbsoluteToLocal(AScenePoint);
  // A clipping control blocks hits outside itself, including on its children.
  if (FClipChildren && !LocalRect().Contains(local)) return nullptr;
  const auto& children = ChildList();
  // Last child first, matching the paint order, so the topmost child wins.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->Is<TControl>())
      if (TControl* hit = static_cast<TControl*>(*it)->ObjectAtPoint(AScenePoint)) return hit;
  // Children take precedence over this control; with HitTest off, the point passes on to controls
  // below.
  if (FHitTest && PointInObjectLocal(local.X, local.Y)) return this;
  return nullptr;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  // A press focuses a focusable control before OnMouseDown runs.
  if (FCanFocus) SetFocus();
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) {
    FPressed = true;
    // A double press fires DblClick on the press itself; Click still follows on the release.
    if (Shift.Contains(ssDouble)) DblClick();
  }
}

void TControl::CMGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

void TControl::MouseMove(TShiftState Shift, float X, float Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::SetPopupMenu(TPopupMenu* AValue) {
  if (FPopupMenu == AValue) return;
  // Moves the free notification from the old menu to the new one, so that Notification clears
  // FPopupMenu when the menu is freed.
  if (FPopupMenu) RemoveFreeNotification(static_cast<rtl::TComponent*>(FPopupMenu));
  FPopupMenu = AValue;
  if (AValue) FreeNotification(static_cast<rtl::TComponent*>(AValue));
}

void TControl::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TFmxObject::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == static_cast<rtl::TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  // A right release inside the control shows the menu at that screen point and skips the click
  // handling.
  if (Button == TMouseButton::mbRight && FPopupMenu && PointInObjectLocal(X, Y)) {
    ShowPopupMenu(*FPopupMenu, LocalToScreen({X, Y}));
    return;
  }
  // Click needs a left press that began here and a release inside the control.
  if (Button == TMouseButton::mbLeft && FPressed) {
    FPressed = false;
    if (PointInObjectLocal(X, Y)) Click();
  }
}

void TControl::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, Handled);
}

void TControl::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
}

void TControl::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, KeyChar, Shift);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::DoEnter() {
  if (OnEnter) OnEnter(this);
  Repaint();
}

void TControl::DoExit() {
  if (OnExit) OnExit(this);
  Repaint();
}

void TControl::DoInsertObject(int AIndex, TFmxObject* AObject) {
  // Records whether the object comes from elsewhere before the base insert changes its parent.
  bool joined = AObject->Parent() != this;
  TFmxObject::DoInsertObject(AIndex, AObject);
  if (AObject->Parent() != this || !joined) return;  // a move among the children realigns itself
  if (AObject->Is<TControl>()) {
    auto* c = static_cast<TControl*>(AObject);
    // A newcomer joins each level of this control's open update, so the later EndUpdate calls
    // reach it and stay balanced.
    for (int i = 0; i < FUpdating; ++i) c->BeginUpdate();  // joins the open bracket
    c->AbsoluteChanged();
    if (c->FAlign != TAlignLayout::None) Realign();
    c->Repaint();
  }
}

void TControl::DoRemoveObject(TFmxObject* AObject) {
  if (AObject->Parent() != this) return;
  TFmxObject::DoRemoveObject(AObject);
  if (AObject->Is<TControl>()) {
    auto* c = static_cast<TControl*>(AObject);
    // Ends as many levels as the parent holds, but never more than the child's own count.
    for (int i = 0; i < FUpdating && c->FUpdating > 0; ++i) c->EndUpdate();
    c->AbsoluteChanged();
    if (!IsDestroying()) {
      if (c->FAlign != TAlignLayout::None) Realign();
      Repaint();
    }
  }
}

void TControl::ChildOrderChanged() {
  Realign();
  Repaint();
}

// A control that changes parent drops its mouse-over state without firing OnMouseLeave.
void TControl::ParentChanged() { FIsMouseOver = false; }

void TControl::Loaded() {
  TFmxObject::Loaded();
  // Carries out a layout that was owed while loading.
  if (FNeedAlign) Realign();
}

}  // namespace fmx
