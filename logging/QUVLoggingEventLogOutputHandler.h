#pragma once
// The event log handler: every entry becomes one event of the "Application" log under the
// handler's source, typed and numbered by its level; the entry's plain text is the event's one
// insertion string. On this system the events go to the local system log (os/EventLog.h)
// through its queue, so that no entry waits on the log; os::EventLogDroppedEvents counts what
// the queue could not take. A Server naming another computer gets no event source, so its
// entries are dropped.
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/os/EventLog.h"
#include "platform/rtl/Export.h"

class QUV_EXPORT TQUVLoggerEventLogOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerEventLogOutputHandler, TQUVLoggerBaseOutputHandler)
 public:
  // Source: the running program's file name; Server: empty, the local computer.
  TQUVLoggerEventLogOutputHandler();
  explicit TQUVLoggerEventLogOutputHandler(std::string ASource);
  TQUVLoggerEventLogOutputHandler(std::string ASource, std::string AServer);
  ~TQUVLoggerEventLogOutputHandler() override;

  // A change registers nothing: only the constructors register the source.
  std::string Source() const;
  void SetSource(std::string AValue);
  std::string Server() const;
  void SetServer(std::string AValue);

  // Registers Source under HKEY_LOCAL_MACHINE with this program as its message file; a key
  // that cannot be opened or written is left silently.
  virtual void ConfigureRegKey();

  // Keys "Server" and "Source" after the base keys.
  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

 protected:
  // Reports the event under the source, which the first entry after a change of Source or
  // Server opens and the later ones reuse; a source that cannot be opened (tried again by the
  // next entry) or a full queue loses the entry silently.
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;

 private:
  // Under the handler's lock.
  void CloseEventSource();

  std::string FSource;
  std::string FServer;
  os::TEventSourceHandle FEventSource = nullptr;
  // The entry's text, kept from entry to entry.
  std::string FText;
};
