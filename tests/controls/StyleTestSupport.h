/*
 * Scaffolding for testing how the base control takes its style. AddStyleChild builds named objects
 * under a parent, and TStyleTree gives them a root to hang from. TRecordingControl opens up the
 * base control's protected styling entry points and overrides every hook. Each brush, colour and
 * font hook appends a line to Calls in the order the base control calls them. The default and
 * custom style hooks are only counted, so tests can check both what was handed over and in which
 * order.
 */
#pragma once
// Hand-built style trees and a base control that records what the style hands it.
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/FmxObject.h"

namespace kit::test {

// Adds a new object of class T named AStyleName under AParent, which owns it.
template <class T>
T* AddStyleChild(fmx::TFmxObject& AParent, const std::string& AStyleName) {
  // The object is made with no owner and named before it is handed over; raw is taken before
  // release, which empties the unique_ptr.
  auto object = std::make_unique<T>(nullptr);
  object->SetStyleName(AStyleName);
  T* raw = object.get();
  AParent.AddObject(object.release());
  return raw;
}

// A style root holding one style resource of each name the base control reads.
struct TStyleTree {
  // The tree owns the root, so children added to it through AddStyleChild live as long as the
  // tree.
  std::unique_ptr<fmx::TFmxObject> Root = std::make_unique<fmx::TFmxObject>(nullptr);
  // Defined beside the recording control; see the source file.
  fmx::TFmxObject* Resource(const std::string& AName);
};

class TRecordingControl : public TQUVFMXBaseControl {
  QUV_CLASS(TRecordingControl, TQUVFMXBaseControl)
 public:
  using TQUVFMXBaseControl::TQUVFMXBaseControl;
  using TQUVFMXBaseControl::AdaptedToStyle;
  using TQUVFMXBaseControl::ApplyFMXStyle;
  using TQUVFMXBaseControl::UsesStyle;

  // "Operation colour" per hand-over, in order.
  std::vector<std::string> Calls;
  // Counts ApplyDefaultStyle calls; these never appear in Calls.
  int DefaultStyleCount = 0;
  int CustomStyleCount = 0;
  // Keeps a copy of the last background brush, for checks that the colour text in Calls cannot
  // make.
  fmx::TBrush LastBackgroundFill;

 protected:
  void ApplyDefaultStyle() override { ++DefaultStyleCount; }
  void ApplyCustomStyle() override { ++CustomStyleCount; }
  // Each brush hook records under its own name, so a test can tell header, background, selection
  // and other hand-overs apart even when they carry the same colour.
  void ApplyHeaderFill(const fmx::TBrush& A) override { Record("HeaderFill", A); }
  void ApplyHeaderStroke(const fmx::TStrokeBrush& A) override { Record("HeaderStroke", A); }
  void ApplyBackgroundFill(const fmx::TBrush& A) override {
    LastBackgroundFill = A;
    Record("BackgroundFill", A);
  }
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& A) override { Record("BackgroundStroke", A); }
  void ApplyAlternativeBackgroundFill(const fmx::TBrush& A) override {
    Record("AlternativeBackgroundFill", A);
  }
  void ApplyAlternativeBackgroundStroke(const fmx::TStrokeBrush& A) override {
    Record("AlternativeBackgroundStroke", A);
  }
  void ApplySelectionFill(const fmx::TBrush& A) override { Record("SelectionFill", A); }
  void ApplyAlternativeSelectionFill(const fmx::TBrush& A) override {
    Record("AlternativeSelectionFill", A);
  }
  void ApplyLineFill(const fmx::TBrush& A) override { Record("LineFill", A); }
  void ApplyFocusFill(const fmx::TBrush& A) override { Record("FocusFill", A); }
  void ApplyAlternateBackgroundFill(const fmx::TBrush& A) override {
    Record("AlternateBackgroundFill", A);
  }
  // Record the colour as hex and the font size cut to an int, as "TextColor …" and "TextFont …".
  void ApplyTextColor(fmx::TAlphaColor A) override;
  void ApplyTextFont(const fmx::TFont& A) override;
  // These two hooks receive no brush, so only their name is logged.
  void ApplyTransparentStyle() override { Calls.push_back("TransparentStyle"); }
  void ApplyMiscStyle(fmx::TFmxObject*) override { Calls.push_back("MiscStyle"); }

 private:
  // Builds "name colour" and, for strokes, appends the thickness.
  void Record(const std::string& AName, const fmx::TBrush& ABrush);
};

}  // namespace kit::test
