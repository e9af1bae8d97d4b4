/*
 * Sets a memo's default size from the metrics service and switches its text service to multiple
 * lines.
 */
#include "platform/fmx/Memo.h"

#include "platform/fmx/PlatformServices.h"

namespace fmx {

TMemo::TMemo(rtl::TComponent* AOwner) : TTextBox(AOwner) {
  const TSizeF size = DefaultControlSize(TComponentKind::Memo);
  SetSize(size.Width, size.Height);
  TextService().SetMultiLine(true);
}

}  // namespace fmx
