#pragma once
// What an application does with an exception that no event handler took: a silent abort goes
// to nobody, and one that nobody handles is shown on the standard error stream.
#include <exception>

namespace rtl {

// Whether AException is an EAbort.
bool IsSilentAbort(std::exception_ptr AException);
// Writes AException's message, or "Unknown exception" for one that is not a std::exception,
// as one line to the standard error stream.
void ShowException(std::exception_ptr AException);

}  // namespace rtl
