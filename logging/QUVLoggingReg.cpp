/*
 * Registers the TCP client and server component classes on one palette page, through two separate
 * calls.
 */
#include "logging/QUVLoggingReg.h"

#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/rtl/ComponentRegistration.h"

namespace QUVLoggingReg {

void Register() {
  rtl::RegisterComponents("QUV Logging", {&TQUVLoggerTCPClient::StaticClass()});
  rtl::RegisterComponents("QUV Logging", {&TQUVLoggerTCPServer::StaticClass()});
}

}  // namespace QUVLoggingReg
