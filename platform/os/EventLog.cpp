#include "platform/os/EventLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"

namespace os {

struct TEventSource {
  std::string Source;  // as given, for the sink
  std::string Tag;     // as the log shows it
};

namespace {

// How long the sender waits for a log that takes no datagram before it looks whether the
// socket's path changed; then it tries the same datagram again.
constexpr int SendTimeoutMilliseconds = 100;
// How long the end of the program waits for the events still queued.
constexpr auto ExitFlushTime = std::chrono::seconds(1);

// Datagrams gather in chunks of this size, each one a length and its bytes; a chunk the
// sender has sent is kept for reuse, so a busy queue allocates nothing.
constexpr size_t ChunkSize = 64 * 1024;
constexpr size_t KeptSpares = 8;
using TChunk = std::vector<char>;

struct TEventLogState {
  std::mutex Lock;
  std::condition_variable Wake;     // the sender waits for datagrams
  std::condition_variable Drained;  // the queue has emptied
  std::string Path = "/dev/log";
  uint64_t PathChanges = 0;
  TEventLogSink Sink;
  size_t Capacity = EventLogQueueCapacity;
  std::vector<TChunk> Pending;  // in order; only the last one has room left
  std::vector<TChunk> Spare;
  size_t Queued = 0;    // bytes of the datagrams in Pending and in flight
  bool SenderWaiting = false;
  bool SenderStarted = false;
  bool Inherited = false;  // in a child of fork: Pending holds the parent's datagrams
  std::atomic<uint64_t> Dropped{0};
  // The sender's own, outside the lock: its socket and the path changes it has seen.
  int Socket = -1;
  uint64_t SocketPathChanges = 0;
};

TEventLogState& State() {
  static TEventLogState* state = new TEventLogState;  // used until the process ends, by the sender too
  return *state;
}

int ConnectTo(const std::string& APath) {
  sockaddr_un address{};
  if (APath.size() >= sizeof(address.sun_path)) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, APath.data(), APath.size());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval timeout{SendTimeoutMilliseconds / 1000, (SendTimeoutMilliseconds % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void CloseSocket(TEventLogState& AState) {
  if (AState.Socket >= 0) ::close(AState.Socket);
  AState.Socket = -1;
}

// Sends one datagram, waiting as long as the log reads, however slowly: only a log that is gone
// (reached again once) or refuses the datagram loses it.
void SendDatagram(TEventLogState& AState, std::string_view ADatagram) {
  for (int attempt = 0; attempt < 2;) {
    uint64_t changes;
    std::string path;
    {
      const std::lock_guard lock(AState.Lock);
      changes = AState.PathChanges;
      if (changes != AState.SocketPathChanges || AState.Socket < 0) path = AState.Path;
    }
    if (changes != AState.SocketPathChanges) {
      CloseSocket(AState);
      AState.SocketPathChanges = changes;
    }
    if (AState.Socket < 0 && (AState.Socket = ConnectTo(path)) < 0) break;
    if (::send(AState.Socket, ADatagram.data(), ADatagram.size(), MSG_NOSIGNAL) == ssize_t(ADatagram.size())) return;
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) continue;
    if (error != ECONNREFUSED && error != ENOTCONN && error != EPIPE && error != ENOENT) break;
    CloseSocket(AState);
    ++attempt;
  }
  AState.Dropped.fetch_add(1, std::memory_order_relaxed);
}

[[noreturn]] void RunSender(TEventLogState& AState) {
  std::vector<TChunk> batch;
  for (;;) {
    {
      std::unique_lock lock(AState.Lock);
      for (TChunk& chunk : batch)
        if (AState.Spare.size() < KeptSpares && chunk.capacity() == ChunkSize) {
          chunk.clear();
          AState.Spare.push_back(std::move(chunk));
        }
      batch.clear();
      if (AState.Pending.empty()) {
        AState.Drained.notify_all();
        while (AState.Pending.empty()) {
          AState.SenderWaiting = true;
          AState.Wake.wait(lock);
        }
      }
      batch.swap(AState.Pending);
    }
    size_t sent = 0;
    for (const TChunk& chunk : batch) {
      for (size_t at = 0; at < chunk.size();) {
        uint32_t size;
        std::memcpy(&size, chunk.data() + at, sizeof(size));
        SendDatagram(AState, std::string_view(chunk.data() + at + sizeof(size), size));
        at += sizeof(size) + size;
        sent += sizeof(size) + size;
      }
    }
    const std::lock_guard lock(AState.Lock);
    AState.Queued -= sent;
  }
}

// The end of the program gives the sender a moment for the events still queued.
void FlushAtExit() { WaitEventLogSent(std::chrono::steady_clock::now() + ExitFlushTime); }

// A child of fork has no sender, and what its parent had queued is the parent's to send.
void OnForkPrepare() { State().Lock.lock(); }
void OnForkParent() { State().Lock.unlock(); }
void OnForkChild() {
  // Nothing is freed here: the child's first event drops the parent's datagrams.
  TEventLogState& state = State();
  // The parent's sender may have been waiting on them: the child's start afresh.
  new (&state.Wake) std::condition_variable;
  new (&state.Drained) std::condition_variable;
  state.Inherited = !state.Pending.empty();
  state.Queued = 0;
  state.SenderWaiting = state.SenderStarted = false;
  state.Dropped = 0;
  CloseSocket(state);
  state.Lock.unlock();
}
[[maybe_unused]] const bool ForkHandlerRegistered =
    (::pthread_atfork(&OnForkPrepare, &OnForkParent, &OnForkChild), true);

// Queues one datagram under the lock; false when the queue has no room for it.
bool Queue(TEventLogState& AState, std::string_view ADatagram) {
  if (AState.Inherited) {
    for (TChunk& chunk : AState.Pending) chunk.clear();
    AState.Spare.insert(AState.Spare.end(), std::make_move_iterator(AState.Pending.begin()),
                        std::make_move_iterator(AState.Pending.end()));
    AState.Pending.clear();
    AState.Inherited = false;
  }
  const size_t need = sizeof(uint32_t) + ADatagram.size();
  if (AState.Queued != 0 && AState.Queued + need > AState.Capacity) return false;
  if (AState.Pending.empty() || AState.Pending.back().size() + need > AState.Pending.back().capacity()) {
    TChunk chunk;
    if (!AState.Spare.empty() && need <= ChunkSize) {
      chunk = std::move(AState.Spare.back());
      AState.Spare.pop_back();
    } else {
      chunk.reserve(std::max(ChunkSize, need));
    }
    AState.Pending.push_back(std::move(chunk));
  }
  TChunk& last = AState.Pending.back();
  const uint32_t size = uint32_t(ADatagram.size());
  last.insert(last.end(), reinterpret_cast<const char*>(&size), reinterpret_cast<const char*>(&size) + sizeof(size));
  last.insert(last.end(), ADatagram.begin(), ADatagram.end());
  AState.Queued += need;
  if (AState.SenderWaiting) {
    AState.SenderWaiting = false;
    AState.Wake.notify_one();
  }
  if (!AState.SenderStarted) {
    static const bool flushRegistered = (std::atexit(&FlushAtExit), true);
    (void)flushRegistered;
    try {
      std::thread(&RunSender, std::ref(AState)).detach();
      AState.SenderStarted = true;
    } catch (const std::system_error&) {
      // No thread to be had now: the next event tries again; this one stays queued.
    }
  }
  return true;
}

bool IsLocalComputer(std::string_view AServer) {
  if (AServer.starts_with("\\\\")) AServer.remove_prefix(2);
  if (AServer.empty() || AServer == "." || rtl::SameText(AServer, "localhost") || AServer == "127.0.0.1" ||
      AServer == "::1")
    return true;
  char host[256] = {};
  return ::gethostname(host, sizeof(host) - 1) == 0 && rtl::SameText(AServer, host);
}

uint32_t ReadUInt(std::span<const uint8_t> AData, size_t AOffset, size_t ASize) {
  uint32_t value = 0;
  for (size_t i = 0; i < ASize; ++i) value |= static_cast<uint32_t>(AData[AOffset + i]) << (8 * i);
  return value;
}

// The message table's texts by id, trailing CR LF and zero bytes dropped.
using TMessageTable = std::map<uint32_t, std::string>;

TMessageTable ParseMessageTable(std::span<const uint8_t> AData) {
  TMessageTable table;
  if (AData.size() < 4) return table;
  const uint32_t blocks = ReadUInt(AData, 0, 4);
  for (uint32_t b = 0; b < blocks && 4 + 12 * (size_t{b} + 1) <= AData.size(); ++b) {
    const size_t at = 4 + 12 * size_t{b};
    const uint32_t low = ReadUInt(AData, at, 4), high = ReadUInt(AData, at + 4, 4);
    size_t entry = ReadUInt(AData, at + 8, 4);
    for (uint64_t id = low; id <= high && entry + 4 <= AData.size(); ++id) {
      const size_t length = ReadUInt(AData, entry, 2), flags = ReadUInt(AData, entry + 2, 2);
      if (length < 4 || entry + length > AData.size()) break;
      std::string text;
      if (flags & 1) {
        std::u16string units;
        for (size_t i = entry + 4; i + 1 < entry + length; i += 2)
          units.push_back(static_cast<char16_t>(ReadUInt(AData, i, 2)));
        text = rtl::Utf16ToUtf8(units);
      } else {
        text.assign(reinterpret_cast<const char*>(AData.data() + entry + 4), length - 4);
      }
      while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
      table.emplace(static_cast<uint32_t>(id), std::move(text));
      entry += length;
    }
  }
  return table;
}

// The table as first found, copied, so that it outlives the library that carried it; looked
// for again while there is none.
const TMessageTable* MessageTable() {
  static std::mutex lock;
  static std::atomic<const TMessageTable*> found{nullptr};
  if (const TMessageTable* table = found.load(std::memory_order_acquire)) return table;
  const std::lock_guard guard(lock);
  if (const TMessageTable* table = found.load(std::memory_order_relaxed)) return table;
  const rtl::TResourceEntry* resource = rtl::FindRCData(MessageTableResource);
  if (!resource) return nullptr;
  static const TMessageTable table = ParseMessageTable(resource->Bytes());
  found.store(&table, std::memory_order_release);
  return &table;
}

// Facility user (1) with the severity of the type.
int Priority(TEventType AType) {
  const int severity = AType == EVENTLOG_ERROR_TYPE ? 3 : AType == EVENTLOG_WARNING_TYPE ? 4 : 6;
  return 8 + severity;
}

// "Mmm dd hh:mm:ss" in local time, as the system log's datagrams carry it; made once a second.
std::string_view SyslogTimeStamp() {
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local std::time_t second = -1;
  thread_local char text[32];
  thread_local size_t length = 0;
  const std::time_t now = std::time(nullptr);
  if (now != second) {
    std::tm local{};
    rtl::LocalTime(now, local);
    const int written = std::snprintf(text, sizeof(text), "%s %2d %02d:%02d:%02d", Months[local.tm_mon], local.tm_mday,
                                      local.tm_hour, local.tm_min, local.tm_sec);
    length = written > 0 ? static_cast<size_t>(written) : 0;
    second = now;
  }
  return {text, length};
}

}  // namespace

namespace {

void AppendEventMessage(std::string& AMessage, uint32_t AEventID, std::span<const std::string_view> AStrings) {
  std::string& message = AMessage;
  const TMessageTable* table = MessageTable();
  const auto found = table ? table->find(AEventID) : TMessageTable::const_iterator();
  if (!table || found == table->end()) {
    for (size_t i = 0; i < AStrings.size(); ++i) {
      if (i) message += ' ';
      message += AStrings[i];
    }
    return;
  }
  const std::string* pattern = &found->second;
  for (size_t i = 0; i < pattern->size(); ++i) {
    const char c = (*pattern)[i];
    if (c != '%' || i + 1 >= pattern->size()) {
      message += c;
      continue;
    }
    const char next = (*pattern)[i + 1];
    if (next == '%') {
      message += '%';
      ++i;
    } else if (next >= '1' && next <= '9') {
      size_t number = static_cast<size_t>(next - '0');
      ++i;
      if (i + 1 < pattern->size() && (*pattern)[i + 1] >= '0' && (*pattern)[i + 1] <= '9') {
        number = number * 10 + static_cast<size_t>((*pattern)[i + 1] - '0');
        ++i;
      }
      if (number <= AStrings.size()) message += AStrings[number - 1];
    } else {
      message += c;
    }
  }
}

}  // namespace

std::string FormatEventMessage(uint32_t AEventID, std::span<const std::string_view> AStrings) {
  std::string message;
  AppendEventMessage(message, AEventID, AStrings);
  return message;
}

TEventSourceHandle RegisterEventSource(std::string_view AServer, std::string_view ASource) {
  if (!IsLocalComputer(AServer)) return nullptr;
  TEventLogState& state = State();
  std::string path;
  {
    const std::lock_guard lock(state.Lock);
    if (!state.Sink) path = state.Path;
  }
  // The log is looked for once here; the sender keeps a connection of its own.
  if (!path.empty()) {
    const int probe = ConnectTo(path);
    if (probe < 0) return nullptr;
    ::close(probe);
  }
  auto* source = new TEventSource{std::string(ASource), std::string(ASource)};
  for (char& c : source->Tag)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return source;
}

bool ReportEvent(TEventSourceHandle AHandle, TEventType AType, uint16_t ACategory, uint32_t AEventID,
                 std::span<const std::string_view> AStrings) {
  if (!AHandle) return false;
  TEventLogState& state = State();
  // Built in a buffer each thread keeps, before the lock is taken once for the sink or the
  // queue; a sink takes the strings instead.
  thread_local std::string datagram;
  datagram.clear();
  datagram += '<';
  datagram += std::to_string(Priority(AType));
  datagram += '>';
  datagram += SyslogTimeStamp();
  datagram += ' ';
  datagram += AHandle->Tag;
  datagram += ": ";
  AppendEventMessage(datagram, AEventID, AStrings);
  // A rare long event does not keep its memory.
  struct TTrim {
    ~TTrim() {
      if (datagram.capacity() > 64 * 1024) std::string().swap(datagram);
    }
  } trim;
  const std::lock_guard lock(state.Lock);
  if (state.Sink) {
    TEventLogRecord record{AHandle->Source, AType, ACategory, AEventID, {}};
    for (const std::string_view s : AStrings) record.Strings.emplace_back(s);
    state.Sink(record);
    return true;
  }
  // The sender sends it: the caller never waits on the log.
  if (Queue(state, datagram)) return true;
  state.Dropped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool DeregisterEventSource(TEventSourceHandle AHandle) {
  delete AHandle;
  return AHandle != nullptr;
}

void SetEventLogSink(TEventLogSink ASink) {
  TEventLogState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Sink = std::move(ASink);
}

void SetEventLogSocketPath(std::string APath) {
  TEventLogState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Path = std::move(APath);
  ++state.PathChanges;
}

void SetEventLogQueueCapacity(size_t ABytes) {
  TEventLogState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Capacity = ABytes;
}

uint64_t EventLogDroppedEvents() { return State().Dropped.load(std::memory_order_relaxed); }

bool WaitEventLogSent(std::chrono::steady_clock::time_point ADeadline) {
  TEventLogState& state = State();
  std::unique_lock lock(state.Lock);
  return state.Drained.wait_until(lock, ADeadline, [&] { return state.Queued == 0; });
}

std::string EventLogSocketPath() {
  TEventLogState& state = State();
  const std::lock_guard lock(state.Lock);
  return state.Path;
}

}  // namespace os
