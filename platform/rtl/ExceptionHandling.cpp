/*
 * Inspects a captured exception by rethrowing it inside a local try block, which matches EAbort or
 * any std::exception. A null pointer gives false, an empty text, or no output.
 */
#include "platform/rtl/ExceptionHandling.h"

#include <cstdio>

#include "platform/rtl/Exceptions.h"

namespace rtl {

bool IsSilentAbort(std::exception_ptr AException) {
  if (!AException) return false;
  try {
    std::rethrow_exception(AException);
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}

void ShowException(std::exception_ptr AException) {
  if (!AException) return;
  std::fprintf(stderr, "%s\n", ExceptionMessage(AException).c_str());
}

std::string ExceptionMessage(std::exception_ptr AException) {
  if (!AException) return {};
  try {
    std::rethrow_exception(AException);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace rtl
