#pragma once
// Peers that send records too large or never finished, and the resident memory of this
// process; shared by the handler tests and the TCP load test.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "logging/QUVLoggingTCPOutputHandlerRecord.h"
#include "platform/net/ByteOrder.h"

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline int64_t StatusKiB(const std::string& AField) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(AField + ":", 0) == 0) return std::stoll(line.substr(AField.size() + 1));
  return -1;
}

// Makes the peak resident memory start again from the resident memory now.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Sends the record's bytes for as long as the reader takes them (960 MiB in all); ends when
// the reader closes.
inline void SendOversizedRecord(net::TSocket& APeer) {
  using TCodec = TQUVLoggerTCPOutputInformationHandler;
  rtl::TBytes head;
  TCodec::WriteInteger(head, 1);
  TCodec::WriteInteger(head, 0);
  const std::vector<uint8_t> chunk(1024 * 1024, 'x');
  try {
    APeer.WriteAll(head.data(), head.size());
    for (int i = 0; i < 16; ++i) {
      const uint32_t count = net::HostToNetwork32(60u * 1024 * 1024);
      APeer.WriteAll(&count, sizeof(count));
      for (int mib = 0; mib < 60; ++mib) APeer.WriteAll(chunk.data(), chunk.size());
    }
  } catch (const net::ESocketError&) {
  }
}

// The start of a record whose string at AField (0: the first formatted column, 13: Outputs)
// announces ACount bytes, the strings before it empty.
inline rtl::TBytes RecordHead(int AField, uint32_t ACount) {
  using TCodec = TQUVLoggerTCPOutputInformationHandler;
  rtl::TBytes bytes;
  TCodec::WriteInteger(bytes, 1);
  TCodec::WriteInteger(bytes, 0);
  for (int field = 0; field < AField; ++field) {
    if (field == 8) bytes.resize(bytes.size() + 8 + 12);  // time stamp and three numbers
    if (field != 8 && field != 9 && field != 10 && field != 11) TCodec::WriteString(bytes, "");
  }
  const uint32_t count = net::HostToNetwork32(ACount);
  const auto* raw = reinterpret_cast<const uint8_t*>(&count);
  bytes.insert(bytes.end(), raw, raw + 4);
  return bytes;
}

// Index of the Outputs string in RecordHead's numbering: the eight columns, the four numbers'
// slots, then Format.
inline constexpr int OutputsField = 13;
