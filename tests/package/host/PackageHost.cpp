// A host that knows the library only through its installed package.
#include "logging/QUVLoggingCore.h"

int main() {
  TQUVCustomLogger logger;
  logger.Info(42);
  return 0;
}
