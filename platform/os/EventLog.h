#pragma once
// The event-log calls over the system log. An event source opened on the local computer sends
// each reported event as one datagram to the system log's local socket (/dev/log unless set):
// facility user, priority err, warning or info by the event's type, the source as tag (control
// characters replaced by "_"), and as message the event id's text from the message table
// resource MessageTableResource with "%1" to "%99" filled by the insertion strings. Inserted
// strings are never expanded again. Without a table, or without the id in it, the message is
// the insertion strings joined by blanks.
//
// Reporting never waits on the log: the datagrams go into a queue bounded in bytes, which a
// thread of the event log's own sends, as fast as the log reads them; an event that finds the
// queue full is dropped and counted. At the program's end the sender has a second for what is
// still queued. A child of fork sends its own events, not what its parent had queued.
//
// A sink, once set, takes every reported event instead of the socket; tests and benchmarks
// set one, or a socket of their own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

enum TEventType : uint16_t {
  EVENTLOG_ERROR_TYPE = 1,
  EVENTLOG_WARNING_TYPE = 2,
  EVENTLOG_INFORMATION_TYPE = 4,
};

// The resource (in the Windows message-table layout) that gives the events' messages.
inline constexpr std::string_view MessageTableResource = "MESSAGETABLE";

struct TEventSource;
using TEventSourceHandle = TEventSource*;

// A handle for reporting under ASource, or nullptr: when AServer names another computer (any
// name but empty, ".", "localhost", a loopback address or this computer's host name, with
// or without a leading "\\"), or when no sink is set and the socket cannot be reached.
TEventSourceHandle RegisterEventSource(std::string_view AServer, std::string_view ASource);
// Queues one event for the log; false when the queue is full and the event is dropped.
bool ReportEvent(TEventSourceHandle AHandle, TEventType AType, uint16_t ACategory, uint32_t AEventID,
                 std::span<const std::string_view> AStrings);
bool DeregisterEventSource(TEventSourceHandle AHandle);

// The message text of AEventID with the insertion strings filled in, as the log receives it.
std::string FormatEventMessage(uint32_t AEventID, std::span<const std::string_view> AStrings);

struct TEventLogRecord {
  std::string Source;
  TEventType Type;
  uint16_t Category;
  uint32_t EventID;
  std::vector<std::string> Strings;
};
// Called under the event log's lock; it must not report events itself. Empty: the socket.
using TEventLogSink = std::function<void(const TEventLogRecord&)>;
void SetEventLogSink(TEventLogSink ASink);

// The socket's path; registrations look for it, and the queued events go to it.
void SetEventLogSocketPath(std::string APath);
std::string EventLogSocketPath();

// The queue's bound: the bytes of the datagrams queued and in flight. One datagram is always
// taken into an empty queue.
inline constexpr size_t EventLogQueueCapacity = 16 * 1024 * 1024;
void SetEventLogQueueCapacity(size_t ABytes);
// The events this process dropped: reported while the queue was full, or refused by the log
// (gone, or a datagram too large for it).
uint64_t EventLogDroppedEvents();
// Waits until every event queued so far has gone to the log, or until ADeadline; true when
// the queue is empty.
bool WaitEventLogSent(std::chrono::steady_clock::time_point ADeadline);

}  // namespace os
