/*
 * Implements the VCL logger. Picture values are VCL graphics or pictures, and a picture's graphic
 * is what gets saved as bytes. Screenshot entries copy window pixels into an offscreen bitmap with
 * BitBlt and then log that bitmap through LogSelfEntry. A single instance comes from a singleton
 * helper and is released by a static object's destructor when the unit ends. Exceptions are hooked
 * through a TApplicationEvents object that the logger owns, so creating and destroying the hook
 * touches only that object and leaves the application's own OnException alone.
 */
#include "uiloggers/VCL.QUVLogging.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainThreadQueue.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Forms.h"

namespace {

using TVCLLoggerSingleton = TQUVSingletonHelper<TQUVVCLLogger>;

// The end of the unit: frees the logger after the host's static objects.
struct TVCLLoggingFinalization {
  ~TVCLLoggingFinalization() { TVCLLoggerSingleton::ReleaseInstance(); }
} VCLLoggingFinalization;

// Windows and device contexts belong to the thread that runs the message loop.
void CheckMainThread(const char* AOperation) {
  if (!rtl::IsMainThread())
    throw rtl::EInvalidOperation(std::string(AOperation) + " must be called on the main thread");
}

// The graphic a picture value shows: the graphic itself, or a picture's graphic.
vcl::TGraphic* ImageOf(const rtti::TValue& AValue) {
  if (!AValue.IsObject()) return nullptr;
  rtl::TObject* object = AValue.AsObject();
  if (!object) return nullptr;
  if (object->Is<vcl::TGraphic>()) return static_cast<vcl::TGraphic*>(object);
  // A picture yields its graphic, so callers then test that graphic's own Empty state.
  if (object->Is<vcl::TPicture>()) return static_cast<vcl::TPicture*>(object)->Graphic();
  return nullptr;
}

// Gives a window context back, also when what follows its use raises.
class TWindowDCGuard {
 public:
  explicit TWindowDCGuard(vcl::HWND AWindow) : FWindow(AWindow), FDC(vcl::GetWindowDC(AWindow)) {}
  ~TWindowDCGuard() { vcl::ReleaseDC(FWindow, FDC); }
  // Copying is deleted so that each GetWindowDC is paired with exactly one ReleaseDC.
  TWindowDCGuard(const TWindowDCGuard&) = delete;
  TWindowDCGuard& operator=(const TWindowDCGuard&) = delete;
  vcl::HDC DC() const { return FDC; }

 private:
  vcl::HWND FWindow;
  vcl::HDC FDC;
};

}  // namespace

// Frees the events object, whose handler captures this.
TQUVVCLLogger::~TQUVVCLLogger() { DestroyApplicationEvents(); }

void TQUVVCLLogger::LogScreenShot() {
  if (!FActive) return;
  CheckMainThread("LogScreenShot");
  vcl::TForm* form = vcl::Application().MainForm();
  // HandleAllocated tests for a window without creating one, so a form that has no window yet logs
  // nothing.
  if (!form || !form->HandleAllocated()) return;
  const vcl::TRect client = form->ClientRect();
  // A client area of zero width or height logs nothing, since the bitmap would have no pixels.
  if (client.Width() <= 0 || client.Height() <= 0) return;
  vcl::TBitmap bitmap;
  bitmap.SetSize(client.Width(), client.Height());
  // The form canvas's context is the canvas's own: it is not released here.
  vcl::BitBlt(bitmap.Canvas().Handle(), 0, 0, client.Width(), client.Height(), form->Canvas().Handle(), 0, 0,
              vcl::SRCCOPY);
  LogSelfEntry("{%pichex}", {&bitmap});
}

void TQUVVCLLogger::LogControl(vcl::TWinControl* AControl) {
  if (!FActive || !AControl) return;
  CheckMainThread("LogControl");
  // Same as for the form: a control that has no window yet is skipped rather than given one.
  if (!AControl->HandleAllocated()) return;
  const vcl::TRect client = AControl->ClientRect();
  if (client.Width() <= 0 || client.Height() <= 0) return;
  vcl::TBitmap bitmap;
  {
    // The context lives only for the copy and is released before logging, even when SetSize or
    // BitBlt raises.
    TWindowDCGuard window(AControl->Handle());
    bitmap.SetSize(client.Width(), client.Height());
    vcl::BitBlt(bitmap.Canvas().Handle(), 0, 0, client.Width(), client.Height(), window.DC(), 0, 0, vcl::SRCCOPY);
  }
  LogSelfEntry("{%pichex}", {&bitmap});
}

std::string TQUVVCLLogger::GetPictureAsString(const TValue& AValue) {
  vcl::TGraphic* image = ImageOf(AValue);
  // A missing graphic and an empty one both give the empty string.
  if (!image || image->Empty()) return {};
  rtl::TStringStream stream;
  image->SaveToStream(&stream);
  return stream.DataString();
}

std::unique_ptr<rtl::TStream> TQUVVCLLogger::GetPictureAsStream(const TValue& AValue) {
  vcl::TGraphic* image = ImageOf(AValue);
  if (!image || image->Empty()) return nullptr;
  auto stream = std::make_unique<rtl::TMemoryStream>();
  image->SaveToStream(stream.get());
  // Rewound so reading starts at the first saved byte.
  stream->SetPosition(0);
  return stream;
}

bool TQUVVCLLogger::IsPicture(const TValue& AValue) {
  if (!AValue.IsObject()) return false;
  const rtl::TObject* object = AValue.AsObject();
  // This covers the same two cases as ImageOf, but a picture with no graphic or an empty one still
  // counts as a picture here.
  return object && (object->Is<vcl::TGraphic>() || object->Is<vcl::TPicture>());
}

void TQUVVCLLogger::CreateApplicationEvents() {
  // A second call keeps the existing events object, so the handler is installed only once.
  if (FAppEvents) return;
  // With a null owner, the unique_ptr alone owns and frees the object.
  FAppEvents = std::make_unique<vcl::TApplicationEvents>(nullptr);
  FAppEvents->OnException = [this](rtl::TObject* Sender, std::exception_ptr E) {
    HandleApplicationException(Sender, E);
  };
}

// Resetting an already empty pointer does nothing, so repeated calls have no further effect.
void TQUVVCLLogger::DestroyApplicationEvents() { FAppEvents.reset(); }

namespace VCL::QUVLogging {
TQUVVCLLogger* QUVLogger() { return TVCLLoggerSingleton::GetInstance(); }
}  // namespace VCL::QUVLogging
