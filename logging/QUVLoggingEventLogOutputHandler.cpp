/*
 * Sends each log entry to the system event log as one event under a named source on a chosen
 * server. The constructors store Source and Server and then write the source's registry entry. The
 * event-source handle is opened by the first LogOutput that needs it and reused by later entries.
 * It is closed, so that the next entry reopens it, whenever Source or Server is set, and in the
 * destructor. Source and Server are published as RTTI properties and saved to, and restored from,
 * INI files and the registry.
 */
#include "logging/QUVLoggingEventLogOutputHandler.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/os/ProcessInfo.h"
#include "platform/os/Registry.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/IniFile.h"

namespace {

// Source() is appended to this path to form the source's key, so a source "tool.exe" gets its own
// subkey under Application.
const std::string SourcesKey = "\\SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\";
// Error, warning and information.
constexpr int32_t TypesSupported = 7;

// Runs during static initialisation; the bool exists only to force the lambda's run, which
// publishes both properties and registers the three constructor shapes (none, source, source and
// server) with the handler class list.
const bool ClassRegistered = [] {
  using H = TQUVLoggerEventLogOutputHandler;
  rtti::RegisterClass<H>()
      .Property("Server", &H::Server, &H::SetServer, rtti::mvPublished)
      .Property("Source", &H::Source, &H::SetSource, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<H>(TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{},
                                              TQUVLoggerConstructor<std::string, std::string>{});
  return true;
}();

// Only Warning and Error get their own event type; every other level is reported as information.
os::TEventType EventType(TQUVLoggerLogLevel ALevel) {
  switch (ALevel) {
    case TQUVLoggerLogLevel::Warning: return os::EVENTLOG_WARNING_TYPE;
    case TQUVLoggerLogLevel::Error: return os::EVENTLOG_ERROR_TYPE;
    default: return os::EVENTLOG_INFORMATION_TYPE;
  }
}

}  // namespace

// The default source is the program file's name without its folder, e.g. "dir/tool.exe" gives
// "tool.exe".
TQUVLoggerEventLogOutputHandler::TQUVLoggerEventLogOutputHandler()
    : TQUVLoggerEventLogOutputHandler(std::filesystem::path(os::GetProgramFileName()).filename().string(), "") {}

TQUVLoggerEventLogOutputHandler::TQUVLoggerEventLogOutputHandler(std::string ASource)
    : TQUVLoggerEventLogOutputHandler(std::move(ASource), "") {}

// Both shorter constructors delegate here, so every construction writes the source's registry
// entry once.
TQUVLoggerEventLogOutputHandler::TQUVLoggerEventLogOutputHandler(std::string ASource, std::string AServer)
    : FSource(std::move(ASource)), FServer(std::move(AServer)) {
  ConfigureRegKey();
}

TQUVLoggerEventLogOutputHandler::~TQUVLoggerEventLogOutputHandler() { CloseEventSource(); }

// Resetting the handle to null is what makes the next LogOutput open a fresh source with the
// current Source and Server.
void TQUVLoggerEventLogOutputHandler::CloseEventSource() {
  os::DeregisterEventSource(FEventSource);
  FEventSource = nullptr;
}

std::string TQUVLoggerEventLogOutputHandler::Source() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FSource;
}

// Only the handle is closed; the registry entry for the new name is not written here.
void TQUVLoggerEventLogOutputHandler::SetSource(std::string AValue) {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  FSource = std::move(AValue);
  CloseEventSource();
}

std::string TQUVLoggerEventLogOutputHandler::Server() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FServer;
}

void TQUVLoggerEventLogOutputHandler::SetServer(std::string AValue) {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  FServer = std::move(AValue);
  CloseEventSource();
}

void TQUVLoggerEventLogOutputHandler::ConfigureRegKey() {
  try {
    os::TRegistry registry;
    registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
    // Source() takes the handler's lock for the read. A key that cannot be opened ends the method
    // with nothing written.
    if (!registry.OpenKey(SourcesKey + Source(), true)) return;
    // The running program's own file is named as the message file for this source's events.
    registry.WriteString("EventMessageFile", os::GetProgramFileName());
    registry.WriteInteger("TypesSupported", TypesSupported);
    registry.CloseKey();
  } catch (const rtl::Exception&) {
    // Without the rights to the machine's store the events still go out, unregistered.
  }
}

QUV_HOT_PATH
void TQUVLoggerEventLogOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  // clear() keeps the buffer's capacity, so the text is rebuilt without a new allocation for most
  // entries.
  FText.clear();
  TQUVLoggerUtils::AppendConcatenatedLogMessage(FText, AOutputInformation, false, 0);
  // Most texts hold no mark-up: they stay in the kept buffer.
  if (TQUVLoggerUtils::MayHoldMarkUp(FText)) FText = TQUVLoggerUtils::StripHTML(std::move(FText));
  // Opening a source copies its name and takes the log's lock: once serves every entry.
  if (!FEventSource) FEventSource = os::RegisterEventSource(FServer, FSource);
  // A failed open leaves the handle null, so this entry is dropped and the next entry tries again.
  if (!FEventSource) return;
  const std::string_view strings[] = {FText};
  // The event id is the level's ordinal plus one, e.g. ordinal 0 gives id 1, so no event is
  // reported with id 0.
  const uint32_t id = static_cast<uint32_t>(AOutputInformation.LogLevel) + 1;
  os::ReportEvent(FEventSource, EventType(AOutputInformation.LogLevel), 0, id, strings);
}

void TQUVLoggerEventLogOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteString(ASection, "Server", Server());
  AIniFile.WriteString(ASection, "Source", Source());
}

// The current values serve as defaults, so a section without these keys keeps the settings; each
// setter still closes the open source.
void TQUVLoggerEventLogOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  SetServer(AIniFile.ReadString(ASection, "Server", Server()));
  SetSource(AIniFile.ReadString(ASection, "Source", Source()));
}

void TQUVLoggerEventLogOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteString("Server", Server());
  ARegistry.WriteString("Source", Source());
}

void TQUVLoggerEventLogOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(ARegistry);
  // Unlike the INI read, no default is passed here, and the source is closed again by both
  // setters.
  SetServer(ARegistry.ReadString("Server"));
  SetSource(ARegistry.ReadString("Source"));
}
