/*
 * Keeps the drawing state (fill, stroke, font, matrix) on a stack of saves. The derived canvas
 * saves and restores its clip through DoSaveState and DoRestoreState. Text width and height are
 * measured as one unwrapped line through MeasureText.
 */
#include "platform/fmx/Canvas.h"

#include "platform/rtl/Exceptions.h"

namespace fmx {

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::SaveState() {
  FSaved.push_back({FFill, FStroke, FFont, FMatrix});
  DoSaveState();
}

void TCanvas::RestoreState() {
  // A restore with no matching save raises instead of popping an empty stack.
  if (FSaved.empty()) throw rtl::EInvalidOperation("Canvas state restored without a save");
  TSaved& s = FSaved.back();
  FFill = s.Fill;
  FStroke = s.Stroke;
  FFont = s.Font;
  DoRestoreState();
  FMatrix = s.Matrix;
  FSaved.pop_back();
}

float TCanvas::TextWidth(const std::string& AText) {
  // A large box with no wrapping, so the rectangle MeasureText returns is the text's own extent.
  TRectF r(0, 0, 10000, 10000);
  MeasureText(r, AText, false, {}, TTextAlign::Leading, TTextAlign::Leading);
  return r.Width();
}

float TCanvas::TextHeight(const std::string& AText) {
  TRectF r(0, 0, 10000, 10000);
  MeasureText(r, AText, false, {}, TTextAlign::Leading, TTextAlign::Leading);
  return r.Height();
}

}  // namespace fmx
