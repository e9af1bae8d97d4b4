// A host that ends with both loggers' exception hooks on: the packages free their loggers when
// they are unloaded, after the applications' objects have gone.
#include <cstdio>

#include "platform/fmx/Application.h"
#include "platform/vcl/Forms.h"
#include "uiloggers/FMX.QUVLogging.h"
#include "uiloggers/VCL.QUVLogging.h"

int main() {
  FMX::QUVLogging::QUVLogger()->UnregisterAllOutputHandlers();
  VCL::QUVLogging::QUVLogger()->UnregisterAllOutputHandlers();
  fmx::Application().Initialize();
  FMX::QUVLogging::QUVLogger()->SetExceptionHandling(true);
  VCL::QUVLogging::QUVLogger()->SetExceptionHandling(true);
  vcl::Application().ProcessMessages();
  std::puts("hooked");
  return 0;
}
