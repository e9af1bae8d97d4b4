// The single-line edit's gestures and touch selection handles. Nothing recognises touch
// here: gestures come in through the form's Gesture, and the handles are dragged with the
// mouse; they show only for a selection a touch made. There is no magnifier on this
// platform, so none is shown.
#include "controls/FMX.QUVCustomEdit.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/SelectionPoint.h"

using namespace fmx;

void TQUVFMXCustomEditEx::CMGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  switch (EventInfo.GestureID) {
    case TInteractiveGesture::LongTap:
      if (FSelectionMode == TQUVFMXSelectionMode::smTextSelection || !FInputSupport) break;
      FSelectionMode = TQUVFMXSelectionMode::smCursorPosChanging;
      SetCaretPosition(PositionAt(AbsoluteToLocal(EventInfo.Location).X));
      Handled = true;
      return;
    case TInteractiveGesture::DoubleTap:
      SelectWord();
      MarkTouchSelection();
      UpdateSelectionPoints();
      Handled = true;
      return;
    default:
      break;
  }
  TStyledControl::CMGesture(EventInfo, Handled);
}

void TQUVFMXCustomEditEx::MakeSelectionPoints(TFmxObject* ALeftPart) {
  if (FLeftSelPt) return;
  // The style is shared by every edit: the handles are this edit's own, sized as the style's.
  const float grip = static_cast<TSelectionPoint*>(ALeftPart)->GripSize();
  const auto make = [&](bool ALeft) {
    auto* point = new TSelectionPoint(this);
    point->SetStored(false);
    point->SetVisible(false);
    point->SetGripSize(grip);
    point->OnTrack = [this, ALeft](TFmxObject*, float X, float) { TrackSelectionPoint(ALeft, X); };
    point->OnMouseDown = [this](TFmxObject*, TMouseButton, TShiftState, float, float) {
      FSelectionMode = TQUVFMXSelectionMode::smTextSelection;
    };
    point->OnMouseUp = [this](TFmxObject*, TMouseButton, TShiftState, float, float) {
      FSelectionMode = TQUVFMXSelectionMode::smNone;
      UpdateSelectionPoints();
    };
    TStyledControl::DoInsertObject(ChildrenCount(), point);
    return point;
  };
  FLeftSelPt = make(true);
  FRightSelPt = make(false);
}

void TQUVFMXCustomEditEx::MarkTouchSelection() {
  FTouchSelection = true;
  FTouchSelStart = FSelStart;
  FTouchSelLength = FSelLength;
}

bool TQUVFMXCustomEditEx::HasTouchSelection() {
  // Any other change of the selection ends it for good, even one that comes back to it.
  if (FSelStart != FTouchSelStart || FSelLength != FTouchSelLength) FTouchSelection = false;
  return FTouchSelection && HasSelection();
}

void TQUVFMXCustomEditEx::UpdateSelectionPoints() {
  if (!FLeftSelPt || !FRightSelPt) return;
  const bool shown = IsFocused() && HasTouchSelection();
  const TRectF content = ContentRect();
  const float grip = FLeftSelPt->GripSize();
  const float left = GetCharX(SelStart()), right = GetCharX(SelStart() + SelLength());
  FLeftSelPt->SetPosition({left, FLineTop - 2 * grip});
  FRightSelPt->SetPosition({right, FLineTop + FLineHeight + 2 * grip});
  FLeftSelPt->SetVisible(shown && left >= content.Left);
  FRightSelPt->SetVisible(shown && right < content.Right);
}

void TQUVFMXCustomEditEx::TrackSelectionPoint(bool ALeft, float X) {
  // The selection keeps at least one character.
  const int start = SelStart(), end = start + SelLength();
  int pos = PositionAt(X);
  if (ALeft) {
    pos = std::min(pos, Layout().PreviousGrapheme(end));
    FSelStart = end;
    FSelLength = pos - end;
  } else {
    pos = std::max(pos, Layout().NextGrapheme(start));
    FSelStart = start;
    FSelLength = pos - start;
  }
  MarkTouchSelection();
  FTextService.SetCaretPosition(pos);
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::PaintSelectionBars(TCanvas& C, float AOpacity) {
  if (!FLeftSelPt || !IsFocused() || !HasTouchSelection()) return;
  TCanvasStateGuard guard(C);
  C.SetFill(TBrush(TBrushKind::Solid, FCaret.DisplayedColor()));
  const float w = FCaret.Width();
  for (const int pos : {SelStart(), SelStart() + SelLength()}) {
    const float x = GetCharX(pos);
    C.FillRect({x - w / 2, FLineTop, x + w / 2, FLineTop + FLineHeight}, AOpacity);
  }
}
