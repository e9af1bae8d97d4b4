// The logger's two handler lists and the hand-over of each entry to them, the creation of
// handlers by class and the registry of handler classes.
#include "logging/QUVLoggingCore.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HotPath.h"

// --- Handler classes ----------------------------------------------------------------------------

namespace {

struct THandlerClassRegistry {
  std::shared_mutex Lock;
  std::map<const rtl::TClass*, std::vector<TQUVLoggerOutputHandlerConstructor>> Constructors;
};

// Never freed: handler units register from their static initialisers, and loggers freed
// during static destruction may still look classes up.
THandlerClassRegistry& HandlerClassRegistry() {
  static THandlerClassRegistry* registry = new THandlerClassRegistry;
  return *registry;
}

// The core unit's classes, registered when the library is loaded, or earlier when another
// unit's static initialiser asks for constructors first.
void RegisterCoreClasses() {
  static const bool registered =
      (TQUVLoggerOutputHandlerClasses::Register<TQUVLoggerConsoleOutputHandler>(TQUVLoggerConstructor<>{}), true);
  (void)registered;
}

const bool CoreClassesRegistered = (RegisterCoreClasses(), true);

}  // namespace

void TQUVLoggerOutputHandlerClasses::Register(const TQUVLoggerBaseOutputHandlerClass& AClass,
                                              std::vector<TQUVLoggerOutputHandlerConstructor> AConstructors) {
  THandlerClassRegistry& registry = HandlerClassRegistry();
  std::unique_lock lock(registry.Lock);
  registry.Constructors.try_emplace(&AClass, std::move(AConstructors));
}

std::vector<TQUVLoggerOutputHandlerConstructor> TQUVLoggerOutputHandlerClasses::Constructors(
    const TQUVLoggerBaseOutputHandlerClass& AClass) {
  RegisterCoreClasses();
  THandlerClassRegistry& registry = HandlerClassRegistry();
  std::shared_lock lock(registry.Lock);
  auto found = registry.Constructors.find(&AClass);
  return found == registry.Constructors.end() ? std::vector<TQUVLoggerOutputHandlerConstructor>{} : found->second;
}

// --- Walking and changing the lists -------------------------------------------------------------

namespace {

// The walks of handler lists on the calling thread, innermost first, as a chain of frames on
// the stack. A handler that logs again through the same logger walks the lists again inside
// the outer walk's read. A plain pointer, so it still works while static objects log
// at exit, after the thread's destructible thread_local objects are gone.
struct TWalkFrame {
  const TQUVCustomLogger* Logger;
  const TWalkFrame* Outer;
};
thread_local const TWalkFrame* tInnermostWalk = nullptr;

QUV_HOT_PATH
bool IsWalking(const TQUVCustomLogger* ALogger) {
  for (const TWalkFrame* frame = tInnermostWalk; frame; frame = frame->Outer)
    if (frame->Logger == ALogger) return true;
  return false;
}

// A walk of ALogger's published lists. A nested walk of the same logger (a handler that logs
// again through it) runs inside the outer walk's read.
class THandlerListsWalk {
 public:
  THandlerListsWalk(const TQUVCustomLogger* ALogger, const rtl::TReadCopyUpdate& AReads)
      : FFrame{ALogger, tInnermostWalk} {
    if (!IsWalking(ALogger)) FRead.emplace(AReads);
    tInnermostWalk = &FFrame;
  }
  ~THandlerListsWalk() { tInnermostWalk = FFrame.Outer; }
  THandlerListsWalk(const THandlerListsWalk&) = delete;
  THandlerListsWalk& operator=(const THandlerListsWalk&) = delete;

 private:
  TWalkFrame FFrame;
  std::optional<rtl::TReadCopyUpdate::TRead> FRead;
};

// A change of the lists from inside a walk on the same thread would wait for that walk.
std::unique_lock<std::mutex> ChangeHandlerLists(const TQUVCustomLogger* ALogger, std::mutex& AChange) {
  if (IsWalking(ALogger))
    throw rtl::EInvalidOperation("Output handlers cannot be changed while they receive an entry");
  return std::unique_lock(AChange);
}

}  // namespace

// Calls AProc on every unmanaged, then every managed handler of the published lists.
template <class TProc>
QUV_HOT_PATH void TQUVCustomLogger::WalkOutputHandlers(TProc&& AProc) const {
  THandlerListsWalk walk(this, FHandlerListsReads);
  const THandlerLists* const lists = FHandlerLists.load(std::memory_order_acquire);
  if (!lists) [[unlikely]]
    return;
  for (auto* handler : lists->Unmanaged) AProc(*handler);
  for (auto* handler : lists->Managed) AProc(*handler);
}

void TQUVCustomLogger::ForEachOutputHandler(const std::function<void(TQUVLoggerBaseOutputHandler&)>& AProc) const {
  WalkOutputHandlers(AProc);
}

// Walks the lists itself: a std::function per entry costs its call and its code's pages.
QUV_HOT_PATH
void TQUVCustomLogger::LogOutputInformation(const TQUVLoggerOutputInformation& AOutputInformation) {
  // Once one handler has taken the entry its number is used, even if a later one throws.
  struct TEntryOut {
    bool Taken = false;
    ~TEntryOut() {
      if (Taken) ++FEntriesOut;
    }
  } out;
  WalkOutputHandlers([&](TQUVLoggerBaseOutputHandler& AHandler) QUV_HOT_PATH {
    AHandler.Log(AOutputInformation);
    out.Taken = true;
  });
  if (OnOutput) {
    OnOutput(this, AOutputInformation);
    out.Taken = true;
  }
}

void TQUVCustomLogger::PublishOutputHandlers(bool AHandlersLeft) {
  auto* lists = new THandlerLists{FOutputHandlers, {}};
  for (const auto& handler : FManagedOutputHandlers) lists->Managed.push_back(handler.get());
  FRetiredHandlerLists.emplace_back(FHandlerLists.exchange(lists, std::memory_order_acq_rel));
  // An entry still walking old lists reaches only handlers that are still there, until one
  // leaves; a few old lists wait for a later change.
  if (!AHandlersLeft && FRetiredHandlerLists.size() < kRetiredHandlerListsAtMost) return;
  FHandlerListsReads.Synchronize();
  FRetiredHandlerLists.clear();
}

// --- Handlers that know the loggers holding them -------------------------------------------------

namespace {

// The loggers that hold each handler by reference, kept beside the handlers so that no handler
// object grows. A logger's reference is added and taken away under the lists' guard, then
// this lock; nothing waits while holding it. It rests around fork, as the lists' guard does.
struct THeldBy {
  std::mutex Lock;
  std::unordered_map<const TQUVLoggerBaseOutputHandler*, std::vector<std::shared_ptr<TQUVLoggerReference>>> Loggers;

  void Forget(const TQUVLoggerBaseOutputHandler* AHandler, const std::shared_ptr<TQUVLoggerReference>& AReference) {
    auto found = Loggers.find(AHandler);
    if (found == Loggers.end()) return;
    std::erase(found->second, AReference);
    if (found->second.empty()) Loggers.erase(found);
  }
};

THeldBy& HeldBy() {
  // Never freed: handlers and loggers may go during static destruction.
  static THeldBy* heldBy = [] {
    auto* made = new THeldBy;
    TQUVLoggerBaseOutputHandler::RestAroundFork(made->Lock);
    return made;
  }();
  return *heldBy;
}

// Made when the library loads: a first making under a logger's change would add to the locks
// taken around fork while holding one of them.
[[maybe_unused]] const THeldBy& HeldByMadeAtLoad = HeldBy();

}  // namespace

TQUVLoggerBaseOutputHandler::~TQUVLoggerBaseOutputHandler() {
  RestAroundFork(false);
  std::vector<std::shared_ptr<TQUVLoggerReference>> references;
  {
    THeldBy& heldBy = HeldBy();
    std::lock_guard lock(heldBy.Lock);
    auto found = heldBy.Loggers.find(this);
    if (found == heldBy.Loggers.end()) return;
    references.swap(found->second);
    heldBy.Loggers.erase(found);
  }
  // The logger's guard keeps it from going meanwhile.
  for (const auto& reference : references) {
    std::lock_guard lock(reference->Guard);
    if (reference->Logger) reference->Logger->ForgetOutputHandler(this);
  }
}

void TQUVCustomLogger::ForgetOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler) {
  auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
  std::erase(FOutputHandlers, AOutputHandler);
  PublishOutputHandlers(true);
}

void TQUVCustomLogger::ForgetReferences() {
  std::lock_guard lock(FReference->Guard);
  {
    THeldBy& heldBy = HeldBy();
    std::lock_guard held(heldBy.Lock);
    for (auto* handler : FOutputHandlers) heldBy.Forget(handler, FReference);
  }
  FReference->Logger = nullptr;
}

void TQUVCustomLogger::UnlinkIfGone(TQUVLoggerBaseOutputHandler* AOutputHandler) {
  if (std::find(FOutputHandlers.begin(), FOutputHandlers.end(), AOutputHandler) != FOutputHandlers.end()) return;
  THeldBy& heldBy = HeldBy();
  std::lock_guard lock(heldBy.Lock);
  heldBy.Forget(AOutputHandler, FReference);
}

// --- Registering and removing -------------------------------------------------------------------

// A change publishes the new lists; one that takes handlers out returns once the entries that
// walked the old ones are done. Handlers leave the lists under the change and are freed after
// it is released, so a handler's destructor may use the logger.

void TQUVCustomLogger::RegisterOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler) {
  auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
  FOutputHandlers.push_back(AOutputHandler);
  {
    THeldBy& heldBy = HeldBy();
    std::lock_guard held(heldBy.Lock);
    auto& references = heldBy.Loggers[AOutputHandler];
    if (std::find(references.begin(), references.end(), FReference) == references.end())
      references.push_back(FReference);
  }
  PublishOutputHandlers(false);
}

void TQUVCustomLogger::RegisterOutputHandlers(const std::vector<TQUVLoggerBaseOutputHandler*>& AOutputHandlers) {
  for (auto* handler : AOutputHandlers) RegisterOutputHandler(handler);
}

TQUVLoggerBaseOutputHandler* TQUVCustomLogger::RegisterOutputHandlerClass(
    const TQUVLoggerBaseOutputHandlerClass& AOutputHandlerClass, const TQUVLoggerValueArray& AParameters) {
  for (const auto& constructor : TQUVLoggerOutputHandlerClasses::Constructors(AOutputHandlerClass))
    if (constructor.ParameterCount == AParameters.size())
      return AddManagedOutputHandler(constructor.Invoke(AParameters));
  return nullptr;
}

TQUVLoggerBaseOutputHandler* TQUVCustomLogger::AddManagedOutputHandler(
    std::unique_ptr<TQUVLoggerBaseOutputHandler> AOutputHandler) {
  auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
  FManagedOutputHandlers.push_back(std::move(AOutputHandler));
  PublishOutputHandlers(false);
  return FManagedOutputHandlers.back().get();
}

void TQUVCustomLogger::UnregisterOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler) {
  std::unique_ptr<TQUVLoggerBaseOutputHandler> removed;
  {
    auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
    auto unmanaged = std::find(FOutputHandlers.begin(), FOutputHandlers.end(), AOutputHandler);
    if (unmanaged != FOutputHandlers.end()) {
      FOutputHandlers.erase(unmanaged);
      UnlinkIfGone(AOutputHandler);
    }
    auto managed = std::find_if(FManagedOutputHandlers.begin(), FManagedOutputHandlers.end(),
                                [&](const auto& AHandler) { return AHandler.get() == AOutputHandler; });
    if (managed != FManagedOutputHandlers.end()) {
      removed = std::move(*managed);
      FManagedOutputHandlers.erase(managed);
    }
    PublishOutputHandlers(true);
  }
}

void TQUVCustomLogger::UnregisterOutputHandler(const TQUVLoggerBaseOutputHandlerClass& AOutputHandlerClass) {
  std::vector<std::unique_ptr<TQUVLoggerBaseOutputHandler>> removed;
  {
    auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
    for (size_t i = FManagedOutputHandlers.size(); i-- > 0;) {
      if (!FManagedOutputHandlers[i]->InheritsFrom(AOutputHandlerClass)) continue;
      removed.push_back(std::move(FManagedOutputHandlers[i]));
      FManagedOutputHandlers.erase(FManagedOutputHandlers.begin() + static_cast<ptrdiff_t>(i));
    }
    PublishOutputHandlers(true);
  }
  for (auto& handler : removed) handler.reset();
}

void TQUVCustomLogger::UnregisterOutputHandlers(const std::vector<TQUVLoggerBaseOutputHandler*>& AOutputHandlers) {
  auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
  for (auto* handler : AOutputHandlers) {
    auto found = std::find(FOutputHandlers.begin(), FOutputHandlers.end(), handler);
    if (found == FOutputHandlers.end()) continue;
    FOutputHandlers.erase(found);
    UnlinkIfGone(handler);
  }
  PublishOutputHandlers(true);
}

void TQUVCustomLogger::UnregisterAllOutputHandlers() {
  std::vector<std::unique_ptr<TQUVLoggerBaseOutputHandler>> removed;
  {
    auto lock = ChangeHandlerLists(this, FOutputHandlersChange);
    std::vector<TQUVLoggerBaseOutputHandler*> unmanaged;
    unmanaged.swap(FOutputHandlers);
    for (auto* handler : unmanaged) UnlinkIfGone(handler);
    removed.swap(FManagedOutputHandlers);
    PublishOutputHandlers(true);
  }
}

// --- Switching and reading ----------------------------------------------------------------------

void TQUVCustomLogger::ActivateAllOutputHandlers() {
  ForEachOutputHandler([](TQUVLoggerBaseOutputHandler& AHandler) { AHandler.SetActive(true); });
}

void TQUVCustomLogger::DeactivateAllOutputHandlers() {
  ForEachOutputHandler([](TQUVLoggerBaseOutputHandler& AHandler) { AHandler.SetActive(false); });
}

std::vector<TQUVLoggerBaseOutputHandler*> TQUVCustomLogger::OutputHandlers() const {
  THandlerListsWalk walk(this, FHandlerListsReads);
  return FHandlerLists.load(std::memory_order_acquire)->Unmanaged;
}

std::vector<TQUVLoggerBaseOutputHandler*> TQUVCustomLogger::ManagedOutputHandlers() const {
  THandlerListsWalk walk(this, FHandlerListsReads);
  return FHandlerLists.load(std::memory_order_acquire)->Managed;
}
