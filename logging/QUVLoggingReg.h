#pragma once
// The library's design-time registration.

namespace QUVLoggingReg {

// Called by a form designer when it loads the library: puts the TCP client and server
// components on the palette page "QUV Logging".
void Register();

}  // namespace QUVLoggingReg
