// The default logger and the level shortcut.
#include "logging/QUVLoggingCore.h"

namespace {

using TDefaultLogger = TQUVSingletonHelper<TQUVCustomLogger>;

// The end of the core unit: frees the default logger with its managed handlers. A static object
// of this library, it goes after the static objects of the host and of libraries loaded later,
// which may still log while they go, and before what this library made when it was loaded. The
// default logger does not depend on it, so a static initialiser may already ask for the logger.
struct TCoreFinalization {
  ~TCoreFinalization() { TDefaultLogger::ReleaseInstance(); }
} CoreFinalization;

}  // namespace

TQUVCustomLogger* QUVDefaultLogger() { return TDefaultLogger::GetInstance(); }

void QUVLog(const rtti::TValue& AValue, const std::string& AFormat, TQUVLoggerLogLevel ALogLevel) {
  if (ALogLevel == TQUVLoggerLogLevel::All) return;
  TQUVCustomLogger& logger = *QUVDefaultLogger();
  const bool format = !AFormat.empty();
  switch (ALogLevel) {
#define QUV_LOG_AT(L)                            \
  case TQUVLoggerLogLevel::L:                    \
    if (format)                                  \
      logger.L##Format(AFormat, {AValue});       \
    else                                         \
      logger.L(AValue);                          \
    break;
    QUV_LOG_AT(Trace)
    QUV_LOG_AT(Debug)
    QUV_LOG_AT(Info)
    QUV_LOG_AT(Warning)
    QUV_LOG_AT(Error)
    QUV_LOG_AT(Exception)
    QUV_LOG_AT(Custom)
#undef QUV_LOG_AT
    case TQUVLoggerLogLevel::All: break;
  }
}
