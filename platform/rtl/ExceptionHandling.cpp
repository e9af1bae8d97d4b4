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
  try {
    std::rethrow_exception(AException);
  } catch (const std::exception& x) {
    std::fprintf(stderr, "%s\n", x.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}

}  // namespace rtl
