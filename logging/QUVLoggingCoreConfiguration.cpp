// Saving and loading a logger's configuration and a handler's own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtti/ComponentStream.h"

namespace {

// Name of the section holding the logger's own values; the save calls, the ini load and
// IsLoggerSection compare against it exactly.
constexpr std::string_view GeneralSection = "General";
// Start of every handler section or subkey name; the list word is followed by the handler's index,
// as in "Unmanaged.0".
constexpr std::string_view UnmanagedPrefix = "Unmanaged.";
constexpr std::string_view ManagedPrefix = "Managed.";

// A set as the ordinals of its members in ascending order, joined by ";".
template <class S>
std::string SetText(S ASet) {
  // Only ordinals 0 to 7 are tested, so a member above 7 is never written; a set with bits 0 and 2
  // gives "0;2", and the empty set gives "".
  std::string text;
  for (int ordinal = 0; ordinal < 8; ++ordinal)
    if (ASet.Bits() & (1u << ordinal)) {
      if (!text.empty()) text += ';';
      text += std::to_string(ordinal);
    }
  return text;
}

// The set of a set text; pieces outside 0 to AMaxOrdinal are no members. EConvertError for a
// piece that is no decimal integer.
template <class S>
S ParseSetText(const std::string& AText, int AMaxOrdinal) {
  // Collected as 64 bits, but the range check below limits the shift to AMaxOrdinal, which the
  // callers keep at most 7.
  uint64_t bits = 0;
  // An empty text is the empty set; a text with an empty piece, such as "1;" or "1;;3", throws
  // instead.
  if (AText.empty()) return S::FromBits(0);
  size_t start = 0;
  while (true) {
    const size_t end = AText.find(';', start);
    // With no further ";", the piece runs to the end of the text.
    const std::string_view piece = std::string_view(AText).substr(start, end == std::string::npos ? end : end - start);
    // Only digits and "-" pass, so " 1" or "+1" throw, while "-1" parses and is then dropped by
    // the range check.
    const bool decimal = !piece.empty() && piece.find_first_not_of("-0123456789") == std::string_view::npos;
    const std::optional<int64_t> ordinal = decimal ? rtl::TryStrToInt64(piece) : std::nullopt;
    if (!ordinal) throw rtl::EConvertError("'" + std::string(piece) + "' is not a valid integer value");
    // Out-of-range ordinals are dropped silently: "1;9" with AMaxOrdinal 7 gives just member 1.
    if (*ordinal >= 0 && *ordinal <= AMaxOrdinal) bits |= uint64_t{1} << *ordinal;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return S::FromBits(bits);
}

// The pieces of a handler section or subkey name: "<list>.<index>.<class>[.<name>]"; the name is
// everything after the third ".", so a name holding "." comes back whole.
struct THandlerKey {
  // True for a "Managed." name, false for an "Unmanaged." one.
  bool Managed;
  std::string ClassName;
  std::string Name;
};

std::optional<THandlerKey> ParseHandlerKey(const std::string& AKey) {
  THandlerKey key;
  if (AKey.starts_with(ManagedPrefix))
    key.Managed = true;
  else if (AKey.starts_with(UnmanagedPrefix))
    key.Managed = false;
  else
    return std::nullopt;
  // second is the "." that ends the list word, third the one after the index, and fourth the one
  // after the class.
  const size_t second = AKey.find('.');
  const size_t third = AKey.find('.', second + 1);
  // A name with no class part, such as "Managed.2", is no handler key.
  if (third == std::string::npos) return std::nullopt;
  const size_t fourth = AKey.find('.', third + 1);
  // "Managed.2.TFoo.a.b" gives ClassName "TFoo" and Name "a.b"; "Managed.2.TFoo" gives an empty
  // Name.
  key.ClassName = AKey.substr(third + 1, fourth == std::string::npos ? std::string::npos : fourth - third - 1);
  if (fourth != std::string::npos) key.Name = AKey.substr(fourth + 1);
  return key;
}

bool IsLoggerSection(const std::string& AName) {
  // The saves erase exactly these sections or subkeys before writing, so a section or subkey with
  // any other name survives a save.
  return AName == GeneralSection || AName.starts_with(UnmanagedPrefix) || AName.starts_with(ManagedPrefix);
}

// Accepts an ordinal only if it lies between the first and last mode, so every integer from
// tsomDateTime through tsomTicksDelta must be a mode.
bool IsTimeStampOutputMode(int32_t AOrdinal) { return AOrdinal >= tsomDateTime && AOrdinal <= tsomTicksDelta; }

// Opens a loading bracket for the scope.
class TLoadingScope {
 public:
  // Because EndLoading runs in the destructor, the bracket closes even when the scope is left by
  // an exception.
  TLoadingScope() { TQUVLoggerBaseOutputHandler::BeginLoading(); }
  ~TLoadingScope() { TQUVLoggerBaseOutputHandler::EndLoading(); }
  // Not copyable, so each object opens and closes exactly one bracket.
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;
};

// The published properties and value names the stream form writes and reads.
void RegisterPublishedTypes() {
  rtti::RegisterEnum<TQUVLoggerLogLevel>("TQUVLoggerLogLevel",
                                         {"Trace", "Debug", "Info", "Warning", "Error", "Exception", "All", "Custom"});
  rtti::RegisterEnum<TQUVLoggerOutput>("TQUVLoggerOutput", {"loTimeStamp", "loProcessID", "loThreadID", "loMemoryUsage",
                                                            "loLogLevel", "loName", "loValue", "loType"});
  rtti::RegisterEnum<TQUVLoggerFilter>("TQUVLoggerFilter",
                                       {"lfPublic", "lfPublished", "lfPublicWithAttributes", "lfPublishedWithAttributes"});
  rtti::RegisterEnum<TQUVLoggerTimeStampOutputMode>(
      "TQUVLoggerTimeStampOutputMode", {"tsomDateTime", "tsomMilliseconds", "tsomMicroseconds", "tsomTicks",
                                        "tsomMillisecondsDelta", "tsomMicrosecondsDelta", "tsomTicksDelta"});
  rtti::RegisterEnum<TQUVLoggerHTMLOutputHandlerMode>("TQUVLoggerHTMLOutputHandlerMode",
                                                      {"ohmPlain", "ohmTable", "ohmTableFilter"});
  rtti::RegisterSet<TQUVLoggerLogLevelFilters>("TQUVLoggerLogLevelFilters");
  rtti::RegisterSet<TQUVLoggerOutputs>("TQUVLoggerOutputs");
  rtti::RegisterSet<TQUVLoggerFilters>("TQUVLoggerFilters");

  using F = TQUVLoggerOutputFormats;
  rtti::RegisterClass<F>()
      .Property("TimeStampFormat", &F::TimeStampFormat, &F::SetTimeStampFormat, rtti::mvPublished)
      .Property("ProcessIDFormat", &F::ProcessIDFormat, &F::SetProcessIDFormat, rtti::mvPublished)
      .Property("ThreadIDFormat", &F::ThreadIDFormat, &F::SetThreadIDFormat, rtti::mvPublished)
      .Property("MemoryUsageFormat", &F::MemoryUsageFormat, &F::SetMemoryUsageFormat, rtti::mvPublished)
      .Property("LogLevelFormat", &F::LogLevelFormat, &F::SetLogLevelFormat, rtti::mvPublished)
      .Property("NameFormat", &F::NameFormat, &F::SetNameFormat, rtti::mvPublished)
      .Property("ValueFormat", &F::ValueFormat, &F::SetValueFormat, rtti::mvPublished)
      .Property("TypeFormat", &F::TypeFormat, &F::SetTypeFormat, rtti::mvPublished);
  using L = TQUVCustomLogger;
  rtti::RegisterClass<L>()
      .Property("Active", &L::Active, &L::SetActive, rtti::mvPublished)
      .Property("Outputs", &L::Outputs, &L::SetOutputs, rtti::mvPublished)
      .Property("Filters", &L::Filters, &L::SetFilters, rtti::mvPublished)
      .Property("LogLevelFilters", &L::LogLevelFilters, &L::SetLogLevelFilters, rtti::mvPublished)
      .Property("OutputFormats", &L::OutputFormats, &L::SetOutputFormats, rtti::mvPublished)
      .Property("TimeStampOutputMode", &L::TimeStampOutputMode, &L::SetTimeStampOutputMode, rtti::mvPublished)
      .Property("ExceptionHandling", &L::ExceptionHandling, &L::SetExceptionHandling, rtti::mvPublished)
      .Property("CustomLogLevel", &L::CustomLogLevel, &L::SetCustomLogLevel, rtti::mvPublished, rtti::Default(0));
  using H = TQUVLoggerBaseOutputHandler;
  rtti::RegisterClass<H>()
      .Property("Active", &H::Active, &H::SetActive, rtti::mvPublished)
      .Property("ApplyOutputParameters", &H::ApplyOutputParameters, &H::SetApplyOutputParameters, rtti::mvPublished)
      .Property("Name", &H::Name, &H::SetName, rtti::mvPublished);
  using FH = TQUVLoggerCustomFileOutputHandler;
  rtti::RegisterClass<FH>().Property("FileName", &FH::FileName, &FH::SetFileName, rtti::mvPublished);

  using S = TQUVLoggerSaver;
  // The saver's Logger property reads and writes the FLogger field itself, so the logger's values
  // appear in the stream under paths beginning "Logger.".
  rtti::RegisterClass<S>().Property("Logger", &S::FLogger, &S::FLogger, rtti::mvPublished);
  using CS = TQUVLoggerBaseOutputHandlerClassSaver;
  // A class saver goes before each handler's record in a logger stream, telling the load which
  // class to find or create, under which name and in which list.
  rtti::RegisterClass<CS>()
      .Property("OutputHandlerClassName", &CS::FOutputHandlerClassName, &CS::FOutputHandlerClassName, rtti::mvPublished)
      .Property("OutputHandlerName", &CS::FOutputHandlerName, &CS::FOutputHandlerName, rtti::mvPublished)
      .Property("Managed", &CS::FManaged, &CS::FManaged, rtti::mvPublished);
  using HS = TQUVLoggerBaseOutputHandlerSaver;
  rtti::RegisterClass<HS>().Property("OutputHandler", &HS::FOutputHandler, &HS::FOutputHandler, rtti::mvPublished);
}

// Evaluating the comma expression runs the registration while this unit's statics are initialised,
// before any stream save or load in it.
const bool PublishedTypesRegistered = (RegisterPublishedTypes(), true);

}  // namespace

// --- A handler's own configuration ------------------------------------------------------------

std::string TQUVLoggerBaseOutputHandler::ConfigurationSection(const std::string& APrefix) const {
  // Prefix "Managed.1", class TFoo and name "x" give "Managed.1.TFoo.x"; with an empty name the
  // section ends at the class.
  std::string section = APrefix + "." + std::string(ClassType().Name);
  if (!FName.empty()) section += "." + FName;
  return section;
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToRegistry(const std::string& AKey) {
  os::TRegistry registry;
  const std::string key = ConfigurationSection(AKey);
  // The key is created when missing; failing to open or create it throws before any value is
  // written.
  if (!registry.OpenKey(key, true)) throw os::ERegistryException("Cannot open or create the registry key \"" + key + "\"");
  WriteValuesToRegistry(registry);
}

void TQUVLoggerBaseOutputHandler::LoadConfigurationFromRegistry(const std::string& AKey) {
  os::TRegistry registry;
  // A missing key leaves the handler's values as they were, with no error.
  if (registry.OpenKeyReadOnly(ConfigurationSection(AKey))) ReadValuesFromRegistry(registry);
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToStream(rtl::TStream& AStream) {
  TQUVLoggerBaseOutputHandlerSaver saver;
  // The handler goes through a saver, so its record is shaped the way the logger stream load
  // expects after a class record.
  saver.FOutputHandler = this;
  rtti::WriteComponent(AStream, saver);
}

void TQUVLoggerBaseOutputHandler::LoadConfigurationFromStream(rtl::TStream& AStream) {
  // An empty stream leaves the handler unchanged. Reading starts at the current position, not at
  // 0, which lets the logger load read handler records one after another.
  if (AStream.Size() == 0) return;
  TQUVLoggerBaseOutputHandlerSaver saver;
  saver.FOutputHandler = this;
  rtti::ApplyComponentRecord(rtti::ReadComponentRecord(AStream), saver);
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToFileStream(const std::string& AFile) {
  rtl::TStringStream stream;
  SaveConfigurationToStream(stream);
  // The whole record is built in memory first, so an error while streaming leaves the file
  // untouched.
  rtl::ReplaceFile(AFile, stream.DataString());
}

void TQUVLoggerBaseOutputHandler::LoadConfigurationFromFileStream(const std::string& AFile) {
  rtl::TMemoryStream stream;
  stream.LoadFromFile(AFile);
  LoadConfigurationFromStream(stream);
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToFile(const std::string& AFile, const std::string& ASection) {
  rtl::TMemIniFile ini(AFile);
  // Values are gathered in the in-memory ini and written only by UpdateFile; on any error the
  // pending changes are cancelled before the error passes on.
  try {
    WriteValuesToFile(ini, ConfigurationSection(ASection));
    ini.UpdateFile();
  } catch (...) {
    ini.CancelUpdates();
    throw;
  }
}

void TQUVLoggerBaseOutputHandler::LoadConfigurationFromFile(const std::string& AFile, const std::string& ASection) {
  rtl::TMemIniFile ini(AFile);
  // Reads only this handler's section, named from ASection plus its class and name, so the name
  // must be set before the call.
  ReadValuesFromFile(ini, ConfigurationSection(ASection));
}

// --- The logger's configuration ---------------------------------------------------------------

namespace {

// The handler a load puts a section or record into: a new managed one, created by class inside a
// loading bracket, or the first unmanaged one of that name and class not yet loaded in this load.
// ALoad reads the handler's values; a created handler that cannot read them is freed before the
// error passes on, one that can starts working.
class THandlerLoad {
 public:
  // One object serves a whole load, since FLoaded must see every unmanaged handler already taken
  // by earlier sections or records.
  THandlerLoad(TQUVCustomLogger& ALogger, rtl::TComponent* AOwner) : FLogger(ALogger), FOwner(AOwner) {}

  // False when the class is unknown, no handler is found or none can be created.
  template <class F>
  bool Load(const std::string& AClassName, const std::string& AName, bool AManaged, F ALoad) {
    // The class must be registered under AClassName and descend from the base handler; otherwise
    // the section is skipped.
    const rtl::TClass* handlerClass = rtl::GetClass(AClassName);
    if (!handlerClass || !handlerClass->InheritsFrom(TQUVLoggerBaseOutputHandler::StaticClass())) return false;
    if (!AManaged) {
      // Two saved entries with the same class and name bind to successive matching handlers, in
      // list order, because a handler already in FLoaded is passed over.
      TQUVLoggerBaseOutputHandler* handler = FindUnmanaged(*handlerClass, AName);
      if (!handler) return false;
      // Recorded before ALoad, so a handler whose read throws still counts as taken. Unmanaged
      // handlers get no Loaded() call.
      FLoaded.push_back(handler);
      ALoad(*handler);
      return true;
    }
    TQUVLoggerBaseOutputHandler* handler;
    {
      // Creation, naming and reading all happen inside the loading bracket; it closes before
      // Loaded() runs.
      const TLoadingScope loading;
      TQUVLoggerValueArray arguments;
      // These two classes get the load's owner component as a constructor argument; all others get
      // none.
      if (AClassName == "TQUVLoggerBrowserOutputHandler" || AClassName == "TQUVLoggerTCPOutputHandler")
        arguments.push_back(rtti::TValue(FOwner));
      handler = FLogger.RegisterOutputHandlerClass(*handlerClass, arguments);
      if (!handler) return false;
      // The name is set before the values are read, so the handler already has its saved name
      // while it reads them.
      try {
        handler->SetName(AName);
        ALoad(*handler);
      } catch (...) {
        // A created handler that fails to read is unregistered before the error passes on, so a
        // failed load adds no managed handler.
        FLogger.UnregisterOutputHandler(handler);
        throw;
      }
    }
    // Runs only after a successful read, once the bracket has closed.
    handler->Loaded();
    return true;
  }

 private:
  // The class must match exactly; a subclass with the same name does not match.
  TQUVLoggerBaseOutputHandler* FindUnmanaged(const rtl::TClass& AClass, const std::string& AName) const {
    for (TQUVLoggerBaseOutputHandler* handler : FLogger.OutputHandlers())
      if (handler->Name() == AName && &handler->ClassType() == &AClass &&
          std::find(FLoaded.begin(), FLoaded.end(), handler) == FLoaded.end())
        return handler;
    return nullptr;
  }

  TQUVCustomLogger& FLogger;
  rtl::TComponent* FOwner;
  // Unmanaged handlers already bound in this load; not owned.
  std::vector<TQUVLoggerBaseOutputHandler*> FLoaded;
};

std::string LoggerKey(const std::string& AKey) {
  // A given key goes under "\SOFTWARE\"; an empty one falls back to a default key ending in the
  // program's file name. Both end in "\", so a subkey name can be appended directly.
  if (!AKey.empty()) return "\\SOFTWARE\\" + AKey + "\\";
  return "\\SOFTWARE\\halvoria\\quvlogging\\" + std::filesystem::path(os::GetProgramFileName()).filename().string() + "\\";
}

// The handler subkeys of a logger key in the order they were saved: the unmanaged list, then
// the managed one, each by its index (the store lists "Managed.10..." before "Managed.2...").
std::vector<std::pair<std::string, THandlerKey>> SavedOrder(const std::vector<std::string>& ANames) {
  std::vector<std::tuple<bool, int64_t, std::string, THandlerKey>> keys;
  for (const std::string& name : ANames) {
    const std::optional<THandlerKey> key = ParseHandlerKey(name);
    if (!key) continue;
    // The index is the text between the first and second ".", so "Managed.10.TFoo" yields 10.
    const size_t first = name.find('.') + 1;
    const std::optional<int64_t> index = rtl::TryStrToInt64(name.substr(first, name.find('.', first) - first));
    // An index that is not a number sorts as INT64_MAX, placing that key last in its list.
    keys.emplace_back(key->Managed, index.value_or(INT64_MAX), name, *key);
  }
  // Ordered by the managed flag, false first, then by index; the stable sort keeps the store's
  // order among equal pairs.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& A, const auto& B) {
    return std::tie(std::get<0>(A), std::get<1>(A)) < std::tie(std::get<0>(B), std::get<1>(B));
  });
  std::vector<std::pair<std::string, THandlerKey>> result;
  for (auto& [managed, index, name, key] : keys) result.emplace_back(std::move(name), std::move(key));
  return result;
}

std::string ConfigurationFileName(const std::string& AFile, std::string_view AExtension) {
  // An empty name selects the default output file name with AExtension appended; a given name is
  // used exactly as passed.
  return AFile.empty() ? TQUVLoggerUtils::GetDefaultOutputFileName() + std::string(AExtension) : AFile;
}

}  // namespace

void TQUVCustomLogger::SaveConfigurationToRegistry(const std::string& AKey) {
  // A load finds each handler by the name of a subkey of the logger key: a "\" in a handler's
  // name would put its values one key further down, where the load does not look. Refused
  // before anything changes.
  for (const std::vector<TQUVLoggerBaseOutputHandler*>& list : {OutputHandlers(), ManagedOutputHandlers()})
    for (const TQUVLoggerBaseOutputHandler* handler : list)
      if (handler->Name().find('\\') != std::string::npos)
        throw os::ERegistryException("Cannot save the handler \"" + handler->Name() +
                                     "\" to the registry: its name holds \"\\\", which separates keys");
  // Every later key is built from this absolute path, so opening a handler's key does not depend
  // on which key the registry object has open.
  const std::string loggerKey = LoggerKey(AKey);
  os::TRegistry registry;
  // Each call switches the registry object to the given key, which is then the key written to.
  const auto open = [&registry](const std::string& AOpenKey) {
    if (!registry.OpenKey(AOpenKey, true))
      throw os::ERegistryException("Cannot open or create the registry key \"" + AOpenKey + "\"");
  };
  open(loggerKey);
  // Earlier logger subkeys are removed first, so a handler removed since the last save does not
  // return on the next load; other subkeys stay.
  for (const std::string& name : registry.GetKeyNames())
    if (IsLoggerSection(name)) registry.DeleteKey(name);
  // The logger's own values are written to the logger key itself, not to a "General" subkey.
  registry.WriteBool("Active", Active());
  registry.WriteBool("ExceptionHandling", ExceptionHandling());
  registry.WriteInteger("TimeStampOutputMode", TimeStampOutputMode());
  // Sets are stored as text of ordinals, such as "0;2", which ParseSetText reads back.
  registry.WriteString("Filters", SetText(Filters()));
  registry.WriteString("LogLevelFilters", SetText(LogLevelFilters()));
  registry.WriteString("Outputs", SetText(Outputs()));
  registry.WriteString("TimeStampFormat", FOutputFormats->TimeStampFormat());
  registry.WriteString("LogLevelFormat", FOutputFormats->LogLevelFormat());
  registry.WriteString("NameFormat", FOutputFormats->NameFormat());
  registry.WriteString("ValueFormat", FOutputFormats->ValueFormat());
  registry.WriteString("TypeFormat", FOutputFormats->TypeFormat());
  const auto saveList = [&](std::string_view APrefix, const std::vector<TQUVLoggerBaseOutputHandler*>& AList) {
    for (size_t i = 0; i < AList.size(); ++i) {
      // Subkeys are numbered by position in each list, starting at 0 for both lists, so SavedOrder
      // can restore that order.
      open(AList[i]->ConfigurationSection(loggerKey + std::string(APrefix) + std::to_string(i)));
      AList[i]->WriteValuesToRegistry(registry);
    }
  };
  saveList(UnmanagedPrefix, OutputHandlers());
  saveList(ManagedPrefix, ManagedOutputHandlers());
}

void TQUVCustomLogger::LoadConfigurationFromRegistry(rtl::TComponent* AOwner, const std::string& AKey) {
  const std::string loggerKey = LoggerKey(AKey);
  os::TRegistry registry;
  // A missing logger key changes nothing.
  if (!registry.OpenKeyReadOnly(loggerKey)) return;
  SetActive(registry.ReadBool("Active"));
  SetExceptionHandling(registry.ReadBool("ExceptionHandling"));
  const int32_t mode = registry.ReadInteger("TimeStampOutputMode");
  // An out-of-range mode throws here, after Active and ExceptionHandling are already set; the file
  // load uses tsomDateTime instead.
  if (!IsTimeStampOutputMode(mode))
    throw os::ERegistryException("Invalid data type for 'TimeStampOutputMode'");
  SetTimeStampOutputMode(static_cast<TQUVLoggerTimeStampOutputMode>(mode));
  // Only filter ordinals up to lfPublishedWithAttributes count; the other two sets allow 0 to 7.
  SetFilters(ParseSetText<TQUVLoggerFilters>(registry.ReadString("Filters"), lfPublishedWithAttributes));
  SetLogLevelFilters(ParseSetText<TQUVLoggerLogLevelFilters>(registry.ReadString("LogLevelFilters"), 7));
  SetOutputs(ParseSetText<TQUVLoggerOutputs>(registry.ReadString("Outputs"), 7));
  FOutputFormats->SetTimeStampFormat(registry.ReadString("TimeStampFormat"));
  FOutputFormats->SetLogLevelFormat(registry.ReadString("LogLevelFormat"));
  FOutputFormats->SetNameFormat(registry.ReadString("NameFormat"));
  FOutputFormats->SetValueFormat(registry.ReadString("ValueFormat"));
  FOutputFormats->SetTypeFormat(registry.ReadString("TypeFormat"));
  THandlerLoad load(*this, AOwner);
  // Load's result is ignored, so a subkey whose class is unknown, or whose unmanaged handler is
  // missing, is skipped.
  for (const auto& [name, key] : SavedOrder(registry.GetKeyNames())) {
    // A lambda may not capture a structured binding before clang 16.
    const auto& keyName = name;
    load.Load(key.ClassName, key.Name, key.Managed, [&](TQUVLoggerBaseOutputHandler& AHandler) {
      os::TRegistry handlerKey;
      // If the handler's subkey cannot be opened, the handler keeps its values; a managed one is
      // still created and gets Loaded().
      if (handlerKey.OpenKeyReadOnly(loggerKey + keyName)) AHandler.ReadValuesFromRegistry(handlerKey);
    });
  }
}

void TQUVCustomLogger::SaveConfigurationToStream(rtl::TStream& AStream) {
  TQUVLoggerSaver saver;
  saver.FLogger = this;
  // The logger's record comes first; each handler then adds a class record followed by its own
  // record, unmanaged ones before managed ones.
  rtti::WriteComponent(AStream, saver);
  const auto saveList = [&AStream](bool AManaged, const std::vector<TQUVLoggerBaseOutputHandler*>& AList) {
    for (TQUVLoggerBaseOutputHandler* handler : AList) {
      TQUVLoggerBaseOutputHandlerClassSaver classSaver;
      classSaver.FOutputHandlerClassName = std::string(handler->ClassType().Name);
      classSaver.FOutputHandlerName = handler->Name();
      classSaver.FManaged = AManaged;
      rtti::WriteComponent(AStream, classSaver);
      handler->SaveConfigurationToStream(AStream);
    }
  };
  saveList(false, OutputHandlers());
  saveList(true, ManagedOutputHandlers());
}

void TQUVCustomLogger::LoadConfigurationFromStream(rtl::TComponent* AOwner, rtl::TStream& AStream) {
  if (AStream.Size() == 0) return;
  // Unlike the handler's load, this one rewinds to the start of the stream.
  AStream.SetPosition(0);
  rtti::TComponentRecord record = rtti::ReadComponentRecord(AStream);
  // The mode's setter sets its own time-stamp format: it goes first, so the stored format stays.
  std::stable_partition(record.Properties.begin(), record.Properties.end(), [](const rtti::TStreamProperty& AEntry) {
    return rtl::SameText(AEntry.Path, "Logger.TimeStampOutputMode");
  });
  TQUVLoggerSaver saver;
  saver.FLogger = this;
  // At least one of the record's values sets the logger through FLogger.
  rtti::ApplyComponentRecord(record, saver);
  THandlerLoad load(*this, AOwner);
  while (AStream.Position() < AStream.Size()) {
    // A damaged record ends the load; one that cannot be applied skips its handler.
    const rtti::TComponentRecord classRecord = rtti::ReadComponentRecord(AStream);
    // Both records of a pair are read before anything is applied, so an unknown class still
    // consumes its handler record and the next pair stays aligned.
    const rtti::TComponentRecord handlerRecord = rtti::ReadComponentRecord(AStream);
    try {
      TQUVLoggerBaseOutputHandlerClassSaver classSaver;
      rtti::ApplyComponentRecord(classRecord, classSaver);
      // A false result just moves on to the next pair.
      load.Load(classSaver.FOutputHandlerClassName, classSaver.FOutputHandlerName, classSaver.FManaged,
                [&handlerRecord](TQUVLoggerBaseOutputHandler& AHandler) {
                  TQUVLoggerBaseOutputHandlerSaver handlerSaver;
                  handlerSaver.FOutputHandler = &AHandler;
                  rtti::ApplyComponentRecord(handlerRecord, handlerSaver);
                });
    } catch (const std::exception&) {
      // That handler is skipped; the next one loads.
    }
  }
}

void TQUVCustomLogger::SaveConfigurationToFileStream(const std::string& AFile) {
  rtl::TStringStream stream;
  SaveConfigurationToStream(stream);
  // Built in memory and written by ReplaceFile, as in the handler's file stream save.
  rtl::ReplaceFile(ConfigurationFileName(AFile, ".stream.config"), stream.DataString());
}

void TQUVCustomLogger::LoadConfigurationFromFileStream(rtl::TComponent* AOwner, const std::string& AFile) {
  rtl::TMemoryStream stream;
  // Uses the same ".stream.config" default name as the save, so the two calls pair up when AFile
  // is empty.
  stream.LoadFromFile(ConfigurationFileName(AFile, ".stream.config"));
  LoadConfigurationFromStream(AOwner, stream);
}

void TQUVCustomLogger::SaveConfigurationToFile(const std::string& AFile) {
  rtl::TMemIniFile ini(ConfigurationFileName(AFile, ".config"));
  try {
    // Only the General and handler sections are erased; all other sections in the file are kept.
    for (const std::string& section : ini.ReadSections())
      if (IsLoggerSection(section)) ini.EraseSection(section);
    const std::string general(GeneralSection);
    ini.WriteBool(general, "Active", Active());
    ini.WriteBool(general, "ExceptionHandling", ExceptionHandling());
    ini.WriteInteger(general, "TimeStampOutputMode", TimeStampOutputMode());
    ini.WriteString(general, "Filters", SetText(Filters()));
    ini.WriteString(general, "LogLevelFilters", SetText(LogLevelFilters()));
    ini.WriteString(general, "Outputs", SetText(Outputs()));
    ini.WriteString(general, "TimeStampFormat", FOutputFormats->TimeStampFormat());
    ini.WriteString(general, "LogLevelFormat", FOutputFormats->LogLevelFormat());
    ini.WriteString(general, "NameFormat", FOutputFormats->NameFormat());
    ini.WriteString(general, "ValueFormat", FOutputFormats->ValueFormat());
    ini.WriteString(general, "TypeFormat", FOutputFormats->TypeFormat());
    const auto saveList = [&ini](std::string_view APrefix, const std::vector<TQUVLoggerBaseOutputHandler*>& AList) {
      for (size_t i = 0; i < AList.size(); ++i)
        AList[i]->WriteValuesToFile(ini, AList[i]->ConfigurationSection(std::string(APrefix) + std::to_string(i)));
    };
    saveList(UnmanagedPrefix, OutputHandlers());
    saveList(ManagedPrefix, ManagedOutputHandlers());
    // Nothing reaches the file until here; on an error the cancelled updates leave it as it was.
    ini.UpdateFile();
  } catch (...) {
    ini.CancelUpdates();
    throw;
  }
}

void TQUVCustomLogger::LoadConfigurationFromFile(rtl::TComponent* AOwner, const std::string& AFile) {
  rtl::TMemIniFile ini(ConfigurationFileName(AFile, ".config"));
  THandlerLoad load(*this, AOwner);
  // Sections are handled in file order, unlike the registry load, which sorts handler subkeys by
  // index; General may appear anywhere among them.
  for (const std::string& section : ini.ReadSections()) {
    if (section == GeneralSection) {
      // Missing values fall back to defaults: active, no exception handling, tsomDateTime and
      // empty sets.
      SetActive(ini.ReadBool(section, "Active", true));
      SetExceptionHandling(ini.ReadBool(section, "ExceptionHandling", false));
      const int32_t mode = ini.ReadInteger(section, "TimeStampOutputMode", tsomDateTime);
      SetTimeStampOutputMode(IsTimeStampOutputMode(mode) ? static_cast<TQUVLoggerTimeStampOutputMode>(mode) : tsomDateTime);
      SetFilters(ParseSetText<TQUVLoggerFilters>(ini.ReadString(section, "Filters", ""), lfPublishedWithAttributes));
      SetLogLevelFilters(ParseSetText<TQUVLoggerLogLevelFilters>(ini.ReadString(section, "LogLevelFilters", ""), 7));
      SetOutputs(ParseSetText<TQUVLoggerOutputs>(ini.ReadString(section, "Outputs", ""), 7));
      // A missing format keeps the current one, because the current value is passed as the
      // default.
      FOutputFormats->SetTimeStampFormat(ini.ReadString(section, "TimeStampFormat", FOutputFormats->TimeStampFormat()));
      FOutputFormats->SetLogLevelFormat(ini.ReadString(section, "LogLevelFormat", FOutputFormats->LogLevelFormat()));
      FOutputFormats->SetNameFormat(ini.ReadString(section, "NameFormat", FOutputFormats->NameFormat()));
      FOutputFormats->SetValueFormat(ini.ReadString(section, "ValueFormat", FOutputFormats->ValueFormat()));
      FOutputFormats->SetTypeFormat(ini.ReadString(section, "TypeFormat", FOutputFormats->TypeFormat()));
      continue;
    }
    const std::optional<THandlerKey> key = ParseHandlerKey(section);
    // A section that is neither General nor a handler key is ignored.
    if (!key) continue;
    load.Load(key->ClassName, key->Name, key->Managed,
              [&](TQUVLoggerBaseOutputHandler& AHandler) { AHandler.ReadValuesFromFile(ini, section); });
  }
}
