#pragma once
// Errors of the network layer. ESocketError carries the system's error number when there is
// one; EConnectionClosed means the connection has ended (the peer closed or reset it, or this
// side shut it down), which readers take as the normal end of a stream.
#include <string>

#include "platform/rtl/Exceptions.h"

namespace net {

class ESocketError : public rtl::Exception {
  QUV_CLASS(ESocketError, rtl::Exception)
 public:
  explicit ESocketError(std::string AMessage, int AErrorCode = 0)
      : rtl::Exception(std::move(AMessage)), FErrorCode(AErrorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

QUV_EXCEPTION(EConnectionClosed, ESocketError)
QUV_EXCEPTION(ESocketTimeout, ESocketError)

}  // namespace net
