#include "platform/os/EventLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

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

// The text of AEventID in the message table, trailing CR LF and zero bytes dropped.
std::optional<std::string> MessageTemplate(uint32_t AEventID) {
  const rtl::TResourceEntry* table = rtl::FindRCData(MessageTableResource);
  if (!table) return std::nullopt;
  const std::span<const uint8_t> data = table->Bytes();
  if (data.size() < 4) return std::nullopt;
  const uint32_t blocks = ReadUInt(data, 0, 4);
  for (uint32_t b = 0; b < blocks && 4 + 12 * (size_t{b} + 1) <= data.size(); ++b) {
    const size_t at = 4 + 12 * size_t{b};
    const uint32_t low = ReadUInt(data, at, 4), high = ReadUInt(data, at + 4, 4);
    if (AEventID < low || AEventID > high) continue;
    size_t entry = ReadUInt(data, at + 8, 4);
    for (uint32_t id = low; entry + 4 <= data.size(); ++id) {
      const size_t length = ReadUInt(data, entry, 2), flags = ReadUInt(data, entry + 2, 2);
      if (length < 4 || entry + length > data.size()) return std::nullopt;
      if (id == AEventID) {
        std::string text;
        if (flags & 1) {
          std::u16string units;
          for (size_t i = entry + 4; i + 1 < entry + length; i += 2)
            units.push_back(static_cast<char16_t>(ReadUInt(data, i, 2)));
          text = rtl::Utf16ToUtf8(units);
        } else {
          text.assign(reinterpret_cast<const char*>(data.data() + entry + 4), length - 4);
        }
        while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
        return text;
      }
      entry += length;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Facility user (1) with the severity of the type.
int Priority(TEventType AType) {
  const int severity = AType == EVENTLOG_ERROR_TYPE ? 3 : AType == EVENTLOG_WARNING_TYPE ? 4 : 6;
  return 8 + severity;
}

// "Mmm dd hh:mm:ss" in local time, as the system log's datagrams carry it.
std::string SyslogTimeStamp() {
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof(text), "%s %2d %02d:%02d:%02d", Months[local.tm_mon], local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

std::string FormatEventMessage(uint32_t AEventID, std::span<const std::string_view> AStrings) {
  const std::optional<std::string> pattern = MessageTemplate(AEventID);
  std::string message;
  if (!pattern) {
    for (size_t i = 0; i < AStrings.size(); ++i) {
      if (i) message += ' ';
      message += AStrings[i];
    }
    return message;
  }
  message.reserve(pattern->size() + (AStrings.empty() ? 0 : AStrings[0].size()));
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
  std::unique_lock lock(state.Lock);
  if (state.Sink) {
    TEventLogRecord record{AHandle->Source, AType, ACategory, AEventID, {}};
    for (const std::string_view s : AStrings) record.Strings.emplace_back(s);
    state.Sink(record);
    return true;
  }
  lock.unlock();
  std::string datagram = "<" + std::to_string(Priority(AType)) + ">" + SyslogTimeStamp() + " " + AHandle->Tag + ": ";
  datagram += FormatEventMessage(AEventID, AStrings);
  lock.lock();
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
