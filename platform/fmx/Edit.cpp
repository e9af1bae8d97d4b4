#include "platform/fmx/Edit.h"

namespace fmx {

TEdit::TEdit(rtl::TComponent* AOwner) : TTextBox(AOwner) { SetSize(100, 22); }

}  // namespace fmx
