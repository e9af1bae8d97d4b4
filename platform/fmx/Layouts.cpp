/*
 * Children added to the layout are redirected into one content control sized to the original size
 * and scaled by actual size over original size. Size changes rescale it.
 */
#include "platform/fmx/Layouts.h"

#include <algorithm>

namespace fmx {

TScaledLayout::TScaledLayout(rtl::TComponent* AOwner)
    : TLayout(AOwner), FContent(new TControl(this)), FOriginalWidth(Width()), FOriginalHeight(Height()) {
  FContent->SetHitTest(false);
  TLayout::DoInsertObject(0, FContent);
  ScaleContent();
}

void TScaledLayout::SetOriginalWidth(float AValue) {
  FOriginalWidth = AValue;
  ScaleContent();
}

void TScaledLayout::SetOriginalHeight(float AValue) {
  FOriginalHeight = AValue;
  ScaleContent();
}

void TScaledLayout::DoInsertObject(int AIndex, TFmxObject* AObject) {
  if (AObject == FContent) {
    TLayout::DoInsertObject(AIndex, AObject);
    return;
  }
  // Anything but the content goes into the content; an index past its children appends.
  FContent->InsertObject(std::min(AIndex, FContent->ChildrenCount()), AObject);
}

void TScaledLayout::Resize() {
  ScaleContent();
  TLayout::Resize();
}

void TScaledLayout::ScaleContent() {
  // An original size of nothing shows nothing rather than dividing by zero.
  const float w = std::max(FOriginalWidth, 0.0f), h = std::max(FOriginalHeight, 0.0f);
  FContent->SetBounds(0, 0, w, h);
  // Original 200 x 100 shown at 400 x 100 gives scale (2, 1).
  FContent->SetScale({w > 0 ? Width() / w : 0, h > 0 ? Height() / h : 0});
}

}  // namespace fmx
