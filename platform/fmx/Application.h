#pragma once
// TApplication: the program's UI application. It brings up Qt on first use (on the main
// thread), runs the event loop that delivers window input, paints, timers and the closures
// queued to the main thread, and owns the forms created with it as owner. What it still owns
// when the process exits is not destroyed (Qt is gone by then): a form whose destructor must
// run (to join a thread, say) is freed by the program before main returns.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Component.h"

namespace fmx {

class TCustomForm;

class TApplication : public rtl::TComponent {
  QUV_CLASS(TApplication, rtl::TComponent)
 public:
  TApplication();
  ~TApplication() override;

  // Brings up the platform; every other operation does so itself when needed.
  void Initialize();
  // Initialize for a program that cannot go on without a display: when the platform cannot
  // start (no display to reach), writes ANoDisplayLine to the standard error stream and ends
  // the process with exit code 1, where the UI library would abort with messages of its own.
  void InitializeOrExit(const std::string& ANoDisplayLine);
  // Shows the main form and handles events until Terminate (closing the main form
  // terminates).
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles the events that are waiting, then returns.
  void ProcessMessages();
  // Handles events until APredicate holds or ATimeoutMs passes; returns APredicate's last answer.
  bool ProcessMessagesUntil(const std::function<bool()>& APredicate, int ATimeoutMs);

  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* AForm);
  // The title the program's message boxes carry: the one set, else the program file's name.
  std::string Title() const;
  void SetTitle(const std::string& AValue) { FTitle = AValue; }

  // Called from a catch block for an exception that an event handler let through: passes it
  // to OnException, or writes its message to the standard error stream when none is set. A
  // silent abort (rtl::EAbort) goes to neither.
  void HandleException(rtl::TObject* Sender);
  std::function<void(rtl::TObject* Sender, std::exception_ptr E)> OnException;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  TCustomForm* FMainForm = nullptr;
  std::string FTitle;
  bool FTerminated = false;
};

// The program's one application object.
TApplication& Application();
// Whether the application object exists: made and not yet gone at exit (a library unloaded
// after it asks before it touches it).
bool ApplicationExists();

}  // namespace fmx
