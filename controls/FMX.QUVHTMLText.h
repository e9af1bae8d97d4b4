#pragma once
// TQUVFMXHTMLText: a text label that shows its Text through the mini-HTML engine whenever the
// text holds mark-up, with clickable anchors (a hand cursor over them), URL colour and
// underline, a drop shadow and pictures from a bitmap container. Text without mark-up is drawn
// by the text shape as usual.
#include <cstdint>
#include <functional>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Shapes.h"

class TQUVFMXBitmapContainer;

using TQUVFMXHTMLTextAnchorClickEvent =
    std::function<void(fmx::TFmxObject* Sender, const std::string& AAnchor)>;

class TQUVFMXHTMLText : public fmx::TText, public IQUVFMXAdaptToStyle {
  QUV_CLASS(TQUVFMXHTMLText, fmx::TText)
 public:
  // Created at design time (not while a form loads), the label shows its class name.
  explicit TQUVFMXHTMLText(rtl::TComponent* AOwner);

  // The text goes through the engine: it holds "</", "/>" or "<BR>" (any case), and
  // DisplayHTML is off.
  bool IsHTML() const;
  // Draws the marked-up text aligned in the local rectangle, or with TestAnchor only looks
  // for the anchor at the local point (X, Y); Anchor is its reference, empty when none. Runs
  // on the canvas being painted, else on a scratch one.
  void HTMLDraw(bool TestAnchor, float X, float Y, std::string& Anchor);
  // The size of the text laid out in the local rectangle, with or without mark-up.
  float GetTextWidth();
  float GetTextHeight();
  // The text without its tags (the text itself when it has no mark-up).
  std::string GetStrippedHTMLText();

  // With AutoSize on, a marked-up label takes the size its text needs in the requested width.
  void SetBounds(float X, float Y, float AWidth, float AHeight) override;
  void SetText(const std::string& AValue) override;
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;

  bool GetAdaptToStyle() const override { return FAdaptToStyle; }
  // On: the text colour comes from the style; off: back to black.
  void SetAdaptToStyle(bool Value) override;
  bool AdaptToStyle() const { return FAdaptToStyle; }

  // The text colour; every change is copied into the text shape's colour.
  fmx::TBrush& Fill() { return FFill; }
  void SetFill(const fmx::TBrush& AValue);
  // The canvas stroke while drawing (rules).
  fmx::TStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TStrokeBrush& AValue);
  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  // Source of the pictures of image tags; cleared when the container goes.
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  fmx::TAlphaColor URLColor() const { return FURLColor; }
  void SetURLColor(fmx::TAlphaColor AValue);
  int32_t ShadowOffset() const { return FShadowOffset; }
  void SetShadowOffset(int32_t AValue);
  fmx::TAlphaColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(fmx::TAlphaColor AValue);
  // On: the text is always shown as plain text, tags included.
  bool DisplayHTML() const { return FDisplayHTML; }
  void SetDisplayHTML(bool AValue);
  bool URLUnderline() const { return FURLUnderline; }
  void SetURLUnderline(bool AValue);
  std::string Version() const;
  // A stored version is ignored.
  void SetVersion(const std::string& AValue) { (void)AValue; }

  TQUVFMXHTMLTextAnchorClickEvent OnAnchorClick;

 protected:
  // Takes the text colour from the scene's style when AdaptToStyle is on and the label is in
  // a scene; otherwise a label that was adapted returns to its defaults.
  virtual void ApplyFMXStyle();
  virtual void ApplyDefaultStyle();
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  struct TMeasured {
    float Width = 0, Height = 0;
    std::string Strip;
  };
  // Prepares ACanvas with the label's font, fill and stroke.
  void PrepareCanvas(fmx::TCanvas& ACanvas);
  // The engine's measure of the text laid out in ARect, on ACanvas.
  TMeasured Measure(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect);
  // The same on a scratch canvas.
  TMeasured Measure(const fmx::TRectF& ARect);
  void HTMLDrawOn(fmx::TCanvas& ACanvas, bool TestAnchor, float X, float Y, std::string& Anchor);
  // The anchor at a local point, found on a scratch canvas.
  std::string AnchorAt(float X, float Y);

  fmx::TBrush FFill{fmx::TBrushKind::Solid, fmx::TAlphaColors::Black};
  bool FAdaptToStyle = false;
  bool FAdaptedToStyle = false;
  fmx::TStrokeBrush FStroke{fmx::TBrushKind::Solid, fmx::TAlphaColors::Black};
  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;
  fmx::TAlphaColor FURLColor = fmx::TAlphaColors::Blue;
  int32_t FShadowOffset = 1;
  fmx::TAlphaColor FShadowColor = fmx::TAlphaColors::Gray;
  bool FDisplayHTML = false;
  bool FURLUnderline = true;
};
