#pragma once
// The logger (TQUVCustomLogger), the output handler base with its gate, the console handler
// every logger owns, and the file handler the text, CSV and HTML handlers stand on.
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/CriticalSection.h"
#include "platform/rtl/Export.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/ReadCopyUpdate.h"
#include "platform/rtl/RegularExpressions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ThreadSpare.h"

namespace os {
class TRegistry;
}

// --- Validations --------------------------------------------------------------------------------

enum TQUVLoggerStringValidationType : uint8_t { svtContains, svtEquals };
enum TQUVLoggerStringLengthValidationValueRelationShip : uint8_t {
  vrsLessThanValue, vrsEqualsValue, vrsGreaterThanValue
};
using TQUVLoggerStringLengthValidationValueRelationShips =
    rtl::TSet<TQUVLoggerStringLengthValidationValueRelationShip>;

// A test on a value with a level and an optional placeholder format, passed with a call or
// attached to a type or member. The base test fails, so a plain validation lets a value
// through exactly when its level matches.
class QUV_EXPORT QUVLoggerBaseValidation : public rtti::TCustomAttribute {
  QUV_CLASS(QUVLoggerBaseValidation, rtti::TCustomAttribute)
 public:
  QUVLoggerBaseValidation(bool AReverseCondition, TQUVLoggerLogLevel ALogLevel, std::string AFormat)
      : FLogLevel(ALogLevel), FReverseCondition(AReverseCondition), FFormat(std::move(AFormat)) {}

  virtual bool Validate(const rtti::TValue& AValue) const;
  virtual std::string GetFormat(const rtti::TValue& AValue) const;

 protected:
  TQUVLoggerLogLevel FLogLevel;
  bool FReverseCondition;
  std::string FFormat;

  friend class TQUVCustomLogger;
};

// References to validations; the caller owns them.
using TQUVLoggerBaseValidationArray = std::vector<const QUVLoggerBaseValidation*>;

// A validation with its three settings as properties. The settings are meant to be set before
// a validation is shared with logging threads; what a test derives from them (a compiled
// pattern, parsed bounds) is made once on first use, safely, and again after a change.
class QUV_EXPORT QUVLoggerValidation : public QUVLoggerBaseValidation {
  QUV_CLASS(QUVLoggerValidation, QUVLoggerBaseValidation)
 public:
  using QUVLoggerBaseValidation::QUVLoggerBaseValidation;

  TQUVLoggerLogLevel LogLevel() const { return FLogLevel; }
  void SetLogLevel(TQUVLoggerLogLevel AValue) { FLogLevel = AValue; }
  const std::string& Format() const { return FFormat; }
  void SetFormat(std::string AValue) { FFormat = std::move(AValue); }
  bool ReverseCondition() const { return FReverseCondition; }
  void SetReverseCondition(bool AValue) { FReverseCondition = AValue; }
};

// Holds when the value's text (a string, or an enumeration value's name) matches the PCRE
// pattern anywhere. A pattern that does not compile raises rtl::ERegularExpressionError at
// every test; a text that hits the match limits does not match.
class QUV_EXPORT QUVLoggerRegularExpressionValidation : public QUVLoggerValidation {
  QUV_CLASS(QUVLoggerRegularExpressionValidation, QUVLoggerValidation)
 public:
  QUVLoggerRegularExpressionValidation(std::string AExpression, bool AReverseCondition, TQUVLoggerLogLevel ALogLevel,
                                       std::string AFormat);
  ~QUVLoggerRegularExpressionValidation() override;

  bool Validate(const rtti::TValue& AValue) const override;
  std::string RegularExpression() const;
  void SetRegularExpression(std::string AValue);

 private:
  // The pattern, and its changes and compiling, one at a time.
  mutable std::mutex FChange;
  std::string FRegularExpression;
  // The compiled pattern, read on every test without a lock; null until a test compiles it.
  mutable std::atomic<const rtl::TRegEx*> FCompiled{nullptr};
  rtl::TReadCopyUpdate FCompiledReads;

  // Adds the change to the locks taken around fork, or takes it away.
  QUV_HIDDEN void RestAroundFork(bool ARest);
};

// Holds when the value is a number with Min <= value <= Max, bounds included within the
// Extended tolerance.
class QUV_EXPORT QUVLoggerRangeValidation : public QUVLoggerValidation {
  QUV_CLASS(QUVLoggerRangeValidation, QUVLoggerValidation)
 public:
  QUVLoggerRangeValidation(long double AMin, long double AMax, bool AReverseCondition, TQUVLoggerLogLevel ALogLevel,
                           std::string AFormat);

  bool Validate(const rtti::TValue& AValue) const override;
  long double Min() const { return FMin; }
  void SetMin(long double AValue) { FMin = AValue; }
  long double Max() const { return FMax; }
  void SetMax(long double AValue) { FMax = AValue; }

 private:
  long double FMin;
  long double FMax;
};

// Holds when the value's text contains or equals Value (letter case matters).
class QUV_EXPORT QUVLoggerStringValidation : public QUVLoggerValidation {
  QUV_CLASS(QUVLoggerStringValidation, QUVLoggerValidation)
 public:
  QUVLoggerStringValidation(std::string AValue, TQUVLoggerStringValidationType AValidationType,
                            bool AReverseCondition, TQUVLoggerLogLevel ALogLevel, std::string AFormat);

  bool Validate(const rtti::TValue& AValue) const override;
  const std::string& Value() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }
  TQUVLoggerStringValidationType ValidationType() const { return FValidationType; }
  void SetValidationType(TQUVLoggerStringValidationType AValue) { FValidationType = AValue; }

 private:
  std::string FValue;
  TQUVLoggerStringValidationType FValidationType;
};

// Holds when the relation of the text's length in characters to Length is one of
// ValueRelationShips.
class QUV_EXPORT QUVLoggerStringLengthValidation : public QUVLoggerValidation {
  QUV_CLASS(QUVLoggerStringLengthValidation, QUVLoggerValidation)
 public:
  QUVLoggerStringLengthValidation(int32_t ALength, TQUVLoggerStringLengthValidationValueRelationShips AValueRelationShips,
                                  bool AReverseCondition, TQUVLoggerLogLevel ALogLevel, std::string AFormat);

  bool Validate(const rtti::TValue& AValue) const override;
  int32_t Length() const { return FLength; }
  void SetLength(int32_t AValue) { FLength = AValue; }
  TQUVLoggerStringLengthValidationValueRelationShips ValueRelationShips() const { return FValueRelationShips; }
  void SetValueRelationShips(TQUVLoggerStringLengthValidationValueRelationShips AValue) { FValueRelationShips = AValue; }

 private:
  int32_t FLength;
  TQUVLoggerStringLengthValidationValueRelationShips FValueRelationShips;
};

// Holds when the value is a date-time (any number) with Min <= value <= Max, the bounds being
// date-time texts. Bounds that are no date-time raise rtl::EConvertError at every test.
class QUV_EXPORT QUVLoggerDateTimeValidation : public QUVLoggerValidation {
  QUV_CLASS(QUVLoggerDateTimeValidation, QUVLoggerValidation)
 public:
  QUVLoggerDateTimeValidation(std::string AMin, std::string AMax, bool AReverseCondition, TQUVLoggerLogLevel ALogLevel,
                              std::string AFormat);

  bool Validate(const rtti::TValue& AValue) const override;
  std::string Min() const;
  void SetMin(std::string AValue);
  std::string Max() const;
  void SetMax(std::string AValue);

 private:
  struct TBounds {
    double Min, Max;
  };
  TBounds Bounds() const;

  std::string FMax;
  std::string FMin;
  mutable std::mutex FGuard;
  mutable std::optional<TBounds> FBounds;
};

// Attached to a type: the value shows as one entry in AFormat and, with ALogProperties, its
// members follow. Attached to a member: the member shows as one entry in AFormat.
class QUV_EXPORT QUVLoggerFormattingAttribute : public QUVLoggerBaseValidation {
  QUV_CLASS(QUVLoggerFormattingAttribute, QUVLoggerBaseValidation)
 public:
  QUVLoggerFormattingAttribute(std::string AFormat, bool ALogProperties, TQUVLoggerLogLevel ALogLevel)
      : QUVLoggerBaseValidation(false, ALogLevel, std::move(AFormat)), FLogProperties(ALogProperties) {}

  bool LogProperties() const { return FLogProperties; }
  void SetLogProperties(bool AValue) { FLogProperties = AValue; }

 private:
  bool FLogProperties;
};

// Attached to a type: its members are logged only when the logger's Filters and Filter both
// allow them.
class QUV_EXPORT QUVLoggerClassFilter : public QUVLoggerBaseValidation {
  QUV_CLASS(QUVLoggerClassFilter, QUVLoggerBaseValidation)
 public:
  QUVLoggerClassFilter(TQUVLoggerFilters AFilter, TQUVLoggerLogLevel ALogLevel, std::string AFormat)
      : QUVLoggerBaseValidation(false, ALogLevel, std::move(AFormat)), FFilter(AFilter) {}

  TQUVLoggerFilters Filter() const { return FFilter; }
  void SetFilter(TQUVLoggerFilters AValue) { FFilter = AValue; }

 private:
  TQUVLoggerFilters FFilter;
};

class QUV_EXPORT QUVLoggerPropertyFilter : public QUVLoggerClassFilter {
  QUV_CLASS(QUVLoggerPropertyFilter, QUVLoggerClassFilter)
 public:
  using QUVLoggerClassFilter::QUVLoggerClassFilter;
};

// --- Output formats -----------------------------------------------------------------------------

// The eight column formats. Logging threads read them while the host may change them, so
// every access takes the object's guard.
class QUV_EXPORT TQUVLoggerOutputFormats : public rtl::TPersistent {
  QUV_CLASS(TQUVLoggerOutputFormats, rtl::TPersistent)
 public:
  TQUVLoggerOutputFormats();
  ~TQUVLoggerOutputFormats() override;

  // A setter raises EConvertError for a format that no entry could expand, and keeps the old.
  std::string TimeStampFormat() const { return Get(FTimeStampFormat); }
  void SetTimeStampFormat(std::string AValue) { Set(FTimeStampFormat, std::move(AValue)); }
  std::string ProcessIDFormat() const { return Get(FProcessIDFormat); }
  void SetProcessIDFormat(std::string AValue) { Set(FProcessIDFormat, std::move(AValue)); }
  std::string ThreadIDFormat() const { return Get(FThreadIDFormat); }
  void SetThreadIDFormat(std::string AValue) { Set(FThreadIDFormat, std::move(AValue)); }
  std::string MemoryUsageFormat() const { return Get(FMemoryUsageFormat); }
  void SetMemoryUsageFormat(std::string AValue) { Set(FMemoryUsageFormat, std::move(AValue)); }
  std::string LogLevelFormat() const { return Get(FLogLevelFormat); }
  void SetLogLevelFormat(std::string AValue) { Set(FLogLevelFormat, std::move(AValue)); }
  std::string NameFormat() const { return Get(FNameFormat); }
  void SetNameFormat(std::string AValue) { Set(FNameFormat, std::move(AValue)); }
  std::string ValueFormat() const { return Get(FValueFormat); }
  void SetValueFormat(std::string AValue) { Set(FValueFormat, std::move(AValue)); }
  std::string TypeFormat() const { return Get(FTypeFormat); }
  void SetTypeFormat(std::string AValue) { Set(FTypeFormat, std::move(AValue)); }

  // Copies the eight formats of another output formats object.
  void Assign(rtl::TPersistent* Source) override;

 private:
  // A format with where its one placeholder lies, found when the format is set, since every
  // entry expands it again.
  struct TColumnFormat {
    TColumnFormat() = default;
    explicit TColumnFormat(std::string AText) { Parse(std::move(AText)); }
    void Parse(std::string AText);

    std::string Text;
    // One placeholder between literal texts: Text is Prefix "{" Spec "}" Suffix.
    bool Single = false;
    uint32_t SpecBegin = 0, SpecLength = 0;
    // The spec is "%s", which shows a text as it is.
    bool PlainText = false;
    // The spec is "%dt", the default date and time text.
    bool DefaultDateTime = false;
    // The text is the same for the same value: the placeholder's rule asks no event, stream
    // or picture.
    bool Repeatable = false;
    std::string_view Prefix() const { return {Text.data(), SpecBegin - 1}; }
    std::string_view Spec() const { return {Text.data() + SpecBegin, SpecLength}; }
    std::string_view Suffix() const {
      return {Text.data() + SpecBegin + SpecLength + 1, Text.size() - SpecBegin - SpecLength - 1};
    }
  };

  // A copy of the eight formats, by column (TQUVLoggerOutput), as they were at Stamp, and the
  // level column of each level when the level format shows the name as it is; the type
  // columns of the last few types a one-value entry showed, by a key of the type (0: none).
  struct QUV_HIDDEN TSnapshot {
    uint64_t Stamp = 0;
    std::array<TColumnFormat, 8> Columns;
    std::array<std::string, 8> LogLevelTexts;
    std::array<std::pair<uint64_t, std::string>, 4> TypeTexts;
    uint8_t NextTypeText = 0;
    // The plain-text type format AFormat applied to the type name of AValue, whose type AKey
    // names.
    const std::string& TypeText(uint64_t AKey, const TColumnFormat& AFormat, const rtti::TValue& AValue);
  };
  // Copies the formats into ASnapshot unless it holds them as they are.
  QUV_HIDDEN void Refresh(TSnapshot& ASnapshot) const;
  // The copy Refresh makes, apart from the check every entry runs.
  QUV_HIDDEN void Copy(TSnapshot& ASnapshot) const;
  // Adds the guard to the locks taken around fork, or takes it away.
  QUV_HIDDEN void RestAroundFork(bool ARest);

  std::string Get(const TColumnFormat& AField) const {
    std::shared_lock lock(FGuard);
    return AField.Text;
  }
  void Set(TColumnFormat& AField, std::string AValue);

  // The logger expands the formats of each entry from a snapshot of its thread.
  friend class TQUVCustomLogger;

  mutable std::shared_mutex FGuard;
  // Changes with every change of a format; no two contents of any two objects share one.
  std::atomic<uint64_t> FStamp;
  TColumnFormat FTimeStampFormat{"[{%dt}]"};
  TColumnFormat FTypeFormat{"[Type: {%s}]"};
  TColumnFormat FValueFormat{"[Value: {%s}]"};
  TColumnFormat FLogLevelFormat{"[{%s}]"};
  TColumnFormat FNameFormat{"[Name: {%s}]"};
  TColumnFormat FThreadIDFormat{"[{%s}]"};
  TColumnFormat FProcessIDFormat{"[{%s}]"};
  TColumnFormat FMemoryUsageFormat{"[Memory usage: {%bt}]"};
};

// --- Output handlers ----------------------------------------------------------------------------

class TQUVCustomLogger;

// A logger as the handlers it holds by reference see it: the logger until its destructor runs.
// Guard orders a handler's destruction against the logger's.
struct QUV_EXPORT TQUVLoggerReference {
  std::mutex Guard;
  TQUVCustomLogger* Logger;
};

// The base of every destination of entries. The logger hands each record to Log, which tests
// Active and the level filter and calls LogOutput under the handler's own re-entrant lock.
class QUV_EXPORT TQUVLoggerBaseOutputHandler : public rtl::TPersistent {
  QUV_CLASS(TQUVLoggerBaseOutputHandler, rtl::TPersistent)
 public:
  TQUVLoggerBaseOutputHandler();
  // Takes the handler out of the list of every logger that holds it by reference, once the
  // entries being handed over are done, as UnregisterOutputHandler does. Inside an entry of
  // such a logger its lists cannot change, and the program ends instead.
  ~TQUVLoggerBaseOutputHandler() override;

  void Log(const TQUVLoggerOutputInformation& AOutputInformation);

  // Empties what the handler has written so far; nothing in the base.
  virtual void Clear() {}
  virtual void SetActive(bool AValue) { FActive = AValue; }
  // The handler's keys in one INI section; a derived handler adds its own after these.
  virtual void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection);
  virtual void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection);
  // The same keys as values of the registry key that is open; reading a missing integer raises
  // os::ERegistryException, a missing string reads empty.
  virtual void WriteValuesToRegistry(os::TRegistry& ARegistry);
  virtual void ReadValuesFromRegistry(os::TRegistry& ARegistry);

  // The handler's own configuration under HKEY_CURRENT_USER, key ConfigurationSection(AKey).
  // A key that cannot be opened or created raises os::ERegistryException on a save; a missing
  // key loads nothing.
  virtual void SaveConfigurationToRegistry(const std::string& AKey);
  virtual void LoadConfigurationFromRegistry(const std::string& AKey);
  // One handler record of the component stream (its published properties) at the stream's
  // position; loading an empty stream does nothing.
  virtual void SaveConfigurationToStream(rtl::TStream& AStream);
  virtual void LoadConfigurationFromStream(rtl::TStream& AStream);
  // The handler's own configuration in the INI file AFile, section ConfigurationSection(ASection).
  virtual void SaveConfigurationToFile(const std::string& AFile, const std::string& ASection);
  virtual void LoadConfigurationFromFile(const std::string& AFile, const std::string& ASection);
  // One handler record as the whole file AFile, written beside and renamed.
  virtual void SaveConfigurationToFileStream(const std::string& AFile);
  virtual void LoadConfigurationFromFileStream(const std::string& AFile);
  // APrefix, ".", the class name, and "." with Name behind it when Name is not empty.
  std::string ConfigurationSection(const std::string& APrefix) const;

  // The loading bracket of a configuration load: a handler constructed on this thread between
  // BeginLoading and EndLoading is Loading, so it starts nothing (no listening, no connecting)
  // until Loaded, which the load calls once the handler's values are read.
  static void BeginLoading();
  static void EndLoading();
  bool Loading() const { return FLoading; }
  virtual void Loaded() { FLoading = false; }

  bool Active() const { return FActive; }
  bool ApplyOutputParameters() const { return FApplyOutputParameters; }
  void SetApplyOutputParameters(bool AValue) { FApplyOutputParameters = AValue; }
  const std::string& Name() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  TQUVLoggerLogLevelFilters LogLevelFilters() const { return FLogLevelFilters; }
  void SetLogLevelFilters(TQUVLoggerLogLevelFilters AValue) { FLogLevelFilters = AValue; }

 protected:
  // Writes one record; called only by Log, under FCriticalSection.
  virtual void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) = 0;

  std::unique_ptr<rtl::TCriticalSection> FCriticalSection;
  // Read by every logging thread without the lock, so they are atomic.
  std::atomic<bool> FActive{true};
  std::string FName;
  std::atomic<bool> FApplyOutputParameters{true};
  std::atomic<TQUVLoggerLogLevelFilters> FLogLevelFilters{TQUVLoggerLogLevelHelper::AllLevels()};
  bool FLoading;

 private:
  // Adds the section to those taken around fork, or takes it away.
  void RestAroundFork(bool ARest);

 public:
  // Adds a lock the handlers share (the loggers that hold each one) to those taken around fork.
  QUV_HIDDEN static void RestAroundFork(std::mutex& ALock);
};

// Writes each entry as one plain console line: the column texts, three blanks per indent
// level in front, no mark-up.
class QUV_EXPORT TQUVLoggerConsoleOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerConsoleOutputHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;
  virtual void LogString(const std::string& AValue);
};

// Appends the text of each entry to a file, in one write that has reached the system when
// LogOutput returns. The file stays open between entries as long as the name still leads to
// it: a file deleted, replaced or renamed meanwhile is created again by the next entry. The
// text comes from GetOutputText, which the concrete file handlers supply, into a buffer the
// handler keeps, so that an entry's text costs no allocation.
class QUV_EXPORT TQUVLoggerCustomFileOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerCustomFileOutputHandler, TQUVLoggerBaseOutputHandler)
 public:
  // The file is the documents folder and the program's name with GetOutputExtension, asked of
  // the most derived class when the name is first needed.
  TQUVLoggerCustomFileOutputHandler();
  // The file is AFileName exactly; no extension is added.
  explicit TQUVLoggerCustomFileOutputHandler(std::string AFileName);
  ~TQUVLoggerCustomFileOutputHandler() override;

  std::string FileName() const;
  void SetFileName(std::string AValue);

  // Deletes the output file when it exists.
  void Clear() override;
  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;
  // Appends the text one record adds to the file, line ends included, to AText, which comes
  // empty.
  virtual void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) = 0;
  virtual std::string GetOutputExtension() const { return ".log"; }
  // Asked by an entry when no file is open (the first entry, after Clear), after
  // OutputFileChanged, and by the first entry of each tick of the system's coarse clock (a few
  // milliseconds).
  virtual std::string GetOutputFile() const { return FileName(); }
  // Makes the next entry ask GetOutputFile; SetFileName calls it, and so does a derived handler
  // whose GetOutputFile depends on more than FileName when that changes. A derived handler
  // that keeps more files beside it hears of the change here.
  virtual void OutputFileChanged();
  // For GetOutputText: the open file was empty when this handler opened it (new, or emptied
  // before) and the handler has written nothing to it since. Asks the system nothing.
  bool OutputFileEmpty() const { return FOutputFileEmpty; }
  // How much of ATail, the end of the output file, ends with a whole entry: the length up to
  // the last entry's end, or npos when ATail holds no entry's end (a longer tail is asked next;
  // AFileStart: ATail is the whole file). Here entries end with a line feed.
  virtual size_t WholeEntriesLength(std::string_view ATail, bool AFileStart) const;
  // For a file that one torn entry spoils whole (a script, which a browser runs whole or not
  // at all): AProvisional, of AText's length and harmless also when torn, is what goes into
  // the file first; the bytes in which it differs become AText's by a positioned write once
  // it is in whole. Left empty (here), AText goes in as it is. Asked only when
  // WritesProvisionalTexts, for an entry that may cross a page boundary of the file (a kill
  // stops a write at one, if at all).
  virtual void GetProvisionalText(std::string_view AText, std::string& AProvisional) const;
  virtual bool WritesProvisionalTexts() const { return false; }
  // Gives the entries in AWhole, the file's end up to its last whole entry, that a writer
  // killed before their positioned write left provisional, their own text; false (and AWhole
  // untouched) when AWhole reaches back too little to tell (AFileStart: AWhole is the whole
  // file).
  virtual bool FinishProvisionalTexts(std::string& AWhole, bool AFileStart) const;

 private:
  // Opens AFile for appending unless the open file is still the one AFile names (not deleted,
  // renamed or replaced by others). A file emptied by others needs no look-up: writes append.
  // A file whose end is no whole entry (a writer was killed) is cut back to its last one first.
  QUV_HIDDEN void OpenOutputFile(const std::string& AFile);
  // Cuts a torn last entry off AFile, just opened as ADescriptor with ASize bytes, or, where
  // the file takes no cut, ends it with a line end; its size afterwards. EWriteError when
  // neither can be done.
  QUV_HIDDEN int64_t MendTornEnd(int ADescriptor, int64_t ASize, const std::string& AFile);
  // Appends AText, or takes back what went in of it and raises EWriteError.
  QUV_HIDDEN void AppendEntry(std::string_view AText);
  // Writes the bytes in which AFinal differs from AProvisional, the entry just appended, over
  // them.
  QUV_HIDDEN void FinishEntry(std::string_view AFinal, std::string_view AProvisional);
  // Takes the AWritten bytes of a failed entry off the end of the file again, when nothing was
  // appended after them.
  QUV_HIDDEN void CutFailedEntry(size_t AWritten);
  // Cuts the AWritten bytes of a failed entry (CutFailedEntry), closes the file and raises
  // EWriteError with AError's reason.
  [[noreturn]] QUV_HIDDEN void FailEntry(size_t AWritten, int AError);
  QUV_HIDDEN void CloseOutputFile();

  mutable std::mutex FFileNameGuard;
  mutable std::string FFileName;
  mutable bool FDefaultFileName;
  std::atomic<bool> FOutputFileChanged{false};
  // The open output file, under FCriticalSection: its descriptor, name, device and inode, and
  // the coarse clock's reading (os::TStopwatch) when GetOutputFile was last asked.
  int FOutputFile = -1;
  // For provisional texts: the same file without O_APPEND (a positioned write to a descriptor
  // that appends appends), opened in this process (a child of fork shares its parent's offset,
  // which tells where an entry went), or -1.
  int FPositionedFile = -1;
  uint64_t FPositionedForkGeneration = 0;
  std::string FOutputFileName;
  uint64_t FOutputFileDevice = 0;
  uint64_t FOutputFileInode = 0;
  int64_t FNameCheckedAt = 0;
  bool FOutputFileEmpty = false;
  // Where the file ends after this handler's writes, while no other writer is seen; else -1.
  int64_t FOutputFileEnd = -1;
  // The buffers of the last entry's text and provisional text, kept for the next one.
  std::string FOutputText;
  std::string FProvisionalText;
};

// --- Handler classes ----------------------------------------------------------------------------

// The class reference of the output handler classes: a handler class's metaclass, as
// T::StaticClass() or a look-up by class name (rtl::GetClass) gives it.
using TQUVLoggerBaseOutputHandlerClass = rtl::TClass;

// One constructor of a handler class: its number of parameters and a call that takes the
// arguments in order. An argument whose type does not fit raises rtti::EInvalidCast.
struct QUV_EXPORT TQUVLoggerOutputHandlerConstructor {
  size_t ParameterCount;
  std::function<std::unique_ptr<TQUVLoggerBaseOutputHandler>(const TQUVLoggerValueArray& AArguments)> Invoke;
};

// The parameter types of one constructor, as TQUVLoggerOutputHandlerClasses::Register takes them.
template <class... TParameterTypes>
struct QUV_EXPORT TQUVLoggerConstructor {};

// The handler classes a logger can create by class. Each handler unit registers its classes
// once when it is loaded: under their class names in the process-wide class registry, so that
// configurations find them by name, and with their constructors in the order a creation by
// class considers them (the class's own, then the inherited ones). The console handler comes
// with the core.
class QUV_EXPORT TQUVLoggerOutputHandlerClasses {
 public:
  TQUVLoggerOutputHandlerClasses() = delete;

  // Registers T with the constructors listed, e.g.
  //   Register<TQUVLoggerCSVOutputHandler>(TQUVLoggerConstructor<>{},
  //       TQUVLoggerConstructor<std::string>{}, TQUVLoggerConstructor<std::string, char>{});
  template <class T, class... TConstructors>
    requires std::derived_from<T, TQUVLoggerBaseOutputHandler>
  static void Register(TConstructors... AConstructors);
  // Registering a class again keeps its first constructors.
  static void Register(const TQUVLoggerBaseOutputHandlerClass& AClass,
                       std::vector<TQUVLoggerOutputHandlerConstructor> AConstructors);
  // The constructors of a registered class in their order; none for any other class.
  static std::vector<TQUVLoggerOutputHandlerConstructor> Constructors(const TQUVLoggerBaseOutputHandlerClass& AClass);

 private:
  template <class T, class... P>
  static TQUVLoggerOutputHandlerConstructor MakeConstructor(TQUVLoggerConstructor<P...>) {
    return {sizeof...(P), [](const TQUVLoggerValueArray& AArguments) {
              return Invoke<T, P...>(AArguments, std::index_sequence_for<P...>());
            }};
  }
  template <class T, class... P, size_t... I>
  static std::unique_ptr<TQUVLoggerBaseOutputHandler> Invoke(const TQUVLoggerValueArray& AArguments,
                                                             std::index_sequence<I...>) {
    // Braces convert the arguments from first to last.
    std::tuple<P...> arguments{AArguments[I].template AsType<P>()...};
    return std::make_unique<T>(std::get<I>(std::move(arguments))...);
  }
};

template <class T, class... TConstructors>
  requires std::derived_from<T, TQUVLoggerBaseOutputHandler>
void TQUVLoggerOutputHandlerClasses::Register(TConstructors... AConstructors) {
  rtl::RegisterClass<T>();
  Register(T::StaticClass(), {MakeConstructor<T>(AConstructors)...});
}

// --- Logger -------------------------------------------------------------------------------------

using TQUVLoggerCustomFormatEvent =
    std::function<void(rtl::TObject* Sender, const rtti::TValue& AValue, const std::string& AFormat,
                       std::string& AResult)>;
using TQUVLoggerOutputEvent =
    std::function<void(rtl::TObject* Sender, const TQUVLoggerOutputInformation& AOutputInformation)>;
using TQUVLoggerHandleExceptionEvent =
    std::function<void(rtl::TObject* Sender, const std::exception& AException, bool& AOutput)>;

// The logger. Each logging call that passes the gate (Active, LogLevelFilters) becomes one
// entry with the next number as its id, handed to every unmanaged handler, then every managed
// handler, then to OnOutput. Safe to log through from several threads at once: the entry
// number and the indentation are atomic, the settings are read atomically, and each handler
// serialises its own output.
class QUV_EXPORT TQUVCustomLogger : public rtl::TPersistent {
  QUV_CLASS(TQUVCustomLogger, rtl::TPersistent)
 public:
  using TValue = rtti::TValue;
  using TNames = TQUVLoggerStringArray;
  using TValidations = TQUVLoggerBaseValidationArray;
  using TParameters = TQUVLoggerOutputParameters;

  TQUVCustomLogger();
  ~TQUVCustomLogger() override;

  // Indentation of the entries that follow; both do nothing on an inactive logger. Indent
  // tells whether it indented. TQUVLoggerIndentation pairs them for a scope.
  virtual bool Indent();
  virtual void Unindent();
  // Numbers entries from 0 again and clears every handler.
  virtual void Clear();

  // Level operations: the value alone, or with the colour of the entry.
  virtual void Info(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Error(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Warning(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Trace(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Debug(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Exception(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Custom(const TValue& AValue, const TNames& APropertyNames = {}, const TValidations& AValidations = {});

  virtual void Info(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Error(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Warning(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Trace(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Debug(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Exception(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void Custom(const TValue& AValue, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});

  // Each value its own entry, with its own id.
  virtual void InfoValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void ErrorValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void WarningValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void TraceValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void DebugValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void ExceptionValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void CustomValues(const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TNames& APropertyNames = {}, const TValidations& AValidations = {});

  virtual void InfoValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void ErrorValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void WarningValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void TraceValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void DebugValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void ExceptionValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});
  virtual void CustomValues(const TQUVLoggerValueArray& AValues, const TNames& APropertyNames = {}, const TValidations& AValidations = {});

  // One entry of a format with placeholders and its values.
  virtual void InfoFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void ErrorFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void WarningFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void TraceFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void DebugFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void ExceptionFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});
  virtual void CustomFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TParameters& AOutputParameters, const TValidations& AValidations = {});

  virtual void InfoFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void ErrorFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void WarningFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void TraceFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void DebugFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void ExceptionFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});
  virtual void CustomFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues, const TValidations& AValidations = {});

  // Handler lists. Unmanaged handlers stay the caller's; one that is freed leaves the lists
  // itself. Managed ones belong to the logger. A change waits until the entries being handed
  // over are done, so a handler is no longer in use once it is unregistered. A handler that
  // changes the lists of the logger calling it gets EInvalidOperation.
  virtual void RegisterOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler);
  virtual void RegisterOutputHandlers(const std::vector<TQUVLoggerBaseOutputHandler*>& AOutputHandlers);
  virtual void UnregisterOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler);
  virtual void UnregisterOutputHandlers(const std::vector<TQUVLoggerBaseOutputHandler*>& AOutputHandlers);
  virtual void UnregisterAllOutputHandlers();
  // Frees every managed handler of that class or a class derived from it, the last first; the
  // unmanaged list stays as it is.
  virtual void UnregisterOutputHandler(const TQUVLoggerBaseOutputHandlerClass& AOutputHandlerClass);
  // Creates a managed handler through the first constructor of the registered class that has as
  // many parameters as AParameters holds, and returns it; nullptr, and nothing added, when none
  // has. A class that is not registered has no constructors.
  virtual TQUVLoggerBaseOutputHandler* RegisterOutputHandlerClass(
      const TQUVLoggerBaseOutputHandlerClass& AOutputHandlerClass, const TQUVLoggerValueArray& AParameters);
  virtual void ActivateAllOutputHandlers();
  virtual void DeactivateAllOutputHandlers();
  std::vector<TQUVLoggerBaseOutputHandler*> OutputHandlers() const;
  std::vector<TQUVLoggerBaseOutputHandler*> ManagedOutputHandlers() const;

  // Configuration: the logger's settings and its handlers, saved into and loaded from a key of
  // the registry store under HKEY_CURRENT_USER ("\SOFTWARE\" AKey "\", or for an empty AKey
  // "\SOFTWARE\halvoria\quvlogging\" and the program's file name) or an INI file (empty AFile:
  // the documents folder, the program's name and ".config"). A save replaces the logger's own
  // sections or subkeys; a load adds handlers (managed ones created by class, handed AOwner
  // when their class takes an owner) and fills the unmanaged ones it has by name and class.
  // Handlers a load creates start only once their values are read; one that cannot read them
  // is freed before the error passes on. A registry save refuses a handler whose name holds
  // "\" (os::ERegistryException) before the store changes.
  virtual void SaveConfigurationToRegistry(const std::string& AKey);
  virtual void LoadConfigurationFromRegistry(rtl::TComponent* AOwner, const std::string& AKey);
  // As component-stream records: the logger's (every published property), then per handler a
  // class record and a handler record. A damaged stream ends the load with EReadError, what was
  // loaded staying; a handler of an unknown class or property is skipped. A file stream
  // (empty AFile: the documents folder, the program's name and ".stream.config") is written
  // beside and renamed.
  virtual void SaveConfigurationToStream(rtl::TStream& AStream);
  virtual void LoadConfigurationFromStream(rtl::TComponent* AOwner, rtl::TStream& AStream);
  virtual void SaveConfigurationToFile(const std::string& AFile);
  virtual void LoadConfigurationFromFile(rtl::TComponent* AOwner, const std::string& AFile);
  virtual void SaveConfigurationToFileStream(const std::string& AFile);
  virtual void LoadConfigurationFromFileStream(rtl::TComponent* AOwner, const std::string& AFile);

  // Settings.
  bool Active() const { return FActive; }
  void SetActive(bool AValue) { FActive = AValue; }
  TQUVLoggerOutputs Outputs() const { return FOutputs; }
  void SetOutputs(TQUVLoggerOutputs AValue) { FOutputs = AValue; }
  TQUVLoggerFilters Filters() const { return FFilters; }
  void SetFilters(TQUVLoggerFilters AValue) { FFilters = AValue; }
  TQUVLoggerLogLevelFilters LogLevelFilters() const { return FLogLevelFilters; }
  void SetLogLevelFilters(TQUVLoggerLogLevelFilters AValue) { FLogLevelFilters = AValue; }
  TQUVLoggerOutputFormats* OutputFormats() const { return FOutputFormats.get(); }
  void SetOutputFormats(TQUVLoggerOutputFormats* AValue) { FOutputFormats->Assign(AValue); }
  TQUVLoggerTimeStampOutputMode TimeStampOutputMode() const { return FTimeStampOutputMode; }
  void SetTimeStampOutputMode(TQUVLoggerTimeStampOutputMode AValue);
  bool ExceptionHandling() const { return FExceptionHandling; }
  void SetExceptionHandling(bool AValue);
  int32_t CustomLogLevel() const { return FCustomLogLevel; }
  void SetCustomLogLevel(int32_t AValue) { FCustomLogLevel = AValue; }
  // "1.5.1.0".
  std::string Version() const;

  // The process-wide stopwatch, read in AMode units; with ALogResult the reading is also
  // logged at level All, with AFormat or the mode's default format.
  virtual void StartTimer();
  virtual int64_t GetTimer(bool ALogResult, TQUVLoggerTimerMode AMode, const std::string& AFormat = {});
  virtual int64_t StopTimer(bool ALogResult, TQUVLoggerTimerMode AMode, const std::string& AFormat = {});
  bool IsTimerRunning() const;

  // The logger's own entries at level All, written only while All is in LogLevelFilters; an
  // empty AFormat takes the entry's default format.
  virtual void LogSeparator();
  virtual void LogCurrentDateTime(const std::string& AFormat = {});
  virtual void LogSystemInformation(const std::string& AFormat = {});
  virtual void LogCurrentLocale(const std::string& AFormat = {});
  virtual void LogMemoryUsage(const std::string& AFormat = {});
  virtual void LogThreadID(const std::string& AFormat = {});
  virtual void LogProcessID(const std::string& AFormat = {});
  // The memory usage now minus the one the last LogMemoryUsage took, as an unsigned 32-bit
  // difference.
  virtual uint32_t LogMemoryUsageDifference(bool ALogResult, const std::string& AFormat = {});

  // Events.
  TQUVLoggerCustomFormatEvent OnCustomFormat;
  TQUVLoggerOutputEvent OnOutput;
  TQUVLoggerHandleExceptionEvent OnHandleException;

  // The application's exception event: while ExceptionHandling is on, logs E at level
  // Exception unless OnHandleException says otherwise.
  virtual void DoApplicationException(rtl::TObject* Sender, const std::exception* E);

 protected:
  // Pictures; a UI framework logger recognises its bitmaps and controls.
  virtual std::string GetPictureAsString(const TValue& AValue);
  virtual std::unique_ptr<rtl::TStream> GetPictureAsStream(const TValue& AValue);
  virtual bool IsPicture(const TValue& AValue);

  // Member tests of the walk through objects and records: "Parent", "Owner" and "Touch" are
  // never logged; a field or property is logged when its kind can be and its visibility is
  // allowed by Filters and, with AUseFilters, by the type's class filter AFilters.
  virtual bool IsUnsupportedPropertyName(const std::string& AName);
  virtual bool CanLogField(const rtti::TRttiMember* AField, bool AUseFilters, TQUVLoggerFilters AFilters);
  virtual bool CanLogProperty(const rtti::TRttiMember* AProperty, bool AUseFilters, TQUVLoggerFilters AFilters);

  virtual bool ValidateValue(const TValue& AValue, TQUVLoggerLogLevel ALogLevel,
                             const QUVLoggerBaseValidation* AValidation);
  // Expands the placeholders of AFormat with AValues in order.
  virtual std::string ParseOutputFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues);
  // The attributes of a value's type: a formatting attribute logs its format entry (with AID)
  // and says whether the members follow (the result) and the plain value does not
  // (ALogValue); a class filter sets AUseFilters and AFilters.
  virtual bool LogFormatter(const TValue& AValue, TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                            const TValidations& AValidations, const std::string& AID,
                            const rtti::TAttributeList& AAttributes, bool& ALogValue, bool& AUseFilters,
                            TQUVLoggerFilters& AFilters);
  virtual int64_t GetInternalTime(TQUVLoggerTimerMode AMode);

  // One member or element, one level deeper than its parent, with the member's validation
  // attributes after AValidations; skipped when APropertyNames is given and does not name it.
  virtual void LogInternalValue(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                const TParameters& AOutputParameters, const TNames& APropertyNames,
                                const TValidations& AValidations, const rtti::TAttributeList& AAttributes,
                                const std::string& AID);
  // Objects, records and arrays: the value, then its properties, fields or elements with ids
  // AID.0, AID.1, ... An object of a class being walked in this call is not logged again; more
  // than MaxMemberDepth levels below the call a member is one plain value.
  virtual void LogObject(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                         const TParameters& AOutputParameters, const TNames& APropertyNames,
                         const TValidations& AValidations, const std::string& AID);
  virtual void LogRecord(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                         const TParameters& AOutputParameters, const TNames& APropertyNames,
                         const TValidations& AValidations, const std::string& AID);
  virtual void LogArray(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                        const TParameters& AOutputParameters, const TNames& APropertyNames,
                        const TValidations& AValidations, const std::string& AID);
  // The entry of one value.
  virtual void LogValue(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                        const TParameters& AOutputParameters, const TValidations& AValidations,
                        const std::string& AID);
  // The entry of a format with its values.
  virtual void LogInternalFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues,
                                 TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                                 const TValidations& AValidations, const std::string& AID);
  // Fills the text fields of the columns in the record's Outputs.
  virtual void ParseOutputResult(TQUVLoggerOutputInformation& AOutputInformation);
  // Hands a finished record to the handlers and OnOutput; once one of them has taken it, the
  // call's number stays used.
  virtual void LogOutputInformation(const TQUVLoggerOutputInformation& AOutputInformation);

  // Time-stamp bookkeeping around every entry.
  virtual void SaveTime();
  virtual void SaveTimeCall();
  virtual void StartInternalTimer();
  virtual void StopInternalTimer();

  // Nothing here; a UI framework logger hooks its application's exception event.
  virtual void CreateApplicationEvents() {}
  virtual void DestroyApplicationEvents() {}

  // One entry of the logger's own at level All (also a UI framework logger's picture), numbered
  // with the next id: the number is taken before the entry and given back when it fails.
  void LogSelfEntry(const std::string& AFormat, const TQUVLoggerValueArray& AValues);
  // An exception as a UI framework's event loop hands it over: DoApplicationException with it,
  // or with an Exception "Unknown exception" for one that is not a std::exception.
  void HandleApplicationException(rtl::TObject* Sender, std::exception_ptr E);

  // Appends a handler the logger created to the managed list, which owns it.
  TQUVLoggerBaseOutputHandler* AddManagedOutputHandler(std::unique_ptr<TQUVLoggerBaseOutputHandler> AOutputHandler);

  // Dispatches a value on its kind.
  void LogInternal(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                   const TParameters& AOutputParameters, const TNames& APropertyNames,
                   const TValidations& AValidations, const std::string& AID);

  std::atomic<bool> FActive{true};
  // The running entry number: the id of the next top-level entry.
  std::atomic<int32_t> FRootID{0};

  static constexpr int32_t MaxMemberDepth = 100;

 private:
  // The walk of one logging call through objects, records and arrays, on its thread: the
  // classes being walked, the logger's indentation when the call began and the depth below it.
  struct QUV_HIDDEN TMemberWalk {
    const TQUVCustomLogger* Logger;
    int32_t BaseIndent;
    int32_t Depth = 0;
    std::vector<const rtl::TClass*> Classes;
    TMemberWalk* Outer = nullptr;
  };
  class QUV_HIDDEN TMemberWalkScope;
  // The walk of the innermost call on this thread; a new level-operation call hides it.
  QUV_HIDDEN static constinit thread_local TMemberWalk* FCurrentWalk;
  // The indentation of an entry built now: its walk's, else the logger's.
  QUV_HIDDEN int32_t EntryIndent() const;
  // The type's formatter, then the value's own entry unless the formatter stands for it; false
  // when nothing more of the value is logged.
  QUV_HIDDEN bool LogFormatterAndValue(const TValue& AValue, const rtti::TTypeInfo& AType, const std::string& AName,
                            TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                            const TValidations& AValidations, const std::string& AID, bool& AUseFilters,
                            TQUVLoggerFilters& AFilters);
  // Walks the properties or fields of an object or record after its formatter.
  QUV_HIDDEN void LogMembers(const TValue& AValue, const std::vector<const rtti::TRttiMember*>& AMembers, bool AProperties,
                  TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters, const TNames& APropertyNames,
                  const TValidations& AValidations, const std::string& AID, bool AUseFilters,
                  TQUVLoggerFilters AFilters);

  // The gate and numbering of one level-operation entry and of one format entry.
  QUV_HIDDEN void LogLevelEntry(TQUVLoggerLogLevel ALogLevel, const TValue& AValue, const TParameters& AOutputParameters,
                     const TNames& APropertyNames, const TValidations& AValidations);
  QUV_HIDDEN void LogLevelFormat(TQUVLoggerLogLevel ALogLevel, const std::string& AFormat, const TQUVLoggerValueArray& AValues,
                      const TParameters& AOutputParameters, const TValidations& AValidations);
  QUV_HIDDEN bool PassesGate(TQUVLoggerLogLevel ALogLevel) const;
  // Takes the running entry number for a call, and gives it back after a failed call unless
  // one of its entries reached a handler (FEntriesOut moved from AEntriesOutBefore) or another
  // thread has taken a later one.
  QUV_HIDDEN int32_t TakeID();
  QUV_HIDDEN void ReturnID(int32_t AID, uint32_t AEntriesOutBefore);
  // The entries that this thread handed over and that at least one handler (or OnOutput)
  // took, counting on.
  QUV_HIDDEN static constinit thread_local uint32_t FEntriesOut;
  // The record each thread reuses from entry to entry, and what its column texts still hold
  // from the last one: the columns known (a bit per column) and for each the formats' stamp
  // and a detail that decide its text together, and the serial of the logger whose host it
  // holds.
  struct QUV_HIDDEN TColumnKey {
    uint64_t Stamp = 0, Detail = 0;
    bool operator==(const TColumnKey&) const = default;
  };
  struct QUV_HIDDEN TReusedRecord {
    TQUVLoggerOutputInformation Record;
    // The plain logger's ParseOutputResult filled the texts of the last entry.
    bool BaseParsing = false;
    uint32_t HeldColumns = 0;
    std::array<TColumnKey, 8> Held{};
    uint64_t HostOf = 0;
  };
  // Gives a record back to its thread for the next entry.
  QUV_HIDDEN static void ReturnRecord(TReusedRecord& ARecord);
  using TRecordSpare = rtl::TThreadSpare<TReusedRecord, TReusedRecord, &TQUVCustomLogger::ReturnRecord>;
  // The reused record whose columns ParseOutputResult fills now on this thread, if any.
  QUV_HIDDEN static constinit thread_local TReusedRecord* FFilling;
  // Sets every field of a record for an entry of these values (and this name, when given).
  // With AKeepHeld the column texts whose keys say what they hold stay for ParseOutputResult,
  // which keeps or empties them; every other column text is emptied.
  QUV_HIDDEN void FillRecord(TReusedRecord& ARecord, bool AKeepHeld, const TValue* AValues, size_t ACount,
                  const std::string* AName, const TParameters& AOutputParameters, std::string_view AFormat,
                  const std::string& AID, TQUVLoggerLogLevel ALogLevel) const;
  // Fills and hands over the entry of a record FillRecord has set.
  QUV_HIDDEN void FinishEntry(TReusedRecord& ARecord, bool AKeepHeld);
  QUV_HIDDEN TQUVLoggerTimerMode TimerMode() const;
  // The handlers of the unmanaged list forget this logger, which is going.
  QUV_HIDDEN void ForgetReferences();
  // Takes a handler being freed out of the unmanaged list, every time it stands there.
  QUV_HIDDEN void ForgetOutputHandler(TQUVLoggerBaseOutputHandler* AOutputHandler);
  friend class TQUVLoggerBaseOutputHandler;
  // Under the change: a handler that no longer stands in the unmanaged list forgets this
  // logger.
  QUV_HIDDEN void UnlinkIfGone(TQUVLoggerBaseOutputHandler* AOutputHandler);
  // Under the change: publishes the lists as they stand. Where handlers left them, waits until
  // no entry walks the old ones, which then go.
  QUV_HIDDEN void PublishOutputHandlers(bool AHandlersLeft);
  // Adds the change and the reference's guard to what is taken around fork, or takes them away.
  QUV_HIDDEN void RestAroundFork(bool ARest);
  // Calls AProc on every unmanaged, then every managed handler of the lists as published;
  // AProc may log through this logger again.
  QUV_HIDDEN void ForEachOutputHandler(const std::function<void(TQUVLoggerBaseOutputHandler&)>& AProc) const;
  template <class TProc>
  QUV_HIDDEN void WalkOutputHandlers(TProc&& AProc) const;
  // ParseOutputFormat's expansion, appended to AResult.
  QUV_HIDDEN void AppendParsedFormat(std::string& AResult, std::string_view AFormat, const TValue* AValues, size_t ACount);
  // Appends what ParseOutputFormat gives for AFormat and the one value AValue.
  QUV_HIDDEN void AppendColumnText(std::string& AColumn, const TQUVLoggerOutputFormats::TColumnFormat& AFormat,
                        const TValue& AValue);
  // Notes the functions of the virtual slots the two checks below compare with.
  QUV_HIDDEN void NoteBaseSlots();
  // Whether this object's class has its own ParseOutputFormat, which then expands every column.
  QUV_HIDDEN bool HasOwnParseOutputFormat() const;
  // Whether this object's class has its own ParseOutputFormat or ParseOutputResult: then a
  // reused record's columns start empty.
  QUV_HIDDEN bool HasOwnParsing() const;
  // The placeholder rules; AGiven is false for a placeholder past the last value. The stream
  // and digit rules ask the picture operations.
  QUV_HIDDEN void AppendPlaceholderText(std::string& AResult, std::string_view ASpec, const TValue& AValue, bool AGiven);
  QUV_HIDDEN std::string PlaceholderText(const std::string& ASpec, const TValue& AValue, bool AGiven);
  QUV_HIDDEN std::string DigitsPlaceholder(std::string_view AUpperSpec, std::string_view ASpec, const TValue& AValue);
  QUV_HIDDEN std::string StreamPlaceholder(std::string_view AUpperSpec, const TValue& AValue);
  QUV_HIDDEN bool LogsSelfEntries() const;

  std::string FIPAddress;
  // ParseOutputFormat and ParseOutputResult as a plain logger has them.
  const void* FBaseParseOutputFormat = nullptr;
  const void* FBaseParseOutputResult = nullptr;
  // Tells this logger from every other, also one made later at the same address.
  const uint64_t FSerial;
  std::atomic<int64_t> FTime{0};
  std::atomic<int64_t> FTimeCall{0};
  TQUVLoggerAtomicStopwatch FStopWatch;
  std::atomic<int32_t> FIndent{0};
  std::atomic<uint32_t> FMemoryUsage{0};
  // The two lists as entries walk them: published whole and never changed, read without a
  // lock (rtl::TReadCopyUpdate); a change publishes new lists and frees the old ones once the
  // entries that were walking them are done.
  struct THandlerLists {
    std::vector<TQUVLoggerBaseOutputHandler*> Unmanaged, Managed;
  };
  std::atomic<const THandlerLists*> FHandlerLists;
  rtl::TReadCopyUpdate FHandlerListsReads;
  // Lists replaced by changes that took no handler out, which entries may still walk; under the
  // change.
  static constexpr size_t kRetiredHandlerListsAtMost = 16;
  std::vector<std::unique_ptr<const THandlerLists>> FRetiredHandlerLists;
  // One change of the lists at a time; under it the lists themselves, the managed one owning.
  std::mutex FOutputHandlersChange;
  std::vector<TQUVLoggerBaseOutputHandler*> FOutputHandlers;
  std::vector<std::unique_ptr<TQUVLoggerBaseOutputHandler>> FManagedOutputHandlers;
  std::atomic<TQUVLoggerOutputs> FOutputs{
      TQUVLoggerOutputs{loTimeStamp, loLogLevel, loName, loValue, loType}};
  std::unique_ptr<TQUVLoggerOutputFormats> FOutputFormats;
  std::atomic<TQUVLoggerFilters> FFilters{TQUVLoggerFilters::FromBits(0x0F)};
  std::atomic<TQUVLoggerTimeStampOutputMode> FTimeStampOutputMode{tsomDateTime};
  std::atomic<TQUVLoggerLogLevelFilters> FLogLevelFilters{TQUVLoggerLogLevelHelper::AllLevels()};
  std::atomic<bool> FExceptionHandling{false};
  std::atomic<int32_t> FCustomLogLevel{0};
  // This logger as the handlers in its unmanaged list see it; last, away from what every entry
  // reads.
  const std::shared_ptr<TQUVLoggerReference> FReference;
};

// --- Configuration savers -----------------------------------------------------------------------

// The components whose records a configuration stream holds: the logger's published properties
// under "Logger.", a handler's class and name, and a handler's published properties under
// "OutputHandler.".
class QUV_EXPORT TQUVLoggerSaver : public rtl::TComponent {
  QUV_CLASS(TQUVLoggerSaver, rtl::TComponent)
 public:
  explicit TQUVLoggerSaver(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}
  TQUVCustomLogger* FLogger = nullptr;
};

class QUV_EXPORT TQUVLoggerBaseOutputHandlerClassSaver : public rtl::TComponent {
  QUV_CLASS(TQUVLoggerBaseOutputHandlerClassSaver, rtl::TComponent)
 public:
  explicit TQUVLoggerBaseOutputHandlerClassSaver(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}
  std::string FOutputHandlerClassName;
  std::string FOutputHandlerName;
  bool FManaged = false;
};

class QUV_EXPORT TQUVLoggerBaseOutputHandlerSaver : public rtl::TComponent {
  QUV_CLASS(TQUVLoggerBaseOutputHandlerSaver, rtl::TComponent)
 public:
  explicit TQUVLoggerBaseOutputHandlerSaver(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}
  TQUVLoggerBaseOutputHandler* FOutputHandler = nullptr;
};

// Indents a logger for a scope: the indentation is taken back also when an exception leaves
// the scope.
class QUV_EXPORT TQUVLoggerIndentation {
 public:
  explicit TQUVLoggerIndentation(TQUVCustomLogger& ALogger) : FLogger(ALogger), FIndented(ALogger.Indent()) {}
  ~TQUVLoggerIndentation() {
    if (FIndented) FLogger.Unindent();
  }
  TQUVLoggerIndentation(const TQUVLoggerIndentation&) = delete;
  TQUVLoggerIndentation& operator=(const TQUVLoggerIndentation&) = delete;

 private:
  TQUVCustomLogger& FLogger;
  bool FIndented;
};

// --- Default logger -----------------------------------------------------------------------------

// Makes AGuard anew in every child of fork: a thread of the parent that held it is gone there.
// For a guard nothing else waits on, whose holder leaves no state half done that a child sees.
QUV_EXPORT void QUVMakeAnewInChildOfFork(std::mutex& AGuard);

// One logger of class T per instantiation, made on first use with T's constructor. Threads that
// ask for it at the same moment get the same logger. ReleaseInstance frees it; the next
// GetInstance makes a new one. It must not run while another thread uses the instance.
template <class T>
  requires std::derived_from<T, TQUVCustomLogger>
class QUV_EXPORT TQUVSingletonHelper {
 public:
  TQUVSingletonHelper() = delete;

  // An exception from T's constructor passes to the caller; the next call tries again.
  static T* GetInstance() {
    if (T* instance = FInstance.load(std::memory_order_acquire)) return instance;
    static_cast<void>(FGuardMadeAnewInChildOfFork);
    std::lock_guard lock(FGuard);
    if (T* instance = FInstance.load(std::memory_order_relaxed)) return instance;
    auto instance = std::make_unique<T>();
    FInstance.store(instance.get(), std::memory_order_release);
    return instance.release();
  }

  static void ReleaseInstance() {
    std::unique_ptr<T> instance;
    {
      std::lock_guard lock(FGuard);
      instance.reset(FInstance.exchange(nullptr));
    }
    // Freed outside the lock, so code that runs while the logger goes cannot wait on it.
  }

 private:
  // Constant-initialised: usable from any static initialiser or destructor.
  static inline constinit std::atomic<T*> FInstance{nullptr};
  static inline constinit std::mutex FGuard;
  // The instance is published only once made, so a child of a fork during its making finds none
  // and makes its own under a guard made anew: the thread that held it is not there.
  static inline const bool FGuardMadeAnewInChildOfFork = (QUVMakeAnewInChildOfFork(FGuard), true);
};

// The process-wide logger, made on first use, freed when the library is unloaded (at process
// exit), after the host's static objects, which may still log while they go.
QUV_EXPORT TQUVCustomLogger* QUVDefaultLogger();

// Logs AValue on the default logger at ALogLevel, as a format entry when AFormat is not empty.
// Level All logs nothing and does not make the default logger.
QUV_EXPORT void QUVLog(const rtti::TValue& AValue, const std::string& AFormat, TQUVLoggerLogLevel ALogLevel);
