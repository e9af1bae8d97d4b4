// The logger's timers and the entries it writes about itself and its environment, all at
// level All.
#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Strings.h"

namespace {

// Forty-one dashes, logged by LogSeparator as the whole format, with no values to fill in.
const std::string kSeparator(41, '-');

// An empty format selects the default, so LogCurrentDateTime("") writes with "{%dt}". Any
// non-empty format is used as given, even one without a placeholder.
std::string Or(const std::string& AFormat, const char* ADefault) { return AFormat.empty() ? ADefault : AFormat; }

// The format of a timer's result entry.
std::string TimerFormat(const std::string& AFormat, TQUVLoggerTimerMode AMode) {
  // The caller's format wins in every mode. With none, lsmTicks and lsmMicroseconds get their own
  // text, and every other mode, lsmMilliseconds included, falls to the milliseconds text.
  if (!AFormat.empty()) return AFormat;
  switch (AMode) {
    case lsmTicks: return "Elapsed ticks: {%d}";
    case lsmMicroseconds: return "Elapsed time: {%d} µs";
    default: return "Elapsed time: {%d} ms";
  }
}

}  // namespace

// Most self-entry methods test this before gathering their values, so nothing is measured for an
// entry that would not be written.
bool TQUVCustomLogger::LogsSelfEntries() const {
  return FActive && FLogLevelFilters.load().Contains(TQUVLoggerLogLevel::All);
}

void TQUVCustomLogger::LogSelfEntry(const std::string& AFormat, const TQUVLoggerValueArray& AValues) {
  // The ID is taken and the FEntriesOut count noted before writing. If the write throws, both go
  // back through ReturnID and the exception passes on to the caller.
  int32_t id = TakeID();
  const uint32_t entriesOut = FEntriesOut;
  try {
    LogInternalFormat(AFormat, AValues, TQUVLoggerLogLevel::All, TQUVLoggerOutputParameters::Default(), {},
                      rtl::IntToStr(id));
  } catch (...) {
    ReturnID(id, entriesOut);
    throw;
  }
}

// --- Timers -------------------------------------------------------------------------------------

void TQUVCustomLogger::StartTimer() {
  // A timer that is already running is stopped and its result dropped before it restarts.
  // FTimeCall then goes back to 0 and the internal timer starts too.
  if (TQUVLoggerUtils::IsTimerRunning()) TQUVLoggerUtils::StopTimer(lsmMilliseconds);
  TQUVLoggerUtils::StartTimer();
  FTimeCall = 0;
  StartInternalTimer();
}

int64_t TQUVCustomLogger::GetTimer(bool ALogResult, TQUVLoggerTimerMode AMode, const std::string& AFormat) {
  // The timer keeps running. Elapsed is returned whether or not the entry is written.
  int64_t elapsed = TQUVLoggerUtils::GetTimer(AMode);
  if (ALogResult && LogsSelfEntries()) LogSelfEntry(TimerFormat(AFormat, AMode), {elapsed});
  return elapsed;
}

int64_t TQUVCustomLogger::StopTimer(bool ALogResult, TQUVLoggerTimerMode AMode, const std::string& AFormat) {
  int64_t elapsed = TQUVLoggerUtils::StopTimer(AMode);
  // Both timers stop before the result entry is written.
  StopInternalTimer();
  if (ALogResult && LogsSelfEntries()) LogSelfEntry(TimerFormat(AFormat, AMode), {elapsed});
  return elapsed;
}

bool TQUVCustomLogger::IsTimerRunning() const { return TQUVLoggerUtils::IsTimerRunning(); }

// --- Self-describing entries --------------------------------------------------------------------

void TQUVCustomLogger::LogSeparator() {
  if (LogsSelfEntries()) LogSelfEntry(kSeparator, {});
}

void TQUVCustomLogger::LogCurrentDateTime(const std::string& AFormat) {
  if (LogsSelfEntries()) LogSelfEntry(Or(AFormat, "{%dt}"), {rtl::Now()});
}

void TQUVCustomLogger::LogSystemInformation(const std::string& AFormat) {
  if (LogsSelfEntries()) LogSelfEntry(Or(AFormat, "{%s}"), {TQUVLoggerUtils::GetSystemInformation()});
}

void TQUVCustomLogger::LogCurrentLocale(const std::string& AFormat) {
  if (LogsSelfEntries()) LogSelfEntry(Or(AFormat, "{%s}"), {TQUVLoggerUtils::GetCurrentLangID()});
}

void TQUVCustomLogger::LogMemoryUsage(const std::string& AFormat) {
  if (!LogsSelfEntries()) return;
  FMemoryUsage = TQUVLoggerUtils::GetMemoryUsage();
  // The stored reading is the baseline for LogMemoryUsageDifference, and it is only refreshed when
  // this entry is actually written.
  LogSelfEntry(Or(AFormat, "Memory usage: {%bt}"), {int64_t(FMemoryUsage.load())});
}

void TQUVCustomLogger::LogThreadID(const std::string& AFormat) {
  if (LogsSelfEntries()) LogSelfEntry(Or(AFormat, "{%s}"), {int64_t(TQUVLoggerUtils::GetThreadID())});
}

void TQUVCustomLogger::LogProcessID(const std::string& AFormat) {
  if (LogsSelfEntries()) LogSelfEntry(Or(AFormat, "{%s}"), {int64_t(TQUVLoggerUtils::GetProcessID())});
}

uint32_t TQUVCustomLogger::LogMemoryUsageDifference(bool ALogResult, const std::string& AFormat) {
  // Unsigned: a drop in usage wraps around.
  uint32_t difference = TQUVLoggerUtils::GetMemoryUsage() - FMemoryUsage;
  // The baseline is not reset here, so repeated calls all measure from the last LogMemoryUsage.
  // With a baseline of 1000 and usage now 1500, each call gives 500 until the baseline moves.
  if (ALogResult && LogsSelfEntries()) LogSelfEntry(Or(AFormat, "Memory usage: {%bt}"), {int64_t(difference)});
  return difference;
}
