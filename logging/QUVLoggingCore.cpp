#include "logging/QUVLoggingCore.h"

#include <limits>

#include "platform/os/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ThreadSpare.h"
#include "platform/rtl/HotPath.h"

// --- Validations --------------------------------------------------------------------------------

bool QUVLoggerBaseValidation::Validate(const rtti::TValue&) const { return false; }

std::string QUVLoggerBaseValidation::GetFormat(const rtti::TValue&) const { return FFormat; }

// --- Output handlers ----------------------------------------------------------------------------

namespace {
// Open loading brackets of this thread.
thread_local int LoadingDepth = 0;
}  // namespace

TQUVLoggerBaseOutputHandler::TQUVLoggerBaseOutputHandler()
    : FCriticalSection(std::make_unique<rtl::TCriticalSection>()), FLoading(LoadingDepth > 0) {
  RestAroundFork(true);
}

void TQUVLoggerBaseOutputHandler::BeginLoading() { ++LoadingDepth; }

void TQUVLoggerBaseOutputHandler::EndLoading() { --LoadingDepth; }

QUV_HOT_PATH
void TQUVLoggerBaseOutputHandler::Log(const TQUVLoggerOutputInformation& AOutputInformation) {
  if (!FActive) return;
  if (static_cast<uint8_t>(AOutputInformation.LogLevel) > 7 ||
      !FLogLevelFilters.load().Contains(AOutputInformation.LogLevel))
    return;
  rtl::TCriticalSectionGuard lock(*FCriticalSection);
  LogOutput(AOutputInformation);
}

void TQUVLoggerBaseOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  AIniFile.WriteBool(ASection, "Active", FActive);
  AIniFile.WriteBool(ASection, "ApplyOutputParameters", FApplyOutputParameters);
}

void TQUVLoggerBaseOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  SetActive(AIniFile.ReadBool(ASection, "Active", true));
  SetApplyOutputParameters(AIniFile.ReadBool(ASection, "ApplyOutputParameters", true));
}

void TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  ARegistry.WriteBool("Active", FActive);
  ARegistry.WriteBool("ApplyOutputParameters", FApplyOutputParameters);
}

void TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  SetActive(ARegistry.ReadBool("Active"));
  SetApplyOutputParameters(ARegistry.ReadBool("ApplyOutputParameters"));
}

void TQUVLoggerConsoleOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  LogString(TQUVLoggerUtils::StripHTML(TQUVLoggerUtils::GetConcatenatedLogMessage(AOutputInformation, true, 0)));
}

void TQUVLoggerConsoleOutputHandler::LogString(const std::string& AValue) {
  TQUVLoggerUtils::LogToConsole(AValue);
}

// --- Logger: construction -----------------------------------------------------------------------

namespace {
uint64_t NewLoggerSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

TQUVCustomLogger::TQUVCustomLogger()
    : FIPAddress(TQUVLoggerUtils::GetIPAddress()),
      FSerial(NewLoggerSerial()),
      FOutputFormats(std::make_unique<TQUVLoggerOutputFormats>()),
      FReference(std::make_shared<TQUVLoggerReference>()) {
  FReference->Logger = this;
  FHandlerLists = new THandlerLists;
  NoteBaseSlots();
  AddManagedOutputHandler(std::make_unique<TQUVLoggerConsoleOutputHandler>());
  RestAroundFork(true);
}

TQUVCustomLogger::~TQUVCustomLogger() {
  // A virtual call from a destructor stays in this class; a UI framework logger unhooks
  // itself in its own destructor.
  DestroyApplicationEvents();
  // Until then a handler's destructor may take the reference's guard, also in a child.
  ForgetReferences();
  RestAroundFork(false);
  // A managed handler freed after this finds no lists to log to.
  delete FHandlerLists.exchange(nullptr);
}

std::string TQUVCustomLogger::Version() const {
  constexpr uint32_t kVersion = MakeLong(MakeWord(1, 5), MakeWord(1, 0));
  constexpr uint32_t kMajorMinor = LoWord(kVersion);
  constexpr uint32_t kReleaseBuild = Hiword(kVersion);
  return std::to_string(kMajorMinor & 0xFF) + "." + std::to_string(kMajorMinor >> 8) + "." +
         std::to_string(kReleaseBuild & 0xFF) + "." + std::to_string(kReleaseBuild >> 8);
}

namespace {

// A time in AFrom units as AInto units (whole units, rounded toward zero).
int64_t ConvertTimerUnits(int64_t ATime, TQUVLoggerTimerMode AFrom, TQUVLoggerTimerMode AInto) {
  return ATime * TQUVLoggerAtomicStopwatch::TicksPerUnit(AFrom) / TQUVLoggerAtomicStopwatch::TicksPerUnit(AInto);
}

}  // namespace

// --- Logger: settings ---------------------------------------------------------------------------

void TQUVCustomLogger::SetTimeStampOutputMode(TQUVLoggerTimeStampOutputMode AValue) {
  const TQUVLoggerTimerMode before = TimerMode();
  if (FTimeStampOutputMode.exchange(AValue) == AValue) return;
  // The logger's time so far counts in the new mode's unit, or it would be taken in ticks from
  // milliseconds.
  FTimeCall.store(ConvertTimerUnits(FTimeCall.load(), before, TimerMode()));
  SaveTime();
  switch (AValue) {
    case tsomDateTime: FOutputFormats->SetTimeStampFormat("[{%dt}]"); break;
    case tsomMilliseconds:
    case tsomMillisecondsDelta: FOutputFormats->SetTimeStampFormat("[{%d} ms]"); break;
    case tsomMicroseconds:
    case tsomMicrosecondsDelta: FOutputFormats->SetTimeStampFormat("[{%d} µs]"); break;
    case tsomTicks:
    case tsomTicksDelta: FOutputFormats->SetTimeStampFormat("[{%d} ticks]"); break;
  }
  SaveTimeCall();
}

void TQUVCustomLogger::SetExceptionHandling(bool AValue) {
  FExceptionHandling = AValue;
  if (AValue)
    CreateApplicationEvents();
  else
    DestroyApplicationEvents();
}

// --- Logger: indentation and clearing -----------------------------------------------------------

bool TQUVCustomLogger::Indent() {
  if (!FActive) return false;
  ++FIndent;
  return true;
}

void TQUVCustomLogger::Unindent() {
  if (!FActive) return;
  int32_t depth = FIndent.load();
  while (depth > 0 && !FIndent.compare_exchange_weak(depth, depth - 1)) {
  }
}

void TQUVCustomLogger::Clear() {
  FRootID = 0;
  ForEachOutputHandler([](TQUVLoggerBaseOutputHandler& AHandler) { AHandler.Clear(); });
}

// --- Logger: level operations -------------------------------------------------------------------

// The six forms of one level: without output parameters they pass the level's colour; the
// Values forms log each value as its own entry. Each form calls the next through its virtual
// slot, so a derived logger that overrides one form changes the others leading to it.
#define QUV_LEVEL_OPERATIONS(L)                                                                   \
  QUV_HOT_PATH void TQUVCustomLogger::L(const TValue& AValue, const TNames& APropertyNames,       \
                                        const TValidations& AValidations) {                       \
    L(AValue, TQUVLoggerOutputParameters::L(), APropertyNames, AValidations);                     \
  }                                                                                               \
  QUV_HOT_PATH void TQUVCustomLogger::L(const TValue& AValue, const TParameters& AOutputParameters, \
                                        const TNames& APropertyNames,                             \
                                        const TValidations& AValidations) {                       \
    LogLevelEntry(TQUVLoggerLogLevel::L, AValue, AOutputParameters, APropertyNames, AValidations); \
  }                                                                                               \
  void TQUVCustomLogger::L##Values(const TQUVLoggerValueArray& AValues,                           \
                                   const TParameters& AOutputParameters,                          \
                                   const TNames& APropertyNames, const TValidations& AValidations) { \
    for (const TValue& value : AValues) L(value, AOutputParameters, APropertyNames, AValidations); \
  }                                                                                               \
  void TQUVCustomLogger::L##Values(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames, \
                                   const TValidations& AValidations) {                            \
    L##Values(AValues, TQUVLoggerOutputParameters::L(), APropertyNames, AValidations);            \
  }                                                                                               \
  void TQUVCustomLogger::L##Format(const std::string& AFormat, const TQUVLoggerValueArray& AValues, \
                                   const TParameters& AOutputParameters,                          \
                                   const TValidations& AValidations) {                            \
    LogLevelFormat(TQUVLoggerLogLevel::L, AFormat, AValues, AOutputParameters, AValidations);     \
  }                                                                                               \
  void TQUVCustomLogger::L##Format(const std::string& AFormat, const TQUVLoggerValueArray& AValues, \
                                   const TValidations& AValidations) {                            \
    L##Format(AFormat, AValues, TQUVLoggerOutputParameters::L(), AValidations);                   \
  }

QUV_LEVEL_OPERATIONS(Info)
QUV_LEVEL_OPERATIONS(Error)
QUV_LEVEL_OPERATIONS(Warning)
QUV_LEVEL_OPERATIONS(Trace)
QUV_LEVEL_OPERATIONS(Debug)
QUV_LEVEL_OPERATIONS(Exception)
QUV_LEVEL_OPERATIONS(Custom)

#undef QUV_LEVEL_OPERATIONS

QUV_HOT_PATH
bool TQUVCustomLogger::PassesGate(TQUVLoggerLogLevel ALogLevel) const {
  return FActive && FLogLevelFilters.load().Contains(ALogLevel);
}

QUV_HOT_PATH
int32_t TQUVCustomLogger::TakeID() { return FRootID.fetch_add(1); }

void TQUVCustomLogger::ReturnID(int32_t AID, uint32_t AEntriesOutBefore) {
  // An id that a handler has taken is never given again.
  if (FEntriesOut != AEntriesOutBefore) return;
  int32_t next = AID + 1;
  FRootID.compare_exchange_strong(next, AID);
}

namespace {
// The name of a value logged by a level operation; never freed, for entries logged while the
// library's static objects go. Made when the library loads at the latest, not by a first entry:
// a child of fork would wait for ever for another thread's first entry that was making it.
const std::string& NoName() {
  static const std::string* const name = new std::string;
  return *name;
}
[[maybe_unused]] const bool NoNameMade = (NoName(), true);
}  // namespace

QUV_HOT_PATH
void TQUVCustomLogger::LogLevelEntry(TQUVLoggerLogLevel ALogLevel, const TValue& AValue,
                                     const TParameters& AOutputParameters, const TNames& APropertyNames,
                                     const TValidations& AValidations) {
  if (!PassesGate(ALogLevel)) return;
  SaveTime();
  // The number is taken before the entry is built, so entries of concurrent threads never
  // share one.
  int32_t id = TakeID();
  const uint32_t entriesOut = FEntriesOut;
  // A call made while another walks objects (from a handler) walks on its own.
  TMemberWalk* const outerWalk = std::exchange(FCurrentWalk, nullptr);
  try {
    LogInternal(AValue, NoName(), ALogLevel, AOutputParameters, APropertyNames, AValidations, std::to_string(id));
  } catch (...) {
    FCurrentWalk = outerWalk;
    ReturnID(id, entriesOut);
    throw;
  }
  FCurrentWalk = outerWalk;
  SaveTimeCall();
}

QUV_HOT_PATH
void TQUVCustomLogger::LogLevelFormat(TQUVLoggerLogLevel ALogLevel, const std::string& AFormat,
                                      const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters,
                                      const TValidations& AValidations) {
  if (!PassesGate(ALogLevel)) return;
  SaveTime();
  int32_t id = TakeID();
  const uint32_t entriesOut = FEntriesOut;
  TMemberWalk* const outerWalk = std::exchange(FCurrentWalk, nullptr);
  try {
    LogInternalFormat(AFormat, AValues, ALogLevel, AOutputParameters, AValidations, std::to_string(id));
  } catch (...) {
    FCurrentWalk = outerWalk;
    ReturnID(id, entriesOut);
    throw;
  }
  FCurrentWalk = outerWalk;
  SaveTimeCall();
}

// --- Logger: building entries -------------------------------------------------------------------

QUV_HOT_PATH
void TQUVCustomLogger::LogInternal(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                   const TParameters& AOutputParameters, const TNames& APropertyNames,
                                   const TValidations& AValidations, const std::string& AID) {
  switch (AValue.Kind()) {
    case rtti::vkEmpty:
      return;
    case rtti::vkObject:
    case rtti::vkStream:
      LogObject(AValue, AName, ALogLevel, AOutputParameters, APropertyNames, AValidations, AID);
      return;
    case rtti::vkRecord:
      LogRecord(AValue, AName, ALogLevel, AOutputParameters, APropertyNames, AValidations, AID);
      return;
    case rtti::vkStaticArray:
    case rtti::vkDynamicArray:
      LogArray(AValue, AName, ALogLevel, AOutputParameters, APropertyNames, AValidations, AID);
      return;
    default:
      // An exception is logged as one value, like every other kind.
      LogValue(AValue, AName, ALogLevel, AOutputParameters, AValidations, AID);
  }
}

constinit thread_local TQUVCustomLogger::TMemberWalk* TQUVCustomLogger::FCurrentWalk = nullptr;

QUV_HOT_PATH
int32_t TQUVCustomLogger::EntryIndent() const {
  const TMemberWalk* walk = FCurrentWalk;
  if (walk && walk->Logger == this) return walk->BaseIndent + walk->Depth;
  return FIndent.load(std::memory_order_relaxed);
}

namespace {

// The memory usage of an entry built at ATimeStamp. The system's figure costs a read of /proc,
// several times the rest of an entry, and moves by whole pages; one reading serves every
// entry of the same millisecond, on every thread.
QUV_HOT_PATH
uint32_t EntryMemoryUsage(rtl::TDateTime ATimeStamp) {
  static std::atomic<double> readAt{std::numeric_limits<double>::quiet_NaN()};
  static std::atomic<uint32_t> usage{0};
  if (readAt.load(std::memory_order_acquire) == ATimeStamp.Value) return usage.load(std::memory_order_relaxed);
  const uint32_t reading = TQUVLoggerUtils::GetMemoryUsage();
  usage.store(reading, std::memory_order_relaxed);
  readAt.store(ATimeStamp.Value, std::memory_order_release);
  return reading;
}

}  // namespace

// The values may be large or hold the host's data, and big texts are not kept for later.
QUV_HOT_PATH
void TQUVCustomLogger::ReturnRecord(TReusedRecord& ARecord) {
  constexpr size_t kKeptCapacity = 4096;
  TQUVLoggerOutputInformation& record = ARecord.Record;
  record.Values.clear();
  // The texts only grow while the logger's own ParseOutputResult fills them, so then a text can
  // have gathered a big buffer only when the texts of this entry are long.
  size_t size = record.Format.size();
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts) size += (record.*text).size();
  if (ARecord.BaseParsing && size <= kKeptCapacity) return;
  if (record.Format.capacity() > kKeptCapacity) std::string().swap(record.Format);
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts)
    if ((record.*text).capacity() > kKeptCapacity) {
      std::string().swap(record.*text);
      ARecord.HeldColumns &= ~(1u << column);
    }
}

constinit thread_local TQUVCustomLogger::TReusedRecord* TQUVCustomLogger::FFilling = nullptr;
constinit thread_local uint32_t TQUVCustomLogger::FEntriesOut = 0;

QUV_HOT_PATH
void TQUVCustomLogger::FillRecord(TReusedRecord& ARecord, bool AKeepHeld, const TValue* AValues, size_t ACount,
                                  const std::string* AName, const TParameters& AOutputParameters,
                                  std::string_view AFormat, const std::string& AID,
                                  TQUVLoggerLogLevel ALogLevel) const {
  TQUVLoggerOutputInformation& record = ARecord.Record;
  // The returned record holds no values: each is copied in, none assigned over.
  if (ACount == 1)
    record.Values.push_back(*AValues);
  else
    record.Values.insert(record.Values.end(), AValues, AValues + ACount);
  if (!AName)
    record.ValueNames.clear();
  else if (record.ValueNames.size() != 1)
    record.ValueNames.assign(1, *AName);
  else if (AName->empty())
    record.ValueNames.front().clear();
  else
    record.ValueNames.front() = *AName;
  record.OutputParameters = AOutputParameters;
  if (!AFormat.empty() || !record.Format.empty()) record.Format.assign(AFormat);
  record.Outputs = FOutputs.load(std::memory_order_relaxed);
  record.Indent = EntryIndent();
  record.TimeStamp = rtl::Now();
  record.ProcessID = TQUVLoggerUtils::GetProcessID();
  record.ThreadID = TQUVLoggerUtils::GetThreadID();
  record.MemoryUsage = EntryMemoryUsage(record.TimeStamp);
  record.ID = AID;
  // A logger with its own ParseOutputResult may change the host it finds.
  if (ARecord.HostOf != FSerial || !AKeepHeld) {
    record.Host = FIPAddress;
    ARecord.HostOf = AKeepHeld ? FSerial : 0;
  }
  record.LogLevel = ALogLevel;
  // A reused record's columns were filled by its last entry.
  ARecord.BaseParsing = AKeepHeld;
  if (!AKeepHeld) ARecord.HeldColumns = 0;
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts)
    if (!(ARecord.HeldColumns & (1u << column))) (record.*text).clear();
}

QUV_HOT_PATH
void TQUVCustomLogger::FinishEntry(TReusedRecord& ARecord, bool AKeepHeld) {
  TReusedRecord* const outer = std::exchange(FFilling, AKeepHeld ? &ARecord : nullptr);
  try {
    ParseOutputResult(ARecord.Record);
  } catch (...) {
    FFilling = outer;
    throw;
  }
  FFilling = outer;
  LogOutputInformation(ARecord.Record);
}

QUV_HOT_PATH
void TQUVCustomLogger::LogValue(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                const TParameters& AOutputParameters, const TValidations& AValidations,
                                const std::string& AID) {
  const bool keepHeld = !HasOwnParsing();
  if (AValidations.empty()) {
    const TRecordSpare record;
    FillRecord(*record, keepHeld, &AValue, 1, &AName, AOutputParameters, {}, AID, ALogLevel);
    return FinishEntry(*record, keepHeld);
  }
  // Every validation contributes its format followed by a blank, the blanks at both ends
  // taken off; once one refuses, the later ones are not asked. Blanks are written only between
  // formats, so validations without formats cost no text.
  std::string format;
  size_t blanks = 0;
  bool passed = true;
  for (const QUVLoggerBaseValidation* validation : AValidations) {
    const std::string own = validation->GetFormat(AValue);
    if (!own.empty()) {
      if (!format.empty()) format.append(blanks, ' ');
      format += own;
      blanks = 0;
    }
    ++blanks;
    if (passed) passed = ValidateValue(AValue, ALogLevel, validation);
  }
  if (!passed) return;
  const TRecordSpare record;
  FillRecord(*record, keepHeld, &AValue, 1, &AName, AOutputParameters,
             format.empty() ? std::string() : rtl::Trim(format), AID, ALogLevel);
  FinishEntry(*record, keepHeld);
}

void TQUVCustomLogger::LogInternalFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues,
                                         TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                                         const TValidations& AValidations, const std::string& AID) {
  if (AValues.size() == 1) {
    for (const QUVLoggerBaseValidation* validation : AValidations)
      if (!ValidateValue(AValues[0], ALogLevel, validation)) return;
  } else {
    // Value i against validation i; a value without a validation passes.
    for (size_t i = 0; i < AValues.size() && i < AValidations.size(); ++i)
      if (!ValidateValue(AValues[i], ALogLevel, AValidations[i])) return;
  }
  const TRecordSpare record;
  const bool keepHeld = !HasOwnParsing();
  FillRecord(*record, keepHeld, AValues.data(), AValues.size(), nullptr, AOutputParameters, AFormat, AID, ALogLevel);
  FinishEntry(*record, keepHeld);
}

bool TQUVCustomLogger::ValidateValue(const TValue& AValue, TQUVLoggerLogLevel ALogLevel,
                                     const QUVLoggerBaseValidation* AValidation) {
  if (!AValidation) return true;
  bool levelMatches = AValidation->FLogLevel == ALogLevel || AValidation->FLogLevel == TQUVLoggerLogLevel::All;
  bool holds = AValidation->Validate(AValue);
  return levelMatches && (AValidation->FReverseCondition ? holds : !holds);
}

// --- Logger: exceptions and pictures ------------------------------------------------------------

void TQUVCustomLogger::DoApplicationException(rtl::TObject*, const std::exception* E) {
  if (!FExceptionHandling || !E) return;
  bool output = true;
  if (OnHandleException) OnHandleException(this, *E, output);
  if (output) Exception(TValue(*E));
}

void TQUVCustomLogger::HandleApplicationException(rtl::TObject* Sender, std::exception_ptr E) {
  if (!E) return;
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& x) {
    DoApplicationException(Sender, &x);
  } catch (...) {
    const rtl::Exception unknown("Unknown exception");
    DoApplicationException(Sender, &unknown);
  }
}

std::string TQUVCustomLogger::GetPictureAsString(const TValue&) { return {}; }

std::unique_ptr<rtl::TStream> TQUVCustomLogger::GetPictureAsStream(const TValue&) { return nullptr; }

bool TQUVCustomLogger::IsPicture(const TValue&) { return false; }

// --- Logger: time-stamp bookkeeping -------------------------------------------------------------

QUV_HOT_PATH
TQUVLoggerTimerMode TQUVCustomLogger::TimerMode() const {
  switch (FTimeStampOutputMode.load()) {
    case tsomMilliseconds:
    case tsomMillisecondsDelta: return lsmMilliseconds;
    case tsomMicroseconds:
    case tsomMicrosecondsDelta: return lsmMicroseconds;
    default: return lsmTicks;
  }
}

QUV_HOT_PATH
void TQUVCustomLogger::SaveTime() {
  const TQUVLoggerTimeStampOutputMode mode = FTimeStampOutputMode.load(std::memory_order_relaxed);
  // The date-time mode prints no numeric time stamp, so neither the process stopwatch nor the
  // logger's own time, clock readings each, is read there.
  if (mode == tsomDateTime) return;
  FTime.store(TQUVLoggerUtils::GetTimer(TimerMode()) - FTimeCall.load(std::memory_order_relaxed),
              std::memory_order_relaxed);
  switch (mode) {
    case tsomMillisecondsDelta:
    case tsomMicrosecondsDelta:
    case tsomTicksDelta:
      TQUVLoggerUtils::StartTimer();
      FTimeCall.store(0, std::memory_order_relaxed);
      break;
    default: break;
  }
  StartInternalTimer();
}

QUV_HOT_PATH
void TQUVCustomLogger::SaveTimeCall() {
  if (FTimeStampOutputMode.load(std::memory_order_relaxed) == tsomDateTime) return;
  FTimeCall.fetch_add(GetInternalTime(TimerMode()), std::memory_order_relaxed);
}

void TQUVCustomLogger::StartInternalTimer() { FStopWatch.Restart(); }

void TQUVCustomLogger::StopInternalTimer() { FStopWatch.Stop(); }

int64_t TQUVCustomLogger::GetInternalTime(TQUVLoggerTimerMode AMode) { return FStopWatch.Elapsed(AMode); }
