#pragma once
// The logger for VCL applications: VCL graphics and pictures are pictures, a screenshot of the
// main form or the picture of one windowed control becomes an entry at level All, and while
// ExceptionHandling is on an application-events component of its own logs every unhandled
// exception at level Exception.
#include <memory>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Export.h"
#include "platform/vcl/AppEvnts.h"
#include "platform/vcl/Controls.h"

class QUV_EXPORT TQUVVCLLogger : public TQUVCustomLogger {
  QUV_CLASS(TQUVVCLLogger, TQUVCustomLogger)
 public:
  // Unhooks: the base's destructor cannot reach this class's DestroyApplicationEvents.
  ~TQUVVCLLogger() override;

  // The client area of the main form as a bitmap copied from its window, on the main thread
  // (elsewhere EInvalidOperation). Nothing when the logger is inactive or there is no main
  // form, no window handle (none is made) or no client area.
  virtual void LogScreenShot();
  // AControl's window from its outer corner, client-sized. Nothing for none, for a control
  // without a window handle (none is made) or without a client area.
  virtual void LogControl(vcl::TWinControl* AControl);

 protected:
  std::string GetPictureAsString(const TValue& AValue) override;
  std::unique_ptr<rtl::TStream> GetPictureAsStream(const TValue& AValue) override;
  // A TGraphic or a TPicture (also one without a graphic).
  bool IsPicture(const TValue& AValue) override;
  void CreateApplicationEvents() override;
  void DestroyApplicationEvents() override;

 private:
  std::unique_ptr<vcl::TApplicationEvents> FAppEvents;
};

namespace VCL::QUVLogging {
// The process-wide VCL logger, made on first use, freed when the package is unloaded.
QUV_EXPORT TQUVVCLLogger* QUVLogger();
}  // namespace VCL::QUVLogging
