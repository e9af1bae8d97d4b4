// Part of the unit FMX.QUVTreeView: the platform's input operations, each handing on to the
// tree's handler after the inherited one.
#include "platform/fmx/PlatformServices.h"
#include "treeview/FMX.QUVTreeView.h"

// The inherited handler runs before the tree's own, so the tree's handler sees whatever state the
// base class has already set. Every override below keeps this same order: base first, then the
// matching Handle method.
void TQUVFMXTreeView::MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  TQUVFMXTreeViewPublished::MouseDown(Button, Shift, X, Y);
  HandleMouseDown(Button, Shift, X, Y);
}

void TQUVFMXTreeView::MouseMove(fmx::TShiftState Shift, float X, float Y) {
  TQUVFMXTreeViewPublished::MouseMove(Shift, X, Y);
  HandleMouseMove(Shift, X, Y);
}

void TQUVFMXTreeView::MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  TQUVFMXTreeViewPublished::MouseUp(Button, Shift, X, Y);
  HandleMouseUp(Button, Shift, X, Y);
}

void TQUVFMXTreeView::MouseWheel(fmx::TShiftState Shift, int WheelDelta, bool& Handled) {
  TQUVFMXTreeViewPublished::MouseWheel(Shift, WheelDelta, Handled);
  HandleMouseWheel(Shift, WheelDelta, Handled);
}

void TQUVFMXTreeView::KeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) {
  TQUVFMXTreeViewPublished::KeyDown(Key, KeyChar, Shift);
  HandleKeyDown(Key, KeyChar, Shift);
}

void TQUVFMXTreeView::KeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) {
  TQUVFMXTreeViewPublished::KeyUp(Key, KeyChar, Shift);
  HandleKeyUp(Key, KeyChar, Shift);
}

void TQUVFMXTreeView::DialogKey(uint16_t& Key, fmx::TShiftState Shift) {
  TQUVFMXTreeViewPublished::DialogKey(Key, Shift);
  HandleDialogKey(Key, Shift);
}

// A double click arrives without a position, unlike the mouse handlers above. The position is
// therefore asked of the platform's mouse service and turned into the control's local coordinates.
void TQUVFMXTreeView::DblClick() {
  TQUVFMXTreeViewPublished::DblClick();
  // HandleDblClick receives (-1, -1) when the platform offers no mouse service.
  fmx::TPointF p{-1, -1};
  if (auto* mouse = fmx::TPlatformServices::Current().GetPlatformService<fmx::IFMXMouseService>())
    p = ScreenToLocal(mouse->GetMousePos());
  HandleDblClick(p.X, p.Y);
}
