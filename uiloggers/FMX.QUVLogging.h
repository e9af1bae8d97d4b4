#pragma once
// The logger for FMX applications: FMX bitmaps are pictures, a screenshot of the main form or
// the picture of one control becomes an entry at level All, and while ExceptionHandling is on
// the logger is the application's exception event and logs every unhandled exception at level
// Exception.
#include <memory>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/fmx/Controls.h"
#include "platform/rtl/Export.h"

class QUV_EXPORT TQUVFMXLogger : public TQUVCustomLogger {
  QUV_CLASS(TQUVFMXLogger, TQUVCustomLogger)
 public:
  // Unhooks: the base's destructor cannot reach this class's DestroyApplicationEvents.
  ~TQUVFMXLogger() override;

  // The main form painted on opaque white, on the main thread (elsewhere EInvalidOperation).
  // Nothing when the logger is inactive, there is no main form or it has no pixels.
  virtual void LogScreenShot();
  // AControl's own picture (unpainted pixels stay transparent). Nothing for none or for a
  // control without pixels.
  virtual void LogControl(fmx::TControl* AControl);

 protected:
  // The saved PNG bytes of a bitmap with pixels; nothing for one without.
  std::string GetPictureAsString(const TValue& AValue) override;
  std::unique_ptr<rtl::TStream> GetPictureAsStream(const TValue& AValue) override;
  // An fmx::TBitmap, or an object of a class derived from it.
  bool IsPicture(const TValue& AValue) override;
  // The application's OnException becomes this logger's, whatever it was.
  void CreateApplicationEvents() override;
  // The application's OnException becomes none, whoever set it.
  void DestroyApplicationEvents() override;
};

namespace FMX::QUVLogging {
// The process-wide FMX logger, made on first use, freed when the package is unloaded.
QUV_EXPORT TQUVFMXLogger* QUVLogger();
}  // namespace FMX::QUVLogging
