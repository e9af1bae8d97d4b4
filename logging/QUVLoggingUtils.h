#pragma once
// The shared vocabulary of the logging library (levels, output columns, modes, the colour
// record and the output record of one entry) and TQUVLoggerUtils, the static helpers that the
// logger and its output handlers take from the platform and from text.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Export.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Words.h"
#include "platform/rtti/Value.h"

// --- Levels -------------------------------------------------------------------------------------

// All is not logged at through the level operations: it marks the logger's own entries and,
// in a validation, stands for any level.
enum class TQUVLoggerLogLevel : uint8_t { Trace, Debug, Info, Warning, Error, Exception, All, Custom };
using TQUVLoggerLogLevelFilters = rtl::TSet<TQUVLoggerLogLevel>;

struct QUV_EXPORT TQUVLoggerLogLevelHelper {
  // The level's name: "Trace" ... "Custom"; "All" for All.
  static std::string ToString(TQUVLoggerLogLevel AValue) { return std::string(Name(AValue)); }
  static std::string_view Name(TQUVLoggerLogLevel AValue);
  // Every level, the filter set of a new logger and a new handler.
  static TQUVLoggerLogLevelFilters AllLevels() { return TQUVLoggerLogLevelFilters::FromBits(0xFF); }
};

// --- Output columns -----------------------------------------------------------------------------

enum TQUVLoggerOutput : uint8_t {
  loTimeStamp, loProcessID, loThreadID, loMemoryUsage, loLogLevel, loName, loValue, loType
};
using TQUVLoggerOutputs = rtl::TSet<TQUVLoggerOutput>;

// Column captions; hosts translate them by assigning other texts before the first handler is
// created.
QUV_EXPORT extern std::string sQUVLoggerTimeStamp;    // "Date / Time"
QUV_EXPORT extern std::string sQUVLoggerMemoryUsage;  // "Memory usage"
QUV_EXPORT extern std::string sQUVLoggerProcessID;    // "Process ID"
QUV_EXPORT extern std::string sQUVLoggerThreadID;     // "Thread ID"
QUV_EXPORT extern std::string sQUVLoggerLogLevel;     // "Level"
QUV_EXPORT extern std::string sQUVLoggerName;         // "Name"
QUV_EXPORT extern std::string sQUVLoggerValue;        // "Value"
QUV_EXPORT extern std::string sQUVLoggerType;         // "Type"

// --- Modes --------------------------------------------------------------------------------------

enum TQUVLoggerFilter : uint8_t {
  lfPublic, lfPublished, lfPublicWithAttributes, lfPublishedWithAttributes
};
using TQUVLoggerFilters = rtl::TSet<TQUVLoggerFilter>;

enum TQUVLoggerTimeStampOutputMode : uint8_t {
  tsomDateTime,
  tsomMilliseconds,
  tsomMicroseconds,
  tsomTicks,
  tsomMillisecondsDelta,
  tsomMicrosecondsDelta,
  tsomTicksDelta
};

enum TQUVLoggerTimerMode : uint8_t { lsmTicks, lsmMicroseconds, lsmMilliseconds };

enum TQUVLoggerHTMLOutputHandlerMode : uint8_t { ohmPlain, ohmTable, ohmTableFilter };

// --- Values -------------------------------------------------------------------------------------

using TQUVLoggerValueArray = std::vector<rtti::TValue>;
using TQUVLoggerStringArray = std::vector<std::string>;

// 32-bit ARGB colour: alpha in the highest byte, then red, green, blue.
using TAlphaColor = uint32_t;

// The colour that travels with an entry; 0 stands for no colour.
struct QUV_EXPORT TQUVLoggerOutputParameters {
  TAlphaColor Color = 0;

  static TQUVLoggerOutputParameters Create(TAlphaColor AColor) { return {AColor}; }
  static TQUVLoggerOutputParameters Trace() { return {0xFF0000FF}; }
  static TQUVLoggerOutputParameters Debug() { return {0xFF2E8B57}; }
  static TQUVLoggerOutputParameters Info() { return {0}; }
  static TQUVLoggerOutputParameters Warning() { return {0xFFFFA500}; }
  static TQUVLoggerOutputParameters Error() { return {0xFFFF0000}; }
  static TQUVLoggerOutputParameters Exception() { return {0xFF8B008B}; }
  static TQUVLoggerOutputParameters Custom() { return {0xFFF0F8FF}; }
  static TQUVLoggerOutputParameters Default() { return {0}; }
};

// One finished log entry. The logger builds it on the stack and hands it to every handler by
// reference for the duration of the call; a handler that keeps it copies it.
struct QUV_EXPORT TQUVLoggerOutputInformation {
  TQUVLoggerValueArray Values;
  TQUVLoggerLogLevel LogLevel = TQUVLoggerLogLevel::All;
  int32_t Indent = 0;
  TQUVLoggerStringArray ValueNames;
  TQUVLoggerOutputParameters OutputParameters;
  std::string TimeStampOutput;
  std::string ProcessIDOutput;
  std::string MemoryUsageOutput;
  std::string ThreadIDOutput;
  std::string ValueOutput;
  std::string TypeOutput;
  std::string NameOutput;
  std::string LogLevelOutput;
  rtl::TDateTime TimeStamp;
  uint32_t ProcessID = 0;
  uint32_t MemoryUsage = 0;
  uint32_t ThreadID = 0;
  std::string Format;
  TQUVLoggerOutputs Outputs;
  std::string ID;
  std::string Host;

  // The text fields stay empty; ParseOutputResult fills them.
  static TQUVLoggerOutputInformation Create(TQUVLoggerValueArray AValues,
                                            TQUVLoggerStringArray AValueNames,
                                            TQUVLoggerOutputParameters AOutputParameters,
                                            std::string AFormat, TQUVLoggerOutputs AOutputs,
                                            int32_t AIndent, rtl::TDateTime ATimeStamp,
                                            uint32_t AProcessID, uint32_t AThreadID,
                                            uint32_t AMemoryUsage, std::string AID,
                                            std::string AHost, TQUVLoggerLogLevel ALogLevel);
  // No values, level All, the current local time, everything else empty or 0.
  static TQUVLoggerOutputInformation Default();
};

// --- Word routines (the logger's version number) ------------------------------------------------

// Hiword, LoWord, MakeWord, MakeLong: platform/rtl/Words.h.

// --- Stopwatch ----------------------------------------------------------------------------------

// A stopwatch that is either stopped, reading 0, or running since its last Restart. Its state is
// one atomic start time, so threads start and read it at once without a lock.
class QUV_EXPORT TQUVLoggerAtomicStopwatch {
 public:
  void Restart();
  void Stop() { FStart.store(kStopped); }
  bool IsRunning() const { return FStart.load() != kStopped; }
  // The time since the last Restart in AMode units; 0 while stopped.
  int64_t Elapsed(TQUVLoggerTimerMode AMode) const { return Reading(FStart.load(), AMode); }
  // The reading of Elapsed, taken as the stopwatch stops.
  int64_t ElapsedAndStop(TQUVLoggerTimerMode AMode) { return Reading(FStart.exchange(kStopped), AMode); }
  // Stopwatch ticks (nanoseconds) in one unit of AMode.
  static constexpr int64_t TicksPerUnit(TQUVLoggerTimerMode AMode) {
    return AMode == lsmMilliseconds ? 1'000'000 : AMode == lsmMicroseconds ? 1'000 : 1;
  }

 private:
  static constexpr int64_t kStopped = std::numeric_limits<int64_t>::min();
  static int64_t Reading(int64_t AStart, TQUVLoggerTimerMode AMode);

  std::atomic<int64_t> FStart{kStopped};
};

// --- Utilities ----------------------------------------------------------------------------------

class QUV_EXPORT TQUVLoggerUtils {
 public:
  TQUVLoggerUtils() = delete;

  // Copies ASize bytes to AOut and returns the end. The pieces of an entry's texts are short as
  // a rule: up to 16 bytes go without a call, in two overlapping moves.
  static char* CopyBytes(char* AOut, const char* AIn, size_t ASize) {
    if (ASize >= 8 && ASize <= 16) {
      uint64_t head, tail;
      std::memcpy(&head, AIn, 8);
      std::memcpy(&tail, AIn + ASize - 8, 8);
      std::memcpy(AOut, &head, 8);
      std::memcpy(AOut + ASize - 8, &tail, 8);
    } else if (ASize >= 4 && ASize < 8) {
      uint32_t head, tail;
      std::memcpy(&head, AIn, 4);
      std::memcpy(&tail, AIn + ASize - 4, 4);
      std::memcpy(AOut, &head, 4);
      std::memcpy(AOut + ASize - 4, &tail, 4);
    } else if (ASize > 0 && ASize < 4) {
      AOut[0] = AIn[0];
      AOut[ASize / 2] = AIn[ASize / 2];
      AOut[ASize - 1] = AIn[ASize - 1];
    } else if (ASize > 16) {
      std::memcpy(AOut, AIn, ASize);
    }
    return AOut + ASize;
  }
  static char* CopyBytes(char* AOut, std::string_view AText) { return CopyBytes(AOut, AText.data(), AText.size()); }

  // The record's text field of each column, in column order.
  using TColumnText = std::pair<TQUVLoggerOutput, std::string TQUVLoggerOutputInformation::*>;
  static constexpr std::array<TColumnText, 8> ColumnTexts = {
      {{loTimeStamp, &TQUVLoggerOutputInformation::TimeStampOutput},
       {loProcessID, &TQUVLoggerOutputInformation::ProcessIDOutput},
       {loThreadID, &TQUVLoggerOutputInformation::ThreadIDOutput},
       {loMemoryUsage, &TQUVLoggerOutputInformation::MemoryUsageOutput},
       {loLogLevel, &TQUVLoggerOutputInformation::LogLevelOutput},
       {loName, &TQUVLoggerOutputInformation::NameOutput},
       {loValue, &TQUVLoggerOutputInformation::ValueOutput},
       {loType, &TQUVLoggerOutputInformation::TypeOutput}}};

  // The process-wide stopwatch, shared by every logger.
  static void StartTimer();
  static bool IsTimerRunning();
  // Elapsed time while running, 0 otherwise.
  static int64_t GetTimer(TQUVLoggerTimerMode AMode);
  // Returns the reading, then stops the stopwatch and resets it to zero.
  static int64_t StopTimer(TQUVLoggerTimerMode AMode);

  static uint32_t GetThreadID();
  static uint32_t GetProcessID();
  static uint32_t GetMemoryUsage();
  // First local IPv4 address in dotted decimal; empty when there is none.
  static std::string GetIPAddress();
  // Two-letter language code of the user's locale.
  static std::string GetCurrentLangID();
  static std::string GetSystemInformation();

  // Standard Base64: RFC 2045 alphabet, "=" padding, no line breaks. Strings are UTF-8.
  static std::string Encode64String(std::string_view AValue);
  static std::string Encode64Bytes(const rtl::TBytes& AValue);
  static std::string Decode64String(std::string_view AValue);
  static rtl::TBytes Decode64Bytes(std::string_view AValue);

  // ADecimals characters "0"/"1", bit (ADecimals - i) of AValue for character i (from 1).
  static std::string IntToBinByte(uint8_t AValue, int ADecimals);
  // Three blanks per level.
  static std::string GetIndent(int AIndent);
  // The entry's column texts in column order, each but the type followed by ADelimiter (none
  // when ADelimiter is 0), with the entry's indentation in front when AIndent is true.
  static std::string GetConcatenatedLogMessage(const TQUVLoggerOutputInformation& AOutputInformation,
                                               bool AIndent, char32_t ADelimiter);
  // The same text appended to AResult, whose buffer a caller may keep from entry to entry, and
  // ALineEnd after it.
  static void AppendConcatenatedLogMessage(std::string& AResult, const TQUVLoggerOutputInformation& AOutputInformation,
                                           bool AIndent, char32_t ADelimiter, std::string_view ALineEnd = {});
  static std::string AddBackslash(std::string_view AValue);
  // "#RRGGBB"; alpha is dropped.
  static std::string ColorToHTML(TAlphaColor AValue);
  // The text without mark-up: break tags become line breaks, other HTML tags (of an element
  // of the mini-HTML engine or the HTML standard, up to the next ">" that is not spaced as
  // " > ") and comments go; every other angle bracket stays. Takes the text by value so that
  // a text without mark-up comes back without a copy.
  static std::string StripHTML(std::string AValue);
  // Whether AText holds a "<" or a "&": without them StripHTML gives it back as it is (without
  // "&" the protection of spaced comparison signs undoes itself exactly).
  static bool MayHoldMarkUp(std::string_view AText);

  // The embedded resource of that name; EResNotFound when there is none.
  static std::unique_ptr<rtl::TStream> GetResourceStream(const std::string& AResourceName);
  // The text between the first "#BEGINPIC#" and the next "#ENDPIC#"; empty when incomplete.
  static std::string ExtractPicture(std::string_view AValue);
  // A new stream at position 0 with the bytes of the hexadecimal text, read in chunks of ADigits.
  static std::unique_ptr<rtl::TMemoryStream> HexStringToByteStream(std::string_view AValue,
                                                                   int ADigits);
  // Length / ADigits bytes, each from the two digits at the start of its step; EConvertError
  // for a pair that is no hexadecimal number.
  static rtl::TBytes HexStrToBytes(std::string_view AValue, int ADigits);
  // The entry as HTML: a preformatted line (ohmPlain) or a table row (ohmTable, ohmTableFilter),
  // each piece as a statement w("...") when ADocumentWrite. The logged texts keep the mark-up
  // the system draws itself and have everything else escaped (QUVLoggingHTMLMarkUp).
  static std::string GetHTMLFormattedMessage(const TQUVLoggerOutputInformation& AOutputInformation,
                                             TQUVLoggerHTMLOutputHandlerMode AMode,
                                             bool AApplyOutputParameters, bool ADocumentWrite,
                                             bool AEven);
  // The same text appended to AResult, whose buffer a caller may keep from entry to entry.
  static void AppendHTMLFormattedMessage(std::string& AResult, const TQUVLoggerOutputInformation& AOutputInformation,
                                         TQUVLoggerHTMLOutputHandlerMode AMode, bool AApplyOutputParameters,
                                         bool ADocumentWrite, bool AEven);
  // Documents folder, "/", the program's file name without its extension.
  static std::string GetDefaultOutputFileName();

  static void CreateFileFromResource(const std::string& AFileName, const std::string& AResourceName);
  static void ReplaceTextInFile(const std::string& AFileName, std::string_view AText,
                                std::string_view AReplaceText);
  // Appends the whole content of AStream to the file, creating it when missing.
  static void AppendStream(const std::string& AFileName, rtl::TStream& AStream);
  // One line on the console, written at once.
  static void LogToConsole(std::string_view AValue);
};
