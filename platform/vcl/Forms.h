#pragma once
// The form and the application: the main form, unhandled exceptions (to every live
// application-events component, then to the application's own event) and the closures a
// program posts, which ProcessMessages runs under that handling.
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class TApplicationEvents;

// A top-level window; its canvas covers the client area.
class TForm : public TWinControl {
  QUV_CLASS(TForm, TWinControl)
 public:
  using TWinControl::TWinControl;
  TCanvas& Canvas() { return ClientCanvas(); }
};

using TExceptionEvent = std::function<void(rtl::TObject* Sender, std::exception_ptr E)>;

class TApplication : public rtl::TComponent {
  QUV_CLASS(TApplication, rtl::TComponent)
 public:
  TApplication();
  ~TApplication() override;

  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* AForm);

  // Called from a catch block: gives the exception to the OnException of every live
  // application-events component, in the order they were made, then to OnException; with
  // none of them set, writes its message to the standard error stream. A silent abort
  // (rtl::EAbort) goes to none.
  void HandleException(rtl::TObject* Sender);
  TExceptionEvent OnException;

  // Keeps AProc for the next ProcessMessages, from any thread.
  void Post(std::function<void()> AProc);
  // Runs the closures posted so far, in order; one that raises goes to HandleException and the
  // others still run.
  void ProcessMessages();

  // The application-events components alive now.
  int ApplicationEventsCount() const { return int(FApplicationEvents.size()); }

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  friend class TApplicationEvents;

  TForm* FMainForm = nullptr;
  std::vector<TApplicationEvents*> FApplicationEvents;
  std::mutex FPostedGuard;
  std::vector<std::function<void()>> FPosted;
};

// The program's one application object.
TApplication& Application();
// Whether the application object exists: made and not yet gone at exit.
bool ApplicationExists();

}  // namespace vcl
