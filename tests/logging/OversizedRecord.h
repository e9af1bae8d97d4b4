#pragma once
// A peer that sends a record of 16 strings claiming 60 MiB each, and the resident memory of
// this process; shared by the handler tests and the TCP load test.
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
