// A host that knows the library only through its installed package.
#include <cstdio>

#include "logging/QUVLoggingCore.h"
#include "uiloggers/FMX.QUVLogging.h"
#include "uiloggers/VCL.QUVLogging.h"

int main() {
  TQUVCustomLogger logger;
  logger.Info(42);
  FMX::QUVLogging::QUVLogger()->Info(43);
  VCL::QUVLogging::QUVLogger()->Info(44);
  std::printf("Version %s\n", logger.Version().c_str());
  return 0;
}
