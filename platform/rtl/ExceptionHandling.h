#pragma once
// What an application does with an exception that no event handler took: a silent abort goes
// to nobody, and one that nobody handles is shown on the standard error stream.
#include <exception>
#include <string>

namespace rtl {

// Whether AException is an EAbort.
bool IsSilentAbort(std::exception_ptr AException);
// AException's message, or "Unknown exception" for one that is not a std::exception; empty for none.
std::string ExceptionMessage(std::exception_ptr AException);
// Writes ExceptionMessage as one line to the standard error stream.
void ShowException(std::exception_ptr AException);

}  // namespace rtl
