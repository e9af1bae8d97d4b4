#pragma once
// TLayout: a control that only holds and lays out others; it paints nothing and takes no
// mouse input of its own. TScaledLayout: its children are laid out in its original size and
// scaled to its actual size. TContent: a control's inner area.
#include "platform/fmx/Controls.h"

namespace fmx {

class TLayout : public TControl {
  QUV_CLASS(TLayout, TControl)
 public:
  explicit TLayout(rtl::TComponent* AOwner) : TControl(AOwner) { SetHitTest(false); }
};

// A control's inner area that holds children the control places there (its buttons, say);
// it paints nothing itself.
class TContent : public TControl {
  QUV_CLASS(TContent, TControl)
 public:
  explicit TContent(rtl::TComponent* AOwner) : TControl(AOwner) {}
};

// The children go into a content control of the original size, scaled to the layout's size;
// they keep their own sizes, and input reaches them through the scale.
class TScaledLayout : public TLayout {
  QUV_CLASS(TScaledLayout, TLayout)
 public:
  explicit TScaledLayout(rtl::TComponent* AOwner);
  float OriginalWidth() const { return FOriginalWidth; }
  float OriginalHeight() const { return FOriginalHeight; }
  void SetOriginalWidth(float AValue);
  void SetOriginalHeight(float AValue);
  TControl* Content() const { return FContent; }

 protected:
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void Resize() override;

 private:
  void ScaleContent();
  TControl* FContent;
  float FOriginalWidth, FOriginalHeight;
};

}  // namespace fmx
