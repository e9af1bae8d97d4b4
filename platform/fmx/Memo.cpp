#include "platform/fmx/Memo.h"

namespace fmx {

TMemo::TMemo(rtl::TComponent* AOwner) : TTextBox(AOwner) {
  SetSize(100, 100);
  TextService().SetMultiLine(true);
}

}  // namespace fmx
