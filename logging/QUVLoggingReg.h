#pragma once
// The library's design-time registration.
#include "platform/rtl/Export.h"

namespace QUVLoggingReg {

// Called by a form designer when it loads the library: puts the TCP client and server
// components on the palette page "QUV Logging".
QUV_EXPORT void Register();

}  // namespace QUVLoggingReg
