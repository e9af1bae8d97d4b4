#include "platform/os/EventLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"

namespace os {

struct TEventSource {
  std::string Source;  // as given, for the sink
  std::string Tag;     // as the log shows it
};

namespace {

// A log that takes no datagram for this long loses the event rather than stall the host.
constexpr int SendTimeoutMilliseconds = 1000;

struct TEventLogState {
  std::mutex Lock;
  std::string Path = "/dev/log";
  TEventLogSink Sink;
  int Socket = -1;  // connected to Path
};

TEventLogState& State() {
  static TEventLogState* state = new TEventLogState;  // used until the process ends
  return *state;
}

void CloseSocket(TEventLogState& AState) {
  if (AState.Socket >= 0) ::close(AState.Socket);
  AState.Socket = -1;
}

bool Connect(TEventLogState& AState) {
  if (AState.Socket >= 0) return true;
  sockaddr_un address{};
  if (AState.Path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, AState.Path.data(), AState.Path.size());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const timeval timeout{SendTimeoutMilliseconds / 1000, (SendTimeoutMilliseconds % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return false;
  }
  AState.Socket = fd;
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
  {
    const std::lock_guard lock(state.Lock);
    if (!state.Sink && !Connect(state)) return nullptr;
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
  // socket; a sink takes the strings instead.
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
  // A log that restarted since the last event is reached again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Connect(state)) return false;
    if (::send(state.Socket, datagram.data(), datagram.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(datagram.size()))
      return true;
    const int error = errno;
    if (error != ECONNREFUSED && error != ENOTCONN && error != EPIPE && error != ENOENT) return false;
    CloseSocket(state);
  }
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
  CloseSocket(state);
}

std::string EventLogSocketPath() {
  TEventLogState& state = State();
  const std::lock_guard lock(state.Lock);
  return state.Path;
}

}  // namespace os
