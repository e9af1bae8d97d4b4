#include "logging/QUVLoggingTCPOutputHandlerRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "platform/net/ByteOrder.h"
#include "platform/rtl/Strings.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;

// A long string is read in steps of this size, so memory grows only as its bytes arrive.
constexpr size_t ReadStep = 1024 * 1024;

// Fixed part of a record: five Int32, one Float64 and the counts of its twelve strings.
constexpr size_t FixedRecordSize = 5 * 4 + 8 + 12 * 4;

// The Put functions write into room the caller has made and return the end of what they wrote.
uint8_t* PutLittleEndian(uint8_t* AAt, uint64_t AValue, int ASize) {
  for (int i = 0; i < ASize; ++i) AAt[i] = static_cast<uint8_t>(AValue >> (8 * i));
  return AAt + ASize;
}

uint8_t* PutString(uint8_t* AAt, std::string_view AValue) {
  const uint32_t count = net::HostToNetwork32(static_cast<uint32_t>(AValue.size()));
  std::memcpy(AAt, &count, sizeof(count));
  if (!AValue.empty()) std::memcpy(AAt + sizeof(count), AValue.data(), AValue.size());
  return AAt + sizeof(count) + AValue.size();
}

// Room for ACount more bytes at the end of ABuffer.
uint8_t* Grow(rtl::TBytes& ABuffer, size_t ACount) {
  const size_t at = ABuffer.size();
  ABuffer.resize(at + ACount);
  return ABuffer.data() + at;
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

// Quoted text of a peer's item in an error message: its start and its length, never all of it.
std::string Excerpt(std::string_view AItem) {
  constexpr size_t Shown = 64;
  if (AItem.size() <= Shown) return "\"" + std::string(AItem) + "\"";
  return "\"" + std::string(AItem.substr(0, Shown)) + "...\" (" + std::to_string(AItem.size()) +
         " bytes)";
}

// The items are read in place: the text comes from the peer, and a list of its items would
// take many times its own size.
TQUVLoggerOutputs TextToOutputs(std::string_view AText) {
  TQUVLoggerOutputs outputs;
  if (AText.empty()) return outputs;
  for (size_t from = 0;;) {
    const size_t end = std::min(AText.find(';', from), AText.size());
    const std::string_view item = AText.substr(from, end - from);
    // A single digit, as every item a host writes is, needs no general conversion.
    const auto ordinal = item.size() == 1 && item[0] >= '0' && item[0] <= '9'
                             ? std::optional<int>(item[0] - '0')
                             : rtl::TryStrToInt(item);
    if (!ordinal)
      throw EQUVLoggerTCPRecordError("Bad TCP record: the Outputs item " + Excerpt(item) +
                                     " is not a number.");
    if (*ordinal >= loTimeStamp && *ordinal <= loType)
      outputs.Include(static_cast<TQUVLoggerOutput>(*ordinal));
    if (end == AText.size()) break;
    from = end + 1;
  }
  return outputs;
}

// Reads the strings of one record against the record's cap, each count checked before
// anything is allocated for it. A reader that does not keep the texts reads past them.
class TStringReader {
 public:
  TStringReader(net::TSocket& ASocket, size_t ACap, bool AKeep)
      : FSocket(ASocket), FLeft(ACap), FKeep(AKeep) {}

  std::string Read() {
    std::string text;
    Read(text, FKeep);
    return text;
  }
  // Into AText, whose room serves again: a reader that keeps its record allocates nothing for
  // texts that fit.
  void ReadInto(std::string& AText) { Read(AText, FKeep); }
  // Read whether or not the texts are kept (the Outputs text is needed to check it).
  std::string Read(bool AKeep) {
    std::string text;
    Read(text, AKeep);
    return text;
  }

 private:
  void Read(std::string& AText, bool AKeep) {
    AText.clear();
    uint32_t raw;
    FSocket.ReadExactly(&raw, sizeof(raw));
    const auto count = static_cast<int32_t>(net::NetworkToHost32(raw));
    if (count <= 0) return;
    const auto size = static_cast<size_t>(count);
    if (count > TCodec::MaxStringSize)
      throw EQUVLoggerTCPRecordError("Bad TCP record: a string of " + std::to_string(count) +
                                     " bytes is longer than the limit of " +
                                     std::to_string(TCodec::MaxStringSize) + " bytes.");
    if (size > FLeft)
      throw EQUVLoggerTCPRecordError("Bad TCP record: a string of " + std::to_string(count) +
                                     " bytes takes the record's strings past the limit of " +
                                     std::to_string(TCodec::MaxRecordSize) + " bytes.");
    FLeft -= size;
    if (AKeep)
      Take(size, AText);
    else
      Skip(size);
  }
  // Memory is reserved once, and it becomes resident only as the bytes arrive.
  void Take(size_t ASize, std::string& AText) {
    AText.reserve(ASize);
    for (size_t read = 0; read < ASize;) {
      const size_t step = std::min(ReadStep, ASize - read);
      AText.resize(read + step);
      FSocket.ReadExactly(AText.data() + read, step);
      read += step;
    }
  }
  void Skip(size_t ASize) {
    uint8_t scratch[16 * 1024];
    while (ASize > 0) ASize -= FSocket.ReadSome(scratch, std::min(ASize, sizeof(scratch)));
  }

  net::TSocket& FSocket;
  size_t FLeft;
  const bool FKeep;
};

// Reads one record; without AKeep the texts are checked and dropped.
void ReadRecord(net::TSocket& ASocket, TQUVLoggerOutputInformation& AInfo, bool AKeep) {
  TStringReader strings(ASocket, TCodec::MaxRecordSize, AKeep);
  AInfo.Values.clear();
  const int32_t level = TCodec::ReadInteger(ASocket);
  if (level < 0 || level > static_cast<int32_t>(TQUVLoggerLogLevel::Custom))
    throw EQUVLoggerTCPRecordError("Bad TCP record: the log level " + std::to_string(level) +
                                   " is outside 0..7.");
  AInfo.LogLevel = static_cast<TQUVLoggerLogLevel>(level);
  AInfo.Indent = TCodec::ReadInteger(ASocket);
  AInfo.ValueNames.clear();
  AInfo.OutputParameters = TQUVLoggerOutputParameters::Default();
  strings.ReadInto(AInfo.ProcessIDOutput);
  strings.ReadInto(AInfo.ThreadIDOutput);
  strings.ReadInto(AInfo.TimeStampOutput);
  strings.ReadInto(AInfo.ValueOutput);
  strings.ReadInto(AInfo.TypeOutput);
  strings.ReadInto(AInfo.NameOutput);
  strings.ReadInto(AInfo.LogLevelOutput);
  strings.ReadInto(AInfo.MemoryUsageOutput);
  AInfo.TimeStamp = TCodec::ReadDateTime(ASocket);
  AInfo.ProcessID = static_cast<uint32_t>(TCodec::ReadInteger(ASocket));
  AInfo.ThreadID = static_cast<uint32_t>(TCodec::ReadInteger(ASocket));
  AInfo.MemoryUsage = static_cast<uint32_t>(TCodec::ReadInteger(ASocket));
  strings.ReadInto(AInfo.Format);
  AInfo.Outputs = TextToOutputs(strings.Read(true));
  strings.ReadInto(AInfo.ID);
  strings.ReadInto(AInfo.Host);
}

}  // namespace

void TCodec::WriteInteger(rtl::TBytes& AHandler, int32_t AValue) {
  PutLittleEndian(Grow(AHandler, 4), static_cast<uint32_t>(AValue), 4);
}

void TCodec::WriteDouble(rtl::TBytes& AHandler, double AValue) {
  PutLittleEndian(Grow(AHandler, 8), std::bit_cast<uint64_t>(AValue), 8);
}

void TCodec::WriteDatetime(rtl::TBytes& AHandler, double AValue) { WriteDouble(AHandler, AValue); }

void TCodec::WriteString(rtl::TBytes& AHandler, std::string_view AValue) {
  PutString(Grow(AHandler, 4 + AValue.size()), AValue);
}

void TCodec::WriteOutputInformation(rtl::TBytes& AHandler,
                                    const TQUVLoggerOutputInformation& AOutputInformation) {
  const TQUVLoggerOutputInformation& info = AOutputInformation;
  const std::string outputs = OutputsToText(info.Outputs);
  // Sized once and filled in place: this runs for every logged entry.
  const size_t size = FixedRecordSize + info.ProcessIDOutput.size() +
                      info.ThreadIDOutput.size() + info.TimeStampOutput.size() +
                      info.ValueOutput.size() + info.TypeOutput.size() + info.NameOutput.size() +
                      info.LogLevelOutput.size() + info.MemoryUsageOutput.size() +
                      info.Format.size() + outputs.size() + info.ID.size() + info.Host.size();
  uint8_t* at = Grow(AHandler, size);
  at = PutLittleEndian(at, static_cast<uint32_t>(info.LogLevel), 4);
  at = PutLittleEndian(at, static_cast<uint32_t>(info.Indent), 4);
  at = PutString(at, info.ProcessIDOutput);
  at = PutString(at, info.ThreadIDOutput);
  at = PutString(at, info.TimeStampOutput);
  at = PutString(at, info.ValueOutput);
  at = PutString(at, info.TypeOutput);
  at = PutString(at, info.NameOutput);
  at = PutString(at, info.LogLevelOutput);
  at = PutString(at, info.MemoryUsageOutput);
  at = PutLittleEndian(at, std::bit_cast<uint64_t>(info.TimeStamp.Value), 8);
  at = PutLittleEndian(at, info.ProcessID, 4);
  at = PutLittleEndian(at, info.ThreadID, 4);
  at = PutLittleEndian(at, info.MemoryUsage, 4);
  at = PutString(at, info.Format);
  at = PutString(at, outputs);
  at = PutString(at, info.ID);
  PutString(at, info.Host);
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
  return TStringReader(AHandler, MaxStringSize, true).Read();
}

void TCodec::ReadOutputInformation(net::TSocket& AHandler,
                                   TQUVLoggerOutputInformation& AOutputInformation) {
  ReadRecord(AHandler, AOutputInformation, true);
}

void TCodec::SkipOutputInformation(net::TSocket& AHandler) {
  TQUVLoggerOutputInformation ignored;
  ReadRecord(AHandler, ignored, false);
}
