// The log viewer program: the usage text for "/?", "HELP" or "/HELP" (in any case), else the
// main window until it closes. Without a display it says so in one line and ends with exit
// code 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fmx/Application.h"
#include "platform/fmx/Dialogs.h"
#include "platform/rtl/CommandLine.h"
#include "platform/rtl/Strings.h"
#include "viewer/ULogViewer.h"

namespace {

std::string UsageText() {
  const std::string rule(51, '-');
  std::string text;
  for (const std::string& line :
       {std::string("QUV Logging TCP Client Command Line Parameter Usage"), rule, std::string("/H = Define Host"),
        std::string("     Ex: /H\"127.0.0.1\""), std::string("/P = Define Port"), std::string("     Ex: /P\"8887\""),
        std::string("/A = Auto connection"), std::string("/M = Manual connection"),
        std::string("/C = Hide configuration page"), rule})
    text += line + "\r\n";
  return text;
}

bool UsageWanted() {
  for (int i = 1; i <= rtl::ParamCount(); ++i) {
    const std::string param = rtl::UpperCase(rtl::ParamStr(i));
    // "/HELP" asks for help too; it is no host "ELP".
    if (param.starts_with("/?") || param.starts_with("HELP") || param.starts_with("/HELP")) return true;
  }
  return false;
}

}  // namespace

int main() {
  TForm112::PrepareProcess();
  fmx::Application().InitializeOrExit(
      "LogViewer: no display found (DISPLAY or WAYLAND_DISPLAY must name a running one)");
  if (UsageWanted()) {
    fmx::ShowMessage(UsageText());
    return 0;
  }
  auto* form = new TForm112(&fmx::Application());
  fmx::Application().SetMainForm(form);
  fmx::Application().Run();
  // The window is gone: the worker is joined and the settings are saved as when the form is
  // freed, but the rows are left to the system, as freeing a million of them one by one takes
  // seconds.
  form->FormDestroy(form);
#ifdef QUV_LOG_VIEWER_RETURNS
  // Run by a test inside its own process, which goes on after it.
  delete form;
  return 0;
#else
  std::fflush(nullptr);
  std::_Exit(0);
#endif
}
