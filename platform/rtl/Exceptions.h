#pragma once
// Exception kinds raised by the run-time services and by the system. Each kind is a TObject, so
// its class name is known at run time and a logger can log it like any other object.
#include <exception>
#include <string>

#include "platform/rtl/Object.h"

namespace rtl {

class Exception : public TObject, public std::exception {
  QUV_CLASS(Exception, TObject)
 public:
  explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// Parent may be namespace-qualified; the alias lets its constructors be inherited.
#define QUV_EXCEPTION(Self, Parent)          \
  class Self : public Parent {               \
    QUV_CLASS(Self, Parent)                  \
   public:                                   \
    using Inherited = Parent;                \
    using Inherited::Inherited;              \
  };

QUV_EXCEPTION(EAbort, Exception)
QUV_EXCEPTION(EConvertError, Exception)
QUV_EXCEPTION(EArgumentException, Exception)
QUV_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
QUV_EXCEPTION(EListError, Exception)
QUV_EXCEPTION(EInvalidOperation, Exception)
QUV_EXCEPTION(ENotSupportedException, Exception)
QUV_EXCEPTION(EInOutError, Exception)
QUV_EXCEPTION(EStreamError, Exception)
QUV_EXCEPTION(EFileStreamError, EStreamError)
QUV_EXCEPTION(EFCreateError, EFileStreamError)
QUV_EXCEPTION(EFOpenError, EFileStreamError)
QUV_EXCEPTION(EReadError, EStreamError)
QUV_EXCEPTION(EWriteError, EStreamError)
QUV_EXCEPTION(EFilerError, EStreamError)
QUV_EXCEPTION(EResNotFound, Exception)
QUV_EXCEPTION(EClassNotFound, Exception)
QUV_EXCEPTION(EIniFileException, Exception)
// A condition the code relies on does not hold.
QUV_EXCEPTION(EAssertionFailed, Exception)

}  // namespace rtl
