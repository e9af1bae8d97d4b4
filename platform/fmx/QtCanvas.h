/*
 * A scene must be open for any drawing, and BeginScene and EndScene calls must pair. Drawing state
 * such as the matrix and clip lives in the QPainter, which exists only while a scene is open.
 */
#pragma once
// Internal to platform/fmx: the canvas that paints with QPainter on a QImage (a bitmap, or the
// back buffer of a form's window).
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/fmx/Canvas.h"

namespace fmx {

class TQtCanvas : public TCanvas {
 public:
  // Only a reference to ATarget is kept, so the image must outlive the canvas.
  explicit TQtCanvas(QImage& ATarget) : FImage(ATarget) {}
  ~TQtCanvas() override;

  void SetMatrix(const TMatrix& AMatrix) override;
  bool BeginScene() override;
  void EndScene() override;
  float Width() const override;
  float Height() const override;
  // The image's device pixel ratio: an image at ratio 2 has two device pixels to each logical one.
  float Scale() const override { return float(FImage.devicePixelRatio()); }
  // True from the outermost BeginScene until its matching EndScene.
  bool InScene() const { return FPainter != nullptr; }
  // The painter in the canvas's matrix at AOpacity, for drawing with QStyle.
  QPainter& StylePainter(float AOpacity);

  void Clear(TAlphaColor AColor) override;
  void IntersectClipRect(const TRectF& ARect) override;
  void FillRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                float AOpacity, TCornerType ACornerType) override;
  void DrawRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                float AOpacity, TCornerType ACornerType) override;
  void DrawRectSides(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                     float AOpacity, TSides ASides, TCornerType ACornerType) override;
  void DrawLine(TPointF APt1, TPointF APt2, float AOpacity) override;
  void FillEllipse(const TRectF& ARect, float AOpacity) override;
  void DrawEllipse(const TRectF& ARect, float AOpacity) override;
  void FillPath(const TPathData& APath, float AOpacity) override;
  void DrawPath(const TPathData& APath, float AOpacity) override;
  void DrawBitmap(const TBitmap& ABitmap, const TRectF& ASrcRect, const TRectF& ADstRect,
                  float AOpacity, bool AHighSpeed) override;
  void FillText(const TRectF& ARect, const std::string& AText, bool AWordWrap, float AOpacity,
                TFillTextFlags AFlags, TTextAlign ATextAlign, TTextAlign AVTextAlign,
                TTextTrimming ATrimming) override;
  void MeasureText(TRectF& ARect, const std::string& AText, bool AWordWrap,
                   TFillTextFlags AFlags, TTextAlign ATextAlign, TTextAlign AVTextAlign) override;

 protected:
  void DoSaveState() override;
  void DoRestoreState() override;

 private:
  QPainter& Painter();  // raises EInvalidOperation outside a scene
  void FillShape(const QPainterPath& APath, float AOpacity);
  void StrokeShape(const QPainterPath& APath, float AOpacity);

  QImage& FImage;
  // Set only while a scene is open.
  std::unique_ptr<QPainter> FPainter;
  // Depth of nested BeginScene calls; 0 means no scene is open.
  int FSceneCount = 0;
};

}  // namespace fmx
