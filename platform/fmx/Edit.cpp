/*
 * Builds a single-line text box, sized from the default Edit control size.
 */
#include "platform/fmx/Edit.h"

#include "platform/fmx/PlatformServices.h"

namespace fmx {

TEdit::TEdit(rtl::TComponent* AOwner) : TTextBox(AOwner) {
  const TSizeF size = DefaultControlSize(TComponentKind::Edit);
  SetSize(size.Width, size.Height);
}

}  // namespace fmx
