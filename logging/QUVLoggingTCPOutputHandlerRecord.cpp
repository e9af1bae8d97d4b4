#include "logging/QUVLoggingTCPOutputHandlerRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/net/ByteOrder.h"
#include "platform/rtl/Strings.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;

// A long string is read in steps of this size, so memory grows only as its bytes arrive.
constexpr size_t ReadStep = 1024 * 1024;

void AppendLittleEndian(rtl::TBytes& ABuffer, uint64_t AValue, int ASize) {
  for (int i = 0; i < ASize; ++i) ABuffer.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
}

uint64_t ReadLittleEndian(net::TSocket& ASocket, int ASize) {
  uint8_t bytes[8];
  ASocket.ReadExactly(bytes, ASize);
  uint64_t value = 0;
  for (int i = ASize - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::string OutputsToText(TQUVLoggerOutputs AOutputs) {
  std::string text;
  for (int ordinal = loTimeStamp; ordinal <= loType; ++ordinal) {
    if (!AOutputs.Contains(static_cast<TQUVLoggerOutput>(ordinal))) continue;
    if (!text.empty()) text += ';';
    text += static_cast<char>('0' + ordinal);
  }
  return text;
}

// The items are read in place: the text comes from the peer, and a list of its items would
// take many times its own size.
TQUVLoggerOutputs TextToOutputs(std::string_view AText) {
  TQUVLoggerOutputs outputs;
  if (AText.empty()) return outputs;
  for (size_t from = 0;;) {
    const size_t end = std::min(AText.find(';', from), AText.size());
    const std::string_view item = AText.substr(from, end - from);
    const auto ordinal = rtl::TryStrToInt(item);
    if (!ordinal)
      throw EQUVLoggerTCPRecordError("Bad TCP record: the Outputs item \"" + std::string(item) +
                                     "\" is not a number.");
    if (*ordinal >= loTimeStamp && *ordinal <= loType)
      outputs.Include(static_cast<TQUVLoggerOutput>(*ordinal));
    if (end == AText.size()) break;
    from = end + 1;
  }
  return outputs;
}

}  // namespace

void TCodec::WriteInteger(rtl::TBytes& AHandler, int32_t AValue) {
  AppendLittleEndian(AHandler, static_cast<uint32_t>(AValue), 4);
}

void TCodec::WriteDouble(rtl::TBytes& AHandler, double AValue) {
  AppendLittleEndian(AHandler, std::bit_cast<uint64_t>(AValue), 8);
}

void TCodec::WriteDatetime(rtl::TBytes& AHandler, double AValue) { WriteDouble(AHandler, AValue); }

void TCodec::WriteString(rtl::TBytes& AHandler, std::string_view AValue) {
  const uint32_t count = net::HostToNetwork32(static_cast<uint32_t>(AValue.size()));
  const size_t at = AHandler.size();
  AHandler.resize(at + sizeof(count) + AValue.size());
  std::memcpy(AHandler.data() + at, &count, sizeof(count));
  if (!AValue.empty()) std::memcpy(AHandler.data() + at + sizeof(count), AValue.data(), AValue.size());
}

void TCodec::WriteOutputInformation(rtl::TBytes& AHandler,
                                    const TQUVLoggerOutputInformation& AOutputInformation) {
  const TQUVLoggerOutputInformation& info = AOutputInformation;
  WriteInteger(AHandler, static_cast<int32_t>(info.LogLevel));
  WriteInteger(AHandler, info.Indent);
  WriteString(AHandler, info.ProcessIDOutput);
  WriteString(AHandler, info.ThreadIDOutput);
  WriteString(AHandler, info.TimeStampOutput);
  WriteString(AHandler, info.ValueOutput);
  WriteString(AHandler, info.TypeOutput);
  WriteString(AHandler, info.NameOutput);
  WriteString(AHandler, info.LogLevelOutput);
  WriteString(AHandler, info.MemoryUsageOutput);
  WriteDatetime(AHandler, info.TimeStamp.Value);
  WriteInteger(AHandler, static_cast<int32_t>(info.ProcessID));
  WriteInteger(AHandler, static_cast<int32_t>(info.ThreadID));
  WriteInteger(AHandler, static_cast<int32_t>(info.MemoryUsage));
  WriteString(AHandler, info.Format);
  WriteString(AHandler, OutputsToText(info.Outputs));
  WriteString(AHandler, info.ID);
  WriteString(AHandler, info.Host);
}

void TCodec::WriteOutputInformation(net::TSocket& AHandler,
                                    const TQUVLoggerOutputInformation& AOutputInformation) {
  // A local buffer, not one kept per thread: static objects may log at exit, after the
  // thread's thread_local objects are gone.
  rtl::TBytes record;
  WriteOutputInformation(record, AOutputInformation);
  AHandler.WriteAll(record.data(), record.size());
}

int32_t TCodec::ReadInteger(net::TSocket& AHandler) {
  return static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(AHandler, 4)));
}

double TCodec::ReadDouble(net::TSocket& AHandler) {
  return std::bit_cast<double>(ReadLittleEndian(AHandler, 8));
}

rtl::TDateTime TCodec::ReadDateTime(net::TSocket& AHandler) {
  return rtl::TDateTime(ReadDouble(AHandler));
}

std::string TCodec::ReadString(net::TSocket& AHandler) {
  uint32_t raw;
  AHandler.ReadExactly(&raw, sizeof(raw));
  const auto count = static_cast<int32_t>(net::NetworkToHost32(raw));
  if (count <= 0) return {};
  if (count > MaxStringSize)
    throw EQUVLoggerTCPRecordError("Bad TCP record: a string of " + std::to_string(count) +
                                   " bytes is longer than the limit of " +
                                   std::to_string(MaxStringSize) + " bytes.");
  std::string text;
  for (size_t read = 0; read < static_cast<size_t>(count);) {
    const size_t step = std::min(ReadStep, static_cast<size_t>(count) - read);
    text.resize(read + step);
    AHandler.ReadExactly(text.data() + read, step);
    read += step;
  }
  return text;
}

void TCodec::ReadOutputInformation(net::TSocket& AHandler,
                                   TQUVLoggerOutputInformation& AOutputInformation) {
  TQUVLoggerOutputInformation& info = AOutputInformation;
  info.Values.clear();
  const int32_t level = ReadInteger(AHandler);
  if (level < 0 || level > static_cast<int32_t>(TQUVLoggerLogLevel::Custom))
    throw EQUVLoggerTCPRecordError("Bad TCP record: the log level " + std::to_string(level) +
                                   " is outside 0..7.");
  info.LogLevel = static_cast<TQUVLoggerLogLevel>(level);
  info.Indent = ReadInteger(AHandler);
  info.ValueNames.clear();
  info.OutputParameters = TQUVLoggerOutputParameters::Default();
  info.ProcessIDOutput = ReadString(AHandler);
  info.ThreadIDOutput = ReadString(AHandler);
  info.TimeStampOutput = ReadString(AHandler);
  info.ValueOutput = ReadString(AHandler);
  info.TypeOutput = ReadString(AHandler);
  info.NameOutput = ReadString(AHandler);
  info.LogLevelOutput = ReadString(AHandler);
  info.MemoryUsageOutput = ReadString(AHandler);
  info.TimeStamp = ReadDateTime(AHandler);
  info.ProcessID = static_cast<uint32_t>(ReadInteger(AHandler));
  info.ThreadID = static_cast<uint32_t>(ReadInteger(AHandler));
  info.MemoryUsage = static_cast<uint32_t>(ReadInteger(AHandler));
  info.Format = ReadString(AHandler);
  info.Outputs = TextToOutputs(ReadString(AHandler));
  info.ID = ReadString(AHandler);
  info.Host = ReadString(AHandler);
}
