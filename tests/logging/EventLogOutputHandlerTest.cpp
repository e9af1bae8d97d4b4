// The event log handler: event type and id by level, the entry's plain text as the one
// insertion string (through a sink and through a system-log socket of the test's own), the
// source registered in the machine's registry store, and the message table resource.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "platform/os/EventLog.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Resources.h"
#include "tests/logging/ConfigurationTestSupport.h"
#include "tests/platform/os/SyslogReceiver.h"

namespace {

const std::string SourcesKey = "\\SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\";

// Builds an entry whose text is LogLevelOutput followed by ValueOutput, so the handler's one
// insertion string is "[L]" plus the value; for example, Entry(Info, "v") gives "[L]v".
TQUVLoggerOutputInformation Entry(TQUVLoggerLogLevel ALevel, std::string AValue) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = ALevel;
  info.Outputs = {loLogLevel, loValue};
  info.LogLevelOutput = "[L]";
  info.ValueOutput = std::move(AValue);
  return info;
}

// Events reported while the test runs go to its list, not to a log.
class EventLogHandler : public ConfigurationTest {
 protected:
  // The sink goes in after the base setup and comes out before the base teardown, so every Log
  // call in a test appends a record to FEvents.
  void SetUp() override {
    ConfigurationTest::SetUp();
    os::SetEventLogSink([this](const os::TEventLogRecord& ARecord) { FEvents.push_back(ARecord); });
  }
  void TearDown() override {
    os::SetEventLogSink(nullptr);
    ConfigurationTest::TearDown();
  }

  // Records in the order the sink received them; tests clear it or index it directly.
  std::vector<os::TEventLogRecord> FEvents;
};

}  // namespace

// One handler is reused across all levels; only Warning and Error get their own event types, every
// other level is reported as information, and each level has a distinct id.
TEST_F(EventLogHandler, TypeAndIdByLevel) {
  TQUVLoggerEventLogOutputHandler handler("src");
  const struct {
    TQUVLoggerLogLevel Level;
    os::TEventType Type;
    uint32_t ID;
  } cases[] = {
      {TQUVLoggerLogLevel::Trace, os::EVENTLOG_INFORMATION_TYPE, 1},
      {TQUVLoggerLogLevel::Info, os::EVENTLOG_INFORMATION_TYPE, 3},
      {TQUVLoggerLogLevel::Warning, os::EVENTLOG_WARNING_TYPE, 4},
      {TQUVLoggerLogLevel::Error, os::EVENTLOG_ERROR_TYPE, 5},
      {TQUVLoggerLogLevel::Exception, os::EVENTLOG_INFORMATION_TYPE, 6},
      {TQUVLoggerLogLevel::All, os::EVENTLOG_INFORMATION_TYPE, 7},
      {TQUVLoggerLogLevel::Custom, os::EVENTLOG_INFORMATION_TYPE, 8},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that index 0 is the record of this case's single Log call.
    FEvents.clear();
    handler.Log(Entry(c.Level, "v"));
    // The expected id is streamed on failure to show which case broke.
    ASSERT_EQ(FEvents.size(), 1u) << c.ID;
    EXPECT_EQ(FEvents[0].Source, "src");
    EXPECT_EQ(FEvents[0].Type, c.Type) << c.ID;
    EXPECT_EQ(FEvents[0].EventID, c.ID);
    EXPECT_EQ(FEvents[0].Category, 0);
    EXPECT_EQ(FEvents[0].Strings, (std::vector<std::string>{"[L]v"}));
  }
}

// The entry passes through a logger with two indents and markup; the expected string shows the
// tags stripped, no indentation, and the percent signs and "%1" kept as literal text.
TEST_F(EventLogHandler, IndentedMarkedUpEntryThroughALogger) {
  TQUVLoggerEventLogOutputHandler handler("src");
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.SetOutputs({loValue});
  logger.RegisterOutputHandler(&handler);
  logger.Indent();
  logger.Indent();
  logger.Info(std::string("<b>bold</b> 50% %s %n %1"));
  logger.UnregisterAllOutputHandlers();
  ASSERT_EQ(FEvents.size(), 1u);
  EXPECT_EQ(FEvents[0].Strings, (std::vector<std::string>{"[Value: bold 50% %s %n %1]"}));
}

TEST_F(EventLogHandler, RealSocketGetsPriorityTagAndText) {
  // The sink from SetUp is removed, so the handler sends to the system log, which the receiver
  // created next listens on.
  os::SetEventLogSink(nullptr);
  const TSyslogReceiver log;
  TQUVLoggerEventLogOutputHandler handler("my app");
  // An empty server is what the handler reports when none was given.
  EXPECT_EQ(handler.Server(), "");
  handler.Log(Entry(TQUVLoggerLogLevel::Warning, "%s %n %1 %%"));
  handler.Log(Entry(TQUVLoggerLogLevel::Error, "second"));
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "third"));
  const struct {
    int Priority;
    const char* Message;
  } expected[] = {{12, "[L]%s %n %1 %%"}, {11, "[L]second"}, {14, "[L]third"}};
  // Datagrams are expected in the order the entries were logged, each tagged with the source name,
  // including its blank.
  for (const auto& e : expected) {
    const std::optional<TSyslogDatagram> datagram = log.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->Priority, e.Priority);
    EXPECT_EQ(datagram->Tag, "my app");
    // The message table's "%1" with its line end dropped, filled by the text, which stays.
    EXPECT_EQ(datagram->Message, e.Message);
  }
  // Another computer's log is out of reach: the entry is dropped.
  handler.SetServer("other-computer.example");
  // Pending is checked instead of Receive, so a dropped entry fails the check without waiting for
  // a datagram.
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "lost"));
  EXPECT_FALSE(log.Pending());
}

TEST_F(EventLogHandler, MessagesOfTheTableFillTheirInsertionString) {
  const std::string_view strings[] = {"text %2"};
  // Each id from 1 to 10 fills its message from the insertion string, and the "%2" inside that
  // string is not expanded again.
  for (uint32_t id = 1; id <= 10; ++id) EXPECT_EQ(os::FormatEventMessage(id, strings), "text %2") << id;
  // An id outside the table shows the string as it is.
  EXPECT_EQ(os::FormatEventMessage(11, strings), "text %2");
}

TEST_F(EventLogHandler, MessageTableResourceLayout) {
  // The resource is compared byte for byte with a layout built here; ids up to 4 end their text
  // with a line end, and the other ids end with two zero bytes.
  const rtl::TResourceEntry* table = rtl::FindRCData(os::MessageTableResource);
  ASSERT_NE(table, nullptr);
  std::string expected("\x01\0\0\0" "\x01\0\0\0" "\x0a\0\0\0" "\x10\0\0\0", 16);
  for (int id = 1; id <= 10; ++id)
    expected += std::string("\x08\0\0\0%1", 6) + (id <= 4 ? std::string("\r\n") : std::string("\0\0", 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table->Data), table->Size), expected);
}

TEST_F(EventLogHandler, DefaultSourceIsTheProgramFileAndIsRegistered) {
  // A default-constructed handler takes its source from the program file name, here the test
  // binary, and registers it under HKEY_LOCAL_MACHINE.
  const TQUVLoggerEventLogOutputHandler handler;
  EXPECT_EQ(handler.Source(), "logging_tests");
  EXPECT_EQ(handler.Server(), "");
  os::TRegistry registry;
  registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKeyReadOnly(SourcesKey + "logging_tests"));
  // The registered message file is the program itself, which holds the message table checked
  // above.
  EXPECT_EQ(registry.ReadString("EventMessageFile"), os::GetProgramFileName());
  EXPECT_EQ(registry.ReadInteger("TypesSupported"), 7);
}

TEST_F(EventLogHandler, OnlyConstructionRegistersTheSource) {
  // The source given to the constructor is the only one written to the registry; SetSource changes
  // later events but adds no key.
  TQUVLoggerEventLogOutputHandler handler("first", "");
  handler.SetSource("second");
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "v"));
  ASSERT_EQ(FEvents.size(), 1u);
  EXPECT_EQ(FEvents[0].Source, "second");
  os::TRegistry registry;
  registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(registry.KeyExists(SourcesKey + "first"));
  EXPECT_FALSE(registry.KeyExists(SourcesKey + "second"));
}

// Source and server are read at each Log call: "lost" is dropped while the server is remote, and
// clearing the server sends "c" locally again.
TEST_F(EventLogHandler, EachEntryGoesOutUnderTheSourceAndServerSetThen) {
  TQUVLoggerEventLogOutputHandler handler("first");
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "a"));
  handler.SetSource("second");
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "b"));
  handler.SetServer("other-computer.example");
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "lost"));
  handler.SetServer("");
  handler.Log(Entry(TQUVLoggerLogLevel::Info, "c"));
  std::vector<std::string> events;
  for (const os::TEventLogRecord& event : FEvents) events.push_back(event.Source + ":" + event.Strings.at(0));
  EXPECT_EQ(events, (std::vector<std::string>{"first:[L]a", "second:[L]b", "second:[L]c"}));
}

TEST_F(EventLogHandler, UnwritableMachineStoreIsSilent) {
  // The store's file cannot be written when its name is taken by a folder.
  std::filesystem::create_directory(os::TRegistry::FileName(os::HKEY_LOCAL_MACHINE));
  std::unique_ptr<TQUVLoggerEventLogOutputHandler> handler;
  // Construction tries to register the source in a store that cannot be written; it must not
  // throw, and events still reach the sink.
  ASSERT_NO_THROW(handler = std::make_unique<TQUVLoggerEventLogOutputHandler>("src"));
  handler->Log(Entry(TQUVLoggerLogLevel::Error, "still sent"));
  ASSERT_EQ(FEvents.size(), 1u);
  EXPECT_EQ(FEvents[0].Strings[0], "[L]still sent");
}

TEST_F(EventLogHandler, CreatedByClassWithEachConstructor) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  // The constructor is chosen by the number of arguments: none, a source, or a source and a
  // server.
  auto* plain = logger.RegisterOutputHandlerClass(TQUVLoggerEventLogOutputHandler::StaticClass(), {});
  auto* named = logger.RegisterOutputHandlerClass(TQUVLoggerEventLogOutputHandler::StaticClass(), {std::string("s")});
  auto* remote = logger.RegisterOutputHandlerClass(TQUVLoggerEventLogOutputHandler::StaticClass(),
                                                   {std::string("s"), std::string("host")});
  // Joins source and server with "@", so an empty server leaves a trailing "@".
  auto source = [](TQUVLoggerBaseOutputHandler* H) {
    return static_cast<TQUVLoggerEventLogOutputHandler*>(H)->Source() + "@" +
           static_cast<TQUVLoggerEventLogOutputHandler*>(H)->Server();
  };
  EXPECT_EQ(source(plain), "logging_tests@");
  EXPECT_EQ(source(named), "s@");
  EXPECT_EQ(source(remote), "s@host");
}
