#include "platform/fmx/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/fmx/Forms.h"
#include "platform/fmx/Messages.h"
#include "platform/fmx/QtBridge.h"
#include "platform/rtl/CommandLine.h"
#include "platform/rtl/ExceptionHandling.h"
#include "platform/rtl/MainThreadQueue.h"

namespace fmx {

namespace {
// Qt's own statics go before ours at exit, and the Qt application must not outlive them, so
// it is never deleted: it lives until the process ends.
QApplication* GQtApplication = nullptr;
int GArgc = 1;
char* GArgv[] = {nullptr, nullptr};
constinit bool GApplicationExists = false;
}  // namespace

TApplication::TApplication() : rtl::TComponent(nullptr) { GApplicationExists = true; }

TApplication::~TApplication() {
  GApplicationExists = false;
  if (!GQtApplication) return;
  rtl::SetWakeMainThread(nullptr);
  // This runs at exit, after Qt's statics have gone: what the application still owns (forms
  // and their windows, timers) cannot be destroyed safely any more and is left to the end of
  // the process, still reachable.
  static auto* const kLeftToExit = new std::vector<rtl::TComponent*>;
  while (ComponentCount() > 0) {
    rtl::TComponent* c = Components(ComponentCount() - 1);
    RemoveComponent(c);
    kLeftToExit->push_back(c);
  }
}

namespace {
// Runs the closures queued to the main thread; one that raises goes to the application's
// exception handling and the rest still run.
void RunQueuedClosures() {
  for (;;) {
    try {
      rtl::CheckSynchronize(0);
      return;
    } catch (...) {
      Application().HandleException(nullptr);
    }
  }
}
}  // namespace

TApplication& Application() {
  // The message manager outlives every form the application frees at exit.
  TMessageManager::DefaultManager();
  static TApplication app;
  return app;
}

bool ApplicationExists() { return GApplicationExists; }

namespace {
std::string ProgramFileName() {
  const std::string path = rtl::ParamStr(0);
  return path.substr(path.rfind('/') + 1);
}
}  // namespace

std::string TApplication::Title() const { return FTitle.empty() ? ProgramFileName() : FTitle; }

void EnsureQtApplication() { Application().Initialize(); }

void TApplication::Initialize() {
  if (QCoreApplication::instance()) return;
  // Qt names the application (its windows' class, an untitled window) after the first
  // argument, which it keeps as long as the process runs.
  static std::string* const kProgramName = new std::string(ProgramFileName());
  GArgv[0] = kProgramName->data();
  // A widgets application: standard controls paint through its QStyle, dialogs are Qt's.
  GQtApplication = new QApplication(GArgc, GArgv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Qt looks for the accessibility bus when first asked, and without a session bus it starts
  // one with a fork of the whole process: asked now, while the process is small, rather than
  // at a window's first activation, when it may hold a million rows.
  QAccessible::isActive();
  // A closure handed to the main thread wakes the event loop, which then runs the queue.
  QCoreApplication* app = GQtApplication;
  rtl::SetWakeMainThread([app] { QMetaObject::invokeMethod(app, &RunQueuedClosures, Qt::QueuedConnection); });
}

namespace {

// While InitializeOrExit makes the application: the line to write when the platform cannot
// start, and the platform's own messages held back meanwhile (of a start that fails they are
// noise; of one that works they go out afterwards).
struct TPlatformStart {
  std::string NoDisplayLine;
  std::vector<std::tuple<QtMsgType, QByteArray, QString>> Held;
};
TPlatformStart* GPlatformStart = nullptr;

void PlatformStartMessage(QtMsgType AType, const QMessageLogContext& AContext, const QString& AMessage) {
  // Qt ends the start of a platform that cannot start with a fatal message, then aborts.
  if (AType == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", GPlatformStart->NoDisplayLine.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  GPlatformStart->Held.emplace_back(AType, QByteArray(AContext.category ? AContext.category : ""), AMessage);
}

}  // namespace

void TApplication::InitializeOrExit(const std::string& ANoDisplayLine) {
  if (QCoreApplication::instance()) return;
  TPlatformStart start{ANoDisplayLine, {}};
  GPlatformStart = &start;
  const QtMessageHandler previous = qInstallMessageHandler(PlatformStartMessage);
  Initialize();
  qInstallMessageHandler(previous);
  GPlatformStart = nullptr;
  for (const auto& [type, category, message] : start.Held)
    qt_message_output(type, QMessageLogContext(nullptr, 0, nullptr, category.constData()), message);
}

void TApplication::Run() {
  Initialize();
  FTerminated = false;
  RunQueuedClosures();
  if (FMainForm) FMainForm->Show();
  while (!FTerminated) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate() {
  FTerminated = true;
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

void TApplication::ProcessMessages() {
  Initialize();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  RunQueuedClosures();
}

bool TApplication::ProcessMessagesUntil(const std::function<bool()>& APredicate, int ATimeoutMs) {
  Initialize();
  QDeadlineTimer deadline(ATimeoutMs);
  while (!APredicate()) {
    if (deadline.hasExpired()) return APredicate();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::max<qint64>(deadline.remainingTime(), 1)));
  }
  return true;
}

void TApplication::SetMainForm(TCustomForm* AForm) {
  if (FMainForm == AForm) return;
  if (FMainForm) FMainForm->RemoveFreeNotification(this);
  FMainForm = AForm;
  if (AForm) AForm->FreeNotification(this);
}

void TApplication::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  rtl::TComponent::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::HandleException(rtl::TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  if (!e || rtl::IsSilentAbort(e)) return;
  if (OnException)
    OnException(Sender, e);
  else
    rtl::ShowException(e);
}

}  // namespace fmx
