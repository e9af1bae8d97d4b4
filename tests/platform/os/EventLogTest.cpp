// The event-log calls over a system-log socket of the test's own and through a sink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/EventLog.h"
#include "tests/WaitBound.h"
#include "tests/platform/os/SyslogReceiver.h"

namespace {

// The machine's own name, one of the names that must count as local; the zeroed array keeps its
// last byte as the terminator.
std::string HostName() {
  char host[256] = {};
  ::gethostname(host, sizeof(host) - 1);
  return host;
}

// One insertion string, category 0, and the report is expected to succeed.
void Report(os::TEventSourceHandle AHandle, os::TEventType AType, uint32_t AID, std::string_view AText) {
  const std::string_view strings[] = {AText};
  EXPECT_TRUE(os::ReportEvent(AHandle, AType, 0, AID, strings));
}

}  // namespace

TEST(EventLog, DatagramCarriesPriorityTagAndText) {
  const TSyslogReceiver log;
  const struct {
    os::TEventType Type;
    int Priority;  // facility user (8) plus the severity
  } cases[] = {{os::EVENTLOG_ERROR_TYPE, 11}, {os::EVENTLOG_WARNING_TYPE, 12}, {os::EVENTLOG_INFORMATION_TYPE, 14}};
  // The priorities are 8 + 3 = 11 for error, 8 + 4 = 12 for warning and 8 + 6 = 14 for
  // information.
  for (const auto& c : cases) {
    // The tag "my_app_" expected below shows that the newline and the 0x7f byte are each replaced
    // by '_'.
    os::TEventSourceHandle handle = os::RegisterEventSource("", "my\napp\x7f");
    ASSERT_NE(handle, nullptr);
    // No message table here: the text is the insertion string, never a format.
    Report(handle, c.Type, 3, "50 % done %s %n %1");
    EXPECT_TRUE(os::DeregisterEventSource(handle));
    // Receive yields the next datagram, or nothing if none arrives.
    const std::optional<TSyslogDatagram> datagram = log.Receive();
    ASSERT_TRUE(datagram) << c.Type;
    EXPECT_EQ(datagram->Priority, c.Priority);
    EXPECT_EQ(datagram->Tag, "my_app_");
    EXPECT_EQ(datagram->Message, "50 % done %s %n %1");
  }
}

TEST(EventLog, OnlyTheLocalComputerGetsAHandle) {
  const TSyslogReceiver log;
  for (const std::string& server : {std::string(), std::string("."), std::string("localhost"), std::string("\\\\LOCALHOST"),
                                   std::string("127.0.0.1"), HostName()}) {
    os::TEventSourceHandle handle = os::RegisterEventSource(server, "app");
    EXPECT_NE(handle, nullptr) << server;
    os::DeregisterEventSource(handle);
  }
  // Any name other than the local one gets no handle.
  EXPECT_EQ(os::RegisterEventSource("other-computer.example", "app"), nullptr);
  EXPECT_EQ(os::RegisterEventSource("\\\\10.1.2.3", "app"), nullptr);
}

TEST(EventLog, NoSocketNoHandle) {
  // The socket path is process-wide, so the test points it at a missing socket and sets it back to
  // the default afterwards.
  os::SetEventLogSocketPath((std::filesystem::temp_directory_path() / "quv_no_such_log_socket").string());
  EXPECT_EQ(os::RegisterEventSource("", "app"), nullptr);
  // A null handle makes the report fail rather than crash.
  EXPECT_FALSE(os::ReportEvent(nullptr, os::EVENTLOG_ERROR_TYPE, 0, 1, {}));
  os::SetEventLogSocketPath("/dev/log");
}

TEST(EventLog, ALogThatRestartedIsReachedAgain) {
  TSyslogReceiver log;
  os::TEventSourceHandle handle = os::RegisterEventSource("", "app");
  ASSERT_NE(handle, nullptr);
  Report(handle, os::EVENTLOG_INFORMATION_TYPE, 1, "first");
  ASSERT_TRUE(log.Receive());
  // Rebind recreates the log's socket, and the existing handle must reach the new one.
  log.Rebind();
  Report(handle, os::EVENTLOG_INFORMATION_TYPE, 1, "second");
  const std::optional<TSyslogDatagram> datagram = log.Receive();
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->Message, "second");
  os::DeregisterEventSource(handle);
}

TEST(EventLog, SinkTakesTheEventsInsteadOfTheSocket) {
  std::vector<os::TEventLogRecord> records;
  // With a sink set, a missing socket still yields a handle, and every field of the report reaches
  // the sink.
  os::SetEventLogSink([&](const os::TEventLogRecord& ARecord) { records.push_back(ARecord); });
  os::SetEventLogSocketPath("/nonexistent/socket");
  os::TEventSourceHandle handle = os::RegisterEventSource("", "src");
  ASSERT_NE(handle, nullptr);
  const std::string_view strings[] = {"a", "b"};
  EXPECT_TRUE(os::ReportEvent(handle, os::EVENTLOG_WARNING_TYPE, 7, 4, strings));
  os::DeregisterEventSource(handle);
  // The global sink and path are reset before the asserts, so a failed ASSERT cannot leave them
  // set for later tests.
  os::SetEventLogSink(nullptr);
  os::SetEventLogSocketPath("/dev/log");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Source, "src");
  EXPECT_EQ(records[0].Type, os::EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].Category, 7);
  EXPECT_EQ(records[0].EventID, 4u);
  EXPECT_EQ(records[0].Strings, (std::vector<std::string>{"a", "b"}));
}

namespace {

// The number each event of a burst carries, from its message "event <n> ...".
int Number(const TSyslogDatagram& ADatagram) { return std::atoi(ADatagram.Message.c_str() + 6); }

// Waits until earlier queued events have gone, so none land in a later test's receiver.
void WaitSent() { ASSERT_TRUE(os::WaitEventLogSent(std::chrono::steady_clock::now() + quv::test::Bound)); }

}  // namespace

// A log that does not read makes no report wait: what the queue cannot take is dropped and
// counted, and what it took arrives, in order, once the log reads.
TEST(EventLog, ALogThatDoesNotReadMakesNoReportWait) {
  // Events left from earlier tests must not reach this receiver.
  WaitSent();
  const TSyslogReceiver log;
  // Each event carries about 1000 bytes, so 2000 of them far exceed a 64 KiB queue.
  os::SetEventLogQueueCapacity(64 * 1024);
  os::TEventSourceHandle handle = os::RegisterEventSource("", "app");
  ASSERT_NE(handle, nullptr);
  const uint64_t droppedBefore = os::EventLogDroppedEvents();
  const std::string padding(1000, 'x');
  std::vector<int> taken;
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "event " + std::to_string(i) + " " + padding;
    const std::string_view strings[] = {text};
    // ReportEvent returns false for a dropped event, so only the taken numbers are expected later.
    if (os::ReportEvent(handle, os::EVENTLOG_INFORMATION_TYPE, 0, 1, strings)) taken.push_back(i);
  }
  // The default capacity is restored for the tests that follow.
  os::SetEventLogQueueCapacity(os::EventLogQueueCapacity);
  EXPECT_LT(taken.size(), 2000u);
  // The drop counter rises by exactly the number of refused reports.
  EXPECT_EQ(os::EventLogDroppedEvents() - droppedBefore, 2000 - taken.size());
  for (const int expected : taken) {
    const std::optional<TSyslogDatagram> datagram = log.Receive(quv::test::BoundMs);
    ASSERT_TRUE(datagram);
    // The taken events arrive in the order they were reported.
    ASSERT_EQ(Number(*datagram), expected);
  }
  WaitSent();
  // After the queue is sent, nothing beyond the taken events arrived.
  EXPECT_FALSE(log.Pending());
  os::DeregisterEventSource(handle);
}

// The sender waits for a log that reads late, however long: a burst is not lost to it.
TEST(EventLog, EveryEventOfABurstReachesALogThatReadsLate) {
  WaitSent();
  const TSyslogReceiver log;
  os::TEventSourceHandle handle = os::RegisterEventSource("", "app");
  ASSERT_NE(handle, nullptr);
  const uint64_t droppedBefore = os::EventLogDroppedEvents();
  constexpr int Burst = 2000;  // far more than the log's socket holds
  for (int i = 0; i < Burst; ++i) {
    const std::string text = "event " + std::to_string(i);
    const std::string_view strings[] = {text};
    // Every report here is taken, and the sender holds them until the log reads.
    ASSERT_TRUE(os::ReportEvent(handle, os::EVENTLOG_WARNING_TYPE, 0, 4, strings));
  }
  for (int i = 0; i < Burst; ++i) {
    const std::optional<TSyslogDatagram> datagram = log.Receive(quv::test::BoundMs);
    ASSERT_TRUE(datagram);
    ASSERT_EQ(Number(*datagram), i);
  }
  // No event of the burst was dropped.
  EXPECT_EQ(os::EventLogDroppedEvents(), droppedBefore);
  os::DeregisterEventSource(handle);
}
