#pragma once
// TMemo: lines of text (see TTextBox); Enter breaks the line, Up and Down move between
// lines, Home and End go to the ends of the caret's line (with Ctrl: of the text), and the
// view scrolls to keep the caret in it. Default size from the default metrics (200 x 100).
#include "platform/fmx/TextBox.h"

namespace fmx {

class TMemo : public TTextBox {
  QUV_CLASS(TMemo, TTextBox)
 public:
  explicit TMemo(rtl::TComponent* AOwner);

 protected:
  bool MultiLine() const override { return true; }
};

}  // namespace fmx
