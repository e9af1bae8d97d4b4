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

namespace {

constexpr std::string_view GeneralSection = "General";
constexpr std::string_view UnmanagedPrefix = "Unmanaged.";
constexpr std::string_view ManagedPrefix = "Managed.";

// A set as the ordinals of its members in ascending order, joined by ";".
template <class S>
std::string SetText(S ASet) {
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
  uint64_t bits = 0;
  if (AText.empty()) return S::FromBits(0);
  size_t start = 0;
  while (true) {
    const size_t end = AText.find(';', start);
    const std::string_view piece = std::string_view(AText).substr(start, end == std::string::npos ? end : end - start);
    const bool decimal = !piece.empty() && piece.find_first_not_of("-0123456789") == std::string_view::npos;
    const std::optional<int64_t> ordinal = decimal ? rtl::TryStrToInt64(piece) : std::nullopt;
    if (!ordinal) throw rtl::EConvertError("'" + std::string(piece) + "' is not a valid integer value");
    if (*ordinal >= 0 && *ordinal <= AMaxOrdinal) bits |= uint64_t{1} << *ordinal;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return S::FromBits(bits);
}

// The pieces of a handler section or subkey name: "<list>.<index>.<class>[.<name>]"; the name is
// everything after the third ".", so a name holding "." comes back whole.
struct THandlerKey {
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
  const size_t second = AKey.find('.');
  const size_t third = AKey.find('.', second + 1);
  if (third == std::string::npos) return std::nullopt;
  const size_t fourth = AKey.find('.', third + 1);
  key.ClassName = AKey.substr(third + 1, fourth == std::string::npos ? std::string::npos : fourth - third - 1);
  if (fourth != std::string::npos) key.Name = AKey.substr(fourth + 1);
  return key;
}

bool IsLoggerSection(const std::string& AName) {
  return AName == GeneralSection || AName.starts_with(UnmanagedPrefix) || AName.starts_with(ManagedPrefix);
}

// The ordinal read, or ADefault when it names no value of an enumeration of ACount values.
int32_t OrdinalOrDefault(int32_t AOrdinal, int32_t ACount, int32_t ADefault) {
  return AOrdinal >= 0 && AOrdinal < ACount ? AOrdinal : ADefault;
}

// Opens a loading bracket for the scope.
class TLoadingScope {
 public:
  TLoadingScope() { TQUVLoggerBaseOutputHandler::BeginLoading(); }
  ~TLoadingScope() { TQUVLoggerBaseOutputHandler::EndLoading(); }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;
};

}  // namespace

// --- A handler's own configuration ------------------------------------------------------------

std::string TQUVLoggerBaseOutputHandler::ConfigurationSection(const std::string& APrefix) const {
  std::string section = APrefix + "." + std::string(ClassType().Name);
  if (!FName.empty()) section += "." + FName;
  return section;
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToRegistry(const std::string& AKey) {
  os::TRegistry registry;
  const std::string key = ConfigurationSection(AKey);
  if (!registry.OpenKey(key, true)) throw os::ERegistryException("Cannot open or create the registry key \"" + key + "\"");
  WriteValuesToRegistry(registry);
}

void TQUVLoggerBaseOutputHandler::LoadConfigurationFromRegistry(const std::string& AKey) {
  os::TRegistry registry;
  if (registry.OpenKeyReadOnly(ConfigurationSection(AKey))) ReadValuesFromRegistry(registry);
}

void TQUVLoggerBaseOutputHandler::SaveConfigurationToFile(const std::string& AFile, const std::string& ASection) {
  rtl::TMemIniFile ini(AFile);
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
  THandlerLoad(TQUVCustomLogger& ALogger, rtl::TComponent* AOwner) : FLogger(ALogger), FOwner(AOwner) {}

  // False when the class is unknown, no handler is found or none can be created.
  template <class F>
  bool Load(const std::string& AClassName, const std::string& AName, bool AManaged, F ALoad) {
    const rtl::TClass* handlerClass = rtl::GetClass(AClassName);
    if (!handlerClass || !handlerClass->InheritsFrom(TQUVLoggerBaseOutputHandler::StaticClass())) return false;
    if (!AManaged) {
      TQUVLoggerBaseOutputHandler* handler = FindUnmanaged(*handlerClass, AName);
      if (!handler) return false;
      FLoaded.push_back(handler);
      ALoad(*handler);
      return true;
    }
    TQUVLoggerBaseOutputHandler* handler;
    {
      const TLoadingScope loading;
      TQUVLoggerValueArray arguments;
      if (AClassName == "TQUVLoggerBrowserOutputHandler" || AClassName == "TQUVLoggerTCPOutputHandler")
        arguments.push_back(rtti::TValue(FOwner));
      handler = FLogger.RegisterOutputHandlerClass(*handlerClass, arguments);
      if (!handler) return false;
      try {
        handler->SetName(AName);
        ALoad(*handler);
      } catch (...) {
        FLogger.UnregisterOutputHandler(handler);
        throw;
      }
    }
    handler->Loaded();
    return true;
  }

 private:
  TQUVLoggerBaseOutputHandler* FindUnmanaged(const rtl::TClass& AClass, const std::string& AName) const {
    for (TQUVLoggerBaseOutputHandler* handler : FLogger.OutputHandlers())
      if (handler->Name() == AName && &handler->ClassType() == &AClass &&
          std::find(FLoaded.begin(), FLoaded.end(), handler) == FLoaded.end())
        return handler;
    return nullptr;
  }

  TQUVCustomLogger& FLogger;
  rtl::TComponent* FOwner;
  std::vector<TQUVLoggerBaseOutputHandler*> FLoaded;
};

std::string LoggerKey(const std::string& AKey) {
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
    const size_t first = name.find('.') + 1;
    const std::optional<int64_t> index = rtl::TryStrToInt64(name.substr(first, name.find('.', first) - first));
    keys.emplace_back(key->Managed, index.value_or(INT64_MAX), name, *key);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& A, const auto& B) {
    return std::tie(std::get<0>(A), std::get<1>(A)) < std::tie(std::get<0>(B), std::get<1>(B));
  });
  std::vector<std::pair<std::string, THandlerKey>> result;
  for (auto& [managed, index, name, key] : keys) result.emplace_back(std::move(name), std::move(key));
  return result;
}

std::string ConfigurationFileName(const std::string& AFile, std::string_view AExtension) {
  return AFile.empty() ? TQUVLoggerUtils::GetDefaultOutputFileName() + std::string(AExtension) : AFile;
}

}  // namespace

void TQUVCustomLogger::SaveConfigurationToRegistry(const std::string& AKey) {
  const std::string loggerKey = LoggerKey(AKey);
  os::TRegistry registry;
  const auto open = [&registry](const std::string& AOpenKey) {
    if (!registry.OpenKey(AOpenKey, true))
      throw os::ERegistryException("Cannot open or create the registry key \"" + AOpenKey + "\"");
  };
  open(loggerKey);
  for (const std::string& name : registry.GetKeyNames())
    if (IsLoggerSection(name)) registry.DeleteKey(name);
  registry.WriteBool("Active", Active());
  registry.WriteBool("ExceptionHandling", ExceptionHandling());
  registry.WriteInteger("TimeStampOutputMode", TimeStampOutputMode());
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
  if (!registry.OpenKeyReadOnly(loggerKey)) return;
  SetActive(registry.ReadBool("Active"));
  SetExceptionHandling(registry.ReadBool("ExceptionHandling"));
  const int32_t mode = registry.ReadInteger("TimeStampOutputMode");
  if (OrdinalOrDefault(mode, tsomTicksDelta + 1, -1) < 0)
    throw os::ERegistryException("Invalid data type for 'TimeStampOutputMode'");
  SetTimeStampOutputMode(static_cast<TQUVLoggerTimeStampOutputMode>(mode));
  SetFilters(ParseSetText<TQUVLoggerFilters>(registry.ReadString("Filters"), lfPublishedWithAttributes));
  SetLogLevelFilters(ParseSetText<TQUVLoggerLogLevelFilters>(registry.ReadString("LogLevelFilters"), 7));
  SetOutputs(ParseSetText<TQUVLoggerOutputs>(registry.ReadString("Outputs"), 7));
  FOutputFormats->SetTimeStampFormat(registry.ReadString("TimeStampFormat"));
  FOutputFormats->SetLogLevelFormat(registry.ReadString("LogLevelFormat"));
  FOutputFormats->SetNameFormat(registry.ReadString("NameFormat"));
  FOutputFormats->SetValueFormat(registry.ReadString("ValueFormat"));
  FOutputFormats->SetTypeFormat(registry.ReadString("TypeFormat"));
  THandlerLoad load(*this, AOwner);
  for (const auto& [name, key] : SavedOrder(registry.GetKeyNames()))
    load.Load(key.ClassName, key.Name, key.Managed, [&](TQUVLoggerBaseOutputHandler& AHandler) {
      os::TRegistry handlerKey;
      if (handlerKey.OpenKeyReadOnly(loggerKey + name)) AHandler.ReadValuesFromRegistry(handlerKey);
    });
}

void TQUVCustomLogger::SaveConfigurationToFile(const std::string& AFile) {
  rtl::TMemIniFile ini(ConfigurationFileName(AFile, ".config"));
  try {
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
    ini.UpdateFile();
  } catch (...) {
    ini.CancelUpdates();
    throw;
  }
}

void TQUVCustomLogger::LoadConfigurationFromFile(rtl::TComponent* AOwner, const std::string& AFile) {
  rtl::TMemIniFile ini(ConfigurationFileName(AFile, ".config"));
  THandlerLoad load(*this, AOwner);
  for (const std::string& section : ini.ReadSections()) {
    if (section == GeneralSection) {
      SetActive(ini.ReadBool(section, "Active", true));
      SetExceptionHandling(ini.ReadBool(section, "ExceptionHandling", false));
      SetTimeStampOutputMode(static_cast<TQUVLoggerTimeStampOutputMode>(
          OrdinalOrDefault(ini.ReadInteger(section, "TimeStampOutputMode", 0), tsomTicksDelta + 1, 0)));
      SetFilters(ParseSetText<TQUVLoggerFilters>(ini.ReadString(section, "Filters", ""), lfPublishedWithAttributes));
      SetLogLevelFilters(ParseSetText<TQUVLoggerLogLevelFilters>(ini.ReadString(section, "LogLevelFilters", ""), 7));
      SetOutputs(ParseSetText<TQUVLoggerOutputs>(ini.ReadString(section, "Outputs", ""), 7));
      FOutputFormats->SetTimeStampFormat(ini.ReadString(section, "TimeStampFormat", FOutputFormats->TimeStampFormat()));
      FOutputFormats->SetLogLevelFormat(ini.ReadString(section, "LogLevelFormat", FOutputFormats->LogLevelFormat()));
      FOutputFormats->SetNameFormat(ini.ReadString(section, "NameFormat", FOutputFormats->NameFormat()));
      FOutputFormats->SetValueFormat(ini.ReadString(section, "ValueFormat", FOutputFormats->ValueFormat()));
      FOutputFormats->SetTypeFormat(ini.ReadString(section, "TypeFormat", FOutputFormats->TypeFormat()));
      continue;
    }
    const std::optional<THandlerKey> key = ParseHandlerKey(section);
    if (!key) continue;
    load.Load(key->ClassName, key->Name, key->Managed,
              [&](TQUVLoggerBaseOutputHandler& AHandler) { AHandler.ReadValuesFromFile(ini, section); });
  }
}
