// A small FMX host: one window with two click areas, one logs a screenshot of the window, the
// other raises an exception that the logger's hook logs. The entries go to the console and to
// a TCP server handler, so that a log viewer shows the picture and the exception.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "examples/SampleTCPServer.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "uiloggers/FMX.QUVLogging.h"

namespace {

// A coloured area with a caption that does AClick when clicked.
fmx::TRectangle* AddClickArea(fmx::TForm& AForm, float ATop, fmx::TAlphaColor AColor, const std::string& ACaption,
                              fmx::TNotifyEvent AClick) {
  auto* area = new fmx::TRectangle(&AForm);
  area->SetBounds(20, ATop, 280, 60);
  area->Fill().SetColor(AColor);
  area->Stroke().SetColor(fmx::TAlphaColors::Black);
  area->OnClick = std::move(AClick);
  AForm.AddObject(area);
  auto* caption = new fmx::TText(&AForm);
  caption->SetAlign(fmx::TAlignLayout::Client);
  caption->SetHitTest(false);
  caption->SetText(ACaption);
  caption->Font().SetSize(16);
  area->AddObject(caption);
  return area;
}

}  // namespace

int main(int argc, char** argv) {
  fmx::Application().Initialize();
  TQUVFMXLogger* logger = FMX::QUVLogging::QUVLogger();
  const auto tcpServer = StartSampleTCPServer(argc, argv);
  if (tcpServer) logger->RegisterOutputHandler(tcpServer.get());
  logger->SetExceptionHandling(true);

  auto* form = new fmx::TForm(&fmx::Application());
  form->SetCaption("QUV Logging: FMX sample host");
  form->SetBounds(100, 100, 320, 170);
  AddClickArea(*form, 20, 0xFFB3D9FF, "Log a screenshot", [logger](fmx::TFmxObject*) { logger->LogScreenShot(); });
  AddClickArea(*form, 90, 0xFFFFC8B3, "Raise an exception",
               [](fmx::TFmxObject*) { throw std::runtime_error("Raised by the sample's click area"); });
  fmx::Application().SetMainForm(form);
  logger->Info("FMX sample host started");
  fmx::Application().Run();

  logger->Info("FMX sample host done");
  logger->SetExceptionHandling(false);
  if (tcpServer) logger->UnregisterOutputHandler(tcpServer.get());
  return 0;
}
