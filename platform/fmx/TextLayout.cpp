#include "platform/fmx/TextLayout.h"

#include "platform/fmx/Canvas.h"
#include "platform/fmx/QtText.h"

namespace fmx {

TRectF TTextLayout::TextRect() const {
  TRectF box(FTopLeft, FMaxSize.Width, FMaxSize.Height);
  return LayoutText(FFont, FText, {box, FWordWrap, FHorizontalAlign, FVerticalAlign, FTrimming, false})
      .Bounds;
}

void TTextLayout::RenderLayout(TCanvas& ACanvas) const {
  TCanvasStateGuard guard(ACanvas);
  ACanvas.SetFont(FFont);
  ACanvas.SetFill(TBrush(TBrushKind::Solid, FColor));
  ACanvas.FillText(TRectF(FTopLeft, FMaxSize.Width, FMaxSize.Height), FText, FWordWrap, FOpacity,
                   {}, FHorizontalAlign, FVerticalAlign, FTrimming);
}

}  // namespace fmx
