/*
 * The application object is a function-local static, and a flag records its lifetime so code
 * running at exit can tell whether it still exists. It watches its main form through free
 * notifications, so MainForm goes null when that form is freed. HandleException gives the current
 * exception to each registered application-events component and then to the application's own
 * handler. ProcessMessages drains the closures Post has queued under a mutex and routes any one
 * that throws through HandleException.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/rtl/ExceptionHandling.h"
#include "platform/vcl/AppEvnts.h"

namespace vcl {

namespace {
constinit bool GApplicationExists = false;
}  // namespace

TApplication::TApplication() : rtl::TComponent(nullptr) { GApplicationExists = true; }

TApplication::~TApplication() {
  // The flag is cleared before DestroyComponents, so components freed from here on see
  // ApplicationExists as false.
  GApplicationExists = false;
  DestroyComponents();
}

TApplication& Application() {
  static TApplication app;
  return app;
}

bool ApplicationExists() { return GApplicationExists; }

void TApplication::SetMainForm(TForm* AForm) {
  // Setting the same form again returns early, so its free notification is neither removed nor
  // added a second time.
  if (FMainForm == AForm) return;
  if (FMainForm) FMainForm->RemoveFreeNotification(this);
  FMainForm = AForm;
  if (AForm) AForm->FreeNotification(this);
}

void TApplication::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  rtl::TComponent::Notification(AComponent, AOperation);
  // When the main form is freed its pointer is cleared here, so MainForm does not go on pointing
  // at a freed form.
  if (AOperation == rtl::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::HandleException(rtl::TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  // With no exception in flight (a call outside a catch block) or a silent abort, no handler is
  // told and nothing is shown.
  if (!e || rtl::IsSilentAbort(e)) return;
  bool handled = false;
  // A handler may free components: each one is looked up again before it is called.
  const std::vector<TApplicationEvents*> components = FApplicationEvents;
  for (TApplicationEvents* c : components) {
    if (std::find(FApplicationEvents.begin(), FApplicationEvents.end(), c) == FApplicationEvents.end()) continue;
    if (!c->OnException) continue;
    // The handler is copied before the call, so a handler that reassigns or frees its component
    // does not destroy the function while it runs.
    const TExceptionEvent handler = c->OnException;
    handler(Sender, e);
    handled = true;
  }
  if (OnException) {
    const TExceptionEvent handler = OnException;
    // The same copy protects the application's own handler against being reassigned while it runs.
    handler(Sender, e);
    handled = true;
  }
  if (!handled) rtl::ShowException(e);
}

void TApplication::Post(std::function<void()> AProc) {
  std::lock_guard lock(FPostedGuard);
  FPosted.push_back(std::move(AProc));
}

void TApplication::ProcessMessages() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(FPostedGuard);
    // The queue is swapped out under the lock and run outside it. A closure that posts again
    // neither blocks on the mutex nor grows this round: its closure waits for the next
    // ProcessMessages.
    posted.swap(FPosted);
  }
  for (auto& proc : posted) {
    try {
      proc();
    } catch (...) {
      HandleException(this);
    }
  }
}

}  // namespace vcl
