#pragma once
// TEdit: a single line of text (see TTextBox); Enter is left to DialogKey after it fires
// OnChange for a changed text. Default size from the default metrics (100 x 22).
#include "platform/fmx/TextBox.h"

namespace fmx {

class TEdit : public TTextBox {
  QUV_CLASS(TEdit, TTextBox)
 public:
  explicit TEdit(rtl::TComponent* AOwner);

 protected:
  bool MultiLine() const override { return false; }
};

}  // namespace fmx
