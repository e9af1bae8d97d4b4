/*
 * Implements the FMX logger's screenshot entries and its picture conversions, and keeps one
 * process-wide instance through a singleton helper that a static object releases when the unit
 * ends. LogScreenShot paints the main form into an offscreen bitmap and LogControl takes a
 * control's own screenshot. Both hand the bitmap to LogSelfEntry under the "{%pichex}" format.
 * ImageOf is shared by the string and stream conversions, so a bitmap without pixels becomes
 * nothing in both. The exception hook is the application's single OnException property: it is set
 * on create and cleared on destroy.
 */
#include "uiloggers/FMX.QUVLogging.h"

#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainThreadQueue.h"
#include "platform/rtl/Streams.h"

namespace {

using TFMXLoggerSingleton = TQUVSingletonHelper<TQUVFMXLogger>;

// The end of the unit: frees the logger after the host's static objects.
struct TFMXLoggingFinalization {
  ~TFMXLoggingFinalization() { TFMXLoggerSingleton::ReleaseInstance(); }
} FMXLoggingFinalization;

// Forms, controls and their canvases belong to the thread that runs the event loop.
void CheckMainThread(const char* AOperation) {
  if (!rtl::IsMainThread())
    throw rtl::EInvalidOperation(std::string(AOperation) + " must be called on the main thread");
}

// The bitmap a picture value holds, when it has pixels.
const fmx::TBitmap* ImageOf(const rtti::TValue& AValue) {
  if (!AValue.IsObject()) return nullptr;
  const rtl::TObject* object = AValue.AsObject();
  if (!object || !object->Is<fmx::TBitmap>()) return nullptr;
  const auto* bitmap = static_cast<const fmx::TBitmap*>(object);
  // An empty bitmap still passes IsPicture but converts to nothing here.
  return bitmap->IsEmpty() ? nullptr : bitmap;
}

}  // namespace

TQUVFMXLogger::~TQUVFMXLogger() { DestroyApplicationEvents(); }

void TQUVFMXLogger::LogScreenShot() {
  if (!FActive) return;
  // The thread check comes after the FActive test, so an inactive logger returns quietly on any
  // thread.
  CheckMainThread("LogScreenShot");
  fmx::TCustomForm* form = fmx::Application().MainForm();
  if (!form) return;
  fmx::TBitmap bitmap(form->ClientWidth(), form->ClientHeight());
  fmx::TCanvas& canvas = bitmap.Canvas();
  // When BeginScene fails, nothing is painted and nothing is logged.
  if (!canvas.BeginScene()) return;
  {
    // The scene ends also when painting raises.
    struct TSceneEnd {
      fmx::TCanvas& Canvas;
      ~TSceneEnd() { Canvas.EndScene(); }
    } sceneEnd{canvas};
    // Clearing to white first means areas the form does not paint come out white, not transparent.
    canvas.Clear(0xFFFFFFFF);
    form->PaintTo(canvas);
  }
  // The bitmap is a local that is destroyed when this method returns, so LogSelfEntry must be done
  // with it by then.
  LogSelfEntry("{%pichex}", {&bitmap});
}

void TQUVFMXLogger::LogControl(fmx::TControl* AControl) {
  if (!FActive || !AControl) return;
  CheckMainThread("LogControl");
  std::unique_ptr<fmx::TBitmap> bitmap = AControl->MakeScreenshot();
  // A null screenshot or one without pixels is dropped.
  if (!bitmap || bitmap->IsEmpty()) return;
  LogSelfEntry("{%pichex}", {bitmap.get()});
}

std::string TQUVFMXLogger::GetPictureAsString(const TValue& AValue) {
  const fmx::TBitmap* image = ImageOf(AValue);
  if (!image) return {};
  rtl::TStringStream stream;
  image->SaveToStream(&stream);
  return stream.DataString();
}

std::unique_ptr<rtl::TStream> TQUVFMXLogger::GetPictureAsStream(const TValue& AValue) {
  const fmx::TBitmap* image = ImageOf(AValue);
  if (!image) return nullptr;
  auto stream = std::make_unique<rtl::TMemoryStream>();
  image->SaveToStream(stream.get());
  // Rewound so the caller reads from the first byte, not from the end where SaveToStream left the
  // position.
  stream->SetPosition(0);
  return stream;
}

// Unlike ImageOf, this accepts a bitmap without pixels.
bool TQUVFMXLogger::IsPicture(const TValue& AValue) {
  if (!AValue.IsObject()) return false;
  const rtl::TObject* object = AValue.AsObject();
  return object && object->Is<fmx::TBitmap>();
}

void TQUVFMXLogger::CreateApplicationEvents() {
  // This replaces any handler already set. The lambda captures this, so the handler must be
  // cleared before the logger is freed, which the destructor does.
  fmx::Application().OnException = [this](rtl::TObject* Sender, std::exception_ptr E) {
    HandleApplicationException(Sender, E);
  };
}

void TQUVFMXLogger::DestroyApplicationEvents() {
  // At exit the application may have gone before this package's logger.
  if (fmx::ApplicationExists()) fmx::Application().OnException = nullptr;
}

namespace FMX::QUVLogging {
TQUVFMXLogger* QUVLogger() { return TFMXLoggerSingleton::GetInstance(); }
}  // namespace FMX::QUVLogging
