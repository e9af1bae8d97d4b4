#pragma once
// The canvas: what a control paints with. Fill, Stroke and Font are the current drawing state;
// every operation takes the opacity it paints at, as the framework's. Coordinates go through
// Matrix; the framework's pixel model puts pixel (x, y) at [x, x + 1), so a one-pixel line at
// y = 0.5 covers row 0 exactly. TQtCanvas is the painting implementation; a test may derive a
// recording canvas.
#include <string>
#include <vector>

#include "platform/fmx/Graphics.h"
#include "platform/fmx/Types.h"

namespace fmx {

class TBitmap;

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush& Fill() { return FFill; }
  TStrokeBrush& Stroke() { return FStroke; }
  TFont& Font() { return FFont; }
  void SetFill(const TBrush& ABrush) { FFill = ABrush; }
  void SetStroke(const TStrokeBrush& ABrush) { FStroke = ABrush; }
  void SetFont(const TFont& AFont) { FFont = AFont; }
  const TMatrix& Matrix() const { return FMatrix; }
  virtual void SetMatrix(const TMatrix& AMatrix) { FMatrix = AMatrix; }
  void MultiplyMatrix(const TMatrix& AMatrix) { SetMatrix(AMatrix * FMatrix); }

  // Painting happens between BeginScene and EndScene; BeginScene fails when the target
  // cannot be painted (an empty bitmap).
  virtual bool BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual float Width() const = 0;   // of the target, in logical pixels
  virtual float Height() const = 0;
  virtual float Scale() const { return 1; }

  // Saves fill, stroke, font, matrix and clip; RestoreState brings back the last saved.
  void SaveState();
  void RestoreState();

  virtual void Clear(TAlphaColor AColor) = 0;
  virtual void IntersectClipRect(const TRectF& ARect) = 0;

  virtual void FillRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                        float AOpacity, TCornerType ACornerType = TCornerType::Round) = 0;
  virtual void DrawRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                        float AOpacity, TCornerType ACornerType = TCornerType::Round) = 0;
  // Frames only the given sides (corners are drawn where two drawn sides meet).
  virtual void DrawRectSides(const TRectF& ARect, float XRadius, float YRadius,
                             TCorners ACorners, float AOpacity, TSides ASides,
                             TCornerType ACornerType = TCornerType::Round) = 0;
  void FillRect(const TRectF& ARect, float AOpacity) {
    FillRect(ARect, 0, 0, AllCorners, AOpacity);
  }
  void DrawRect(const TRectF& ARect, float AOpacity) {
    DrawRect(ARect, 0, 0, AllCorners, AOpacity);
  }
  virtual void DrawLine(TPointF APt1, TPointF APt2, float AOpacity) = 0;
  virtual void FillEllipse(const TRectF& ARect, float AOpacity) = 0;
  virtual void DrawEllipse(const TRectF& ARect, float AOpacity) = 0;
  virtual void FillPath(const TPathData& APath, float AOpacity) = 0;
  virtual void DrawPath(const TPathData& APath, float AOpacity) = 0;
  // HighSpeed draws without smoothing (nearest pixel).
  virtual void DrawBitmap(const TBitmap& ABitmap, const TRectF& ASrcRect, const TRectF& ADstRect,
                          float AOpacity, bool AHighSpeed = false) = 0;

  // Text in Font and the Fill colour, laid out in ARect.
  virtual void FillText(const TRectF& ARect, const std::string& AText, bool AWordWrap,
                        float AOpacity, TFillTextFlags AFlags, TTextAlign ATextAlign,
                        TTextAlign AVTextAlign = TTextAlign::Center,
                        TTextTrimming ATrimming = TTextTrimming::None) = 0;
  // Replaces ARect by the rectangle the text takes when laid out in it as FillText would.
  virtual void MeasureText(TRectF& ARect, const std::string& AText, bool AWordWrap,
                           TFillTextFlags AFlags, TTextAlign ATextAlign,
                           TTextAlign AVTextAlign) = 0;
  float TextWidth(const std::string& AText);
  float TextHeight(const std::string& AText);

 protected:
  virtual void DoSaveState() = 0;
  virtual void DoRestoreState() = 0;

 private:
  struct TSaved {
    TBrush Fill;
    TStrokeBrush Stroke;
    TFont Font;
    TMatrix Matrix;
  };
  TBrush FFill{TBrushKind::Solid, TAlphaColors::Black};
  TStrokeBrush FStroke{TBrushKind::Solid, TAlphaColors::Black};
  TFont FFont;
  TMatrix FMatrix;
  std::vector<TSaved> FSaved;
};

// Saves the canvas state for the life of the guard.
class TCanvasStateGuard {
 public:
  explicit TCanvasStateGuard(TCanvas& ACanvas) : FCanvas(ACanvas) { FCanvas.SaveState(); }
  ~TCanvasStateGuard() { FCanvas.RestoreState(); }
  TCanvasStateGuard(const TCanvasStateGuard&) = delete;
  TCanvasStateGuard& operator=(const TCanvasStateGuard&) = delete;

 private:
  TCanvas& FCanvas;
};

}  // namespace fmx
