// The event log and data source handlers' own keys in the three configuration forms: their
// order, the names that come back, and the data source found again by its component name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logging/QUVLoggingDataSourceOutputHandler.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "platform/data/DB.h"
#include "platform/rtl/Streams.h"
#include "platform/rtti/ComponentStream.h"
#include "tests/logging/ConfigurationTestSupport.h"

namespace {

// The order in which the INI and registry saves write the data source handler's keys. It is not
// the property order the stream uses below.
const std::vector<std::string> FieldKeys = {"Fields.Name",      "Fields.MemoryUsage", "Fields.ThreadID",
                                            "Fields.ProcessID", "Fields.TimeStamp",   "Fields.Type",
                                            "Fields.Value",     "Fields.LogLevel"};

// A different name for every column, so a name that comes back in the wrong field shows up.
void NameEveryColumn(TQUVLoggerDataSourceOutputHandlerFields& AFields) {
  AFields.SetName("c_name");
  AFields.SetMemoryUsage("c_mem");
  AFields.SetThreadID("c_tid");
  AFields.SetProcessID("c_pid");
  AFields.SetTimeStamp("c_ts");
  AFields.SetType("c_type");
  AFields.SetValue("c_value");
  AFields.SetLogLevel("c_level");
}

// Same field order as FieldKeys, so comparing two vectors checks each field separately.
std::vector<std::string> Names(const TQUVLoggerDataSourceOutputHandlerFields& AFields) {
  return {AFields.Name(),      AFields.MemoryUsage(), AFields.ThreadID(), AFields.ProcessID(),
          AFields.TimeStamp(), AFields.Type(),        AFields.Value(),    AFields.LogLevel()};
}

// Whether the texts appear in AText in this order.
bool InOrder(const std::string& AText, const std::vector<std::string>& ATexts) {
  // Each search starts one past the previous match. For {"Server", "Source"} that means Source
  // must be found after the start of Server.
  size_t at = 0;
  for (const std::string& text : ATexts) {
    at = AText.find(text, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

using HandlerConfiguration = ConfigurationTest;

}  // namespace

// Both handlers save into the same INI section and registry key, and the text of both the INI file
// and the registry store file must hold their keys in order. The handlers loaded afterwards start
// with other values, so matching values must come from the store.
TEST_F(HandlerConfiguration, IniAndRegistryKeysInOrderComeBack) {
  TQUVLoggerEventLogOutputHandler events("src", "srv");
  TQUVLoggerDataSourceOutputHandler rows;
  NameEveryColumn(*rows.Fields());
  events.SaveConfigurationToFile(File("c.ini"), "S");
  rows.SaveConfigurationToFile(File("c.ini"), "S");
  events.SaveConfigurationToRegistry("\\SOFTWARE\\T");
  rows.SaveConfigurationToRegistry("\\SOFTWARE\\T");
  for (const std::string& file : {File("c.ini"), File("HKEY_CURRENT_USER.reg")}) {
    const std::string text = ReadFile(file);
    EXPECT_TRUE(InOrder(text, {"Server", "Source"})) << text;
    EXPECT_TRUE(InOrder(text, FieldKeys)) << text;
  }
  for (const bool ini : {true, false}) {
    TQUVLoggerEventLogOutputHandler eventsLoaded("other");
    TQUVLoggerDataSourceOutputHandler rowsLoaded;
    if (ini) {
      eventsLoaded.LoadConfigurationFromFile(File("c.ini"), "S");
      rowsLoaded.LoadConfigurationFromFile(File("c.ini"), "S");
    } else {
      eventsLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\T");
      rowsLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\T");
    }
    EXPECT_EQ(eventsLoaded.Source(), "src") << ini;
    EXPECT_EQ(eventsLoaded.Server(), "srv") << ini;
    EXPECT_EQ(Names(*rowsLoaded.Fields()), Names(*rows.Fields())) << ini;
  }
  // Keys missing from an INI section keep the current values.
  TQUVLoggerEventLogOutputHandler kept("kept", "there");
  // Loading from a section the file lacks leaves both values as they were.
  kept.LoadConfigurationFromFile(File("c.ini"), "Missing");
  EXPECT_EQ(kept.Source(), "kept");
  EXPECT_EQ(kept.Server(), "there");
}

// The form is registered globally so that loading can find the data source again by its component
// name. Clearing the thread id column shows that an empty name is left out of the stream.
TEST_F(HandlerConfiguration, StreamNamesTheDataSourceAndTheFieldsInPropertyOrder) {
  rtl::TComponent form(nullptr);
  form.SetName("Form");
  auto* source = new data::TDataSource(&form);
  source->SetName("LogSource");
  rtl::RegisterGlobalComponent(&form);
  TQUVLoggerDataSourceOutputHandler rows(source);
  NameEveryColumn(*rows.Fields());
  rows.Fields()->SetThreadID("");
  TQUVLoggerEventLogOutputHandler events("src");
  rtl::TMemoryStream rowsStream, eventsStream;
  rows.SaveConfigurationToStream(rowsStream);
  events.SaveConfigurationToStream(eventsStream);

  rowsStream.SetPosition(0);
  std::vector<std::string> paths;
  for (const rtti::TStreamProperty& entry : rtti::ReadComponentRecord(rowsStream).Properties)
    if (entry.Path.starts_with("OutputHandler.DataSource") || entry.Path.starts_with("OutputHandler.Fields."))
      paths.push_back(entry.Path);
  // The empty thread id column is left out.
  EXPECT_EQ(paths, (std::vector<std::string>{"OutputHandler.DataSource", "OutputHandler.Fields.TimeStamp",
                                             "OutputHandler.Fields.ProcessID", "OutputHandler.Fields.MemoryUsage",
                                             "OutputHandler.Fields.LogLevel", "OutputHandler.Fields.Name",
                                             "OutputHandler.Fields.Value", "OutputHandler.Fields.Type"}));
  eventsStream.SetPosition(0);
  paths.clear();
  for (const rtti::TStreamProperty& entry : rtti::ReadComponentRecord(eventsStream).Properties)
    if (entry.Path.starts_with("OutputHandler.S")) paths.push_back(entry.Path);
  // events was built without a server, so only Source is written.
  EXPECT_EQ(paths, (std::vector<std::string>{"OutputHandler.Source"}));  // an empty Server is left out

  rowsStream.SetPosition(0);
  TQUVLoggerDataSourceOutputHandler loaded;
  loaded.LoadConfigurationFromStream(rowsStream);
  EXPECT_EQ(loaded.DataSource(), source);
  EXPECT_EQ(Names(*loaded.Fields()), Names(*rows.Fields()));
  eventsStream.SetPosition(0);
  // eventsLoaded starts with other values, so its Source after the load must come from the stream.
  TQUVLoggerEventLogOutputHandler eventsLoaded("other", "srv");
  eventsLoaded.LoadConfigurationFromStream(eventsStream);
  EXPECT_EQ(eventsLoaded.Source(), "src");
  // Unregisters the form before it goes out of scope at the end of the test.
  rtl::UnregisterGlobalComponent(&form);
}
