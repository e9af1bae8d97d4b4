#include "logging/QUVLoggingTCPOutputHandlerRecord.h"

#include <algorithm>
#include <array>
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

// An Outputs item longer than this is no number; its start is quoted in the error.
constexpr size_t LongestItem = 64;

// Quoted text of a peer's item in an error message: its start and its length, never all of it.
std::string Excerpt(std::string_view AStart, size_t ASize) {
  if (ASize <= LongestItem) return "\"" + std::string(AStart) + "\"";
  return "\"" + std::string(AStart) + "...\" (" + std::to_string(ASize) + " bytes)";
}

// The Outputs text, parsed as its bytes arrive: the text comes from the peer, and only the item
// being read is kept, and of that at most its first LongestItem bytes.
class TOutputsParser {
 public:
  void Add(std::string_view ABytes) {
    FEmpty = FEmpty && ABytes.empty();
    for (const char c : ABytes) {
      if (c == ';') {
        EndItem();
        continue;
      }
      if (FItemSize++ < LongestItem) FItem += c;
    }
  }
  TQUVLoggerOutputs Finish() {
    if (!FEmpty) EndItem();
    return FOutputs;
  }

 private:
  void EndItem() {
    // A single digit, as every item a host writes is, needs no general conversion.
    const auto ordinal = FItemSize > LongestItem ? std::nullopt
                         : FItem.size() == 1 && FItem[0] >= '0' && FItem[0] <= '9'
                             ? std::optional<int>(FItem[0] - '0')
                             : rtl::TryStrToInt(FItem);
    if (!ordinal)
      throw EQUVLoggerTCPRecordError("Bad TCP record: the Outputs item " + Excerpt(FItem, FItemSize) +
                                     " is not a number.");
    if (*ordinal >= loTimeStamp && *ordinal <= loType)
      FOutputs.Include(static_cast<TQUVLoggerOutput>(*ordinal));
    FItem.clear();
    FItemSize = 0;
  }

  TQUVLoggerOutputs FOutputs;
  std::string FItem;
  size_t FItemSize = 0;
  bool FEmpty = true;
};

// Reads the strings of one record against the record's limit, each count checked before
// anything is allocated for it. A reader that does not keep the texts reads past them.
class TStringReader {
 public:
  TStringReader(net::TSocket& ASocket, bool AKeep, TQUVLoggerTCPRecordBudget* ABudget = nullptr)
      : FSocket(ASocket), FKeep(AKeep), FBudget(ABudget) {}

  std::string Read() {
    std::string text;
    ReadInto(text);
    return text;
  }
  // Into AText, whose room serves again: a reader that keeps its record allocates nothing for
  // texts that fit.
  void ReadInto(std::string& AText) {
    AText.clear();
    const size_t size = ReadCount();
    if (FKeep)
      Take(size, AText);
    else
      Skip(size);
  }
  // Kept or not, the Outputs text is parsed as it arrives.
  TQUVLoggerOutputs ReadOutputs() {
    TOutputsParser parser;
    char chunk[4096];
    for (size_t left = ReadCount(); left > 0;) {
      const size_t n = FSocket.ReadSome(chunk, std::min(left, sizeof(chunk)));
      parser.Add(std::string_view(chunk, n));
      left -= n;
    }
    return parser.Finish();
  }

 private:
  size_t ReadCount() {
    uint32_t raw;
    FSocket.ReadExactly(&raw, sizeof(raw));
    const auto count = static_cast<int32_t>(net::NetworkToHost32(raw));
    if (count <= 0) return 0;
    const auto size = static_cast<size_t>(count);
    if (size > TCodec::MaxRecordSize)
      throw EQUVLoggerTCPRecordError("Bad TCP record: a string of " + std::to_string(count) +
                                     " bytes is longer than the limit of " +
                                     std::to_string(TCodec::MaxRecordSize) + " bytes.");
    if (size > FLeft)
      throw EQUVLoggerTCPRecordError("Bad TCP record: a string of " + std::to_string(count) +
                                     " bytes takes the record's strings past the limit of " +
                                     std::to_string(TCodec::MaxRecordSize) + " bytes.");
    FLeft -= size;
    return size;
  }
  // Memory is reserved once, and it becomes resident only as the bytes arrive.
  void Take(size_t ASize, std::string& AText) {
    AText.reserve(ASize);
    for (size_t read = 0; read < ASize;) {
      const size_t step = std::min(ReadStep, ASize - read);
      if (FBudget) {
        FBudget->Hold(step);
        if (FSocket.IsShutDown()) FSocket.RaiseClosed();
      }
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
  size_t FLeft = TCodec::MaxRecordSize;
  const bool FKeep;
  TQUVLoggerTCPRecordBudget* const FBudget;
};

// Reads one record; without AKeep the texts are checked and dropped.
void ReadRecord(net::TSocket& ASocket, TQUVLoggerOutputInformation& AInfo, bool AKeep,
                TQUVLoggerTCPRecordBudget* ABudget) {
  TStringReader strings(ASocket, AKeep, ABudget);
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
  AInfo.Outputs = strings.ReadOutputs();
  strings.ReadInto(AInfo.ID);
  strings.ReadInto(AInfo.Host);
}

// AText cut to ASize bytes, its end replaced by a mark that gives its length.
std::string CutText(std::string_view AText, size_t ASize) {
  const std::string mark = " [cut: " + std::to_string(AText.size()) + " bytes]";
  size_t keep = ASize - mark.size();
  // Not inside a character: UTF-8 continuation bytes are 10xxxxxx.
  while (keep > 0 && (static_cast<uint8_t>(AText[keep]) & 0xC0) == 0x80) --keep;
  return std::string(AText.substr(0, keep)) + mark;
}

constexpr size_t RecordStrings = 12;

// Cuts the longest of ATexts to one share each, so that all of them fit the record's limit
// together; those below the share stay whole. The cut texts live in ACut.
void CutToFit(std::array<std::string_view, RecordStrings>& ATexts,
              std::array<std::string, RecordStrings>& ACut) {
  std::array<size_t, RecordStrings> sizes;
  for (size_t i = 0; i < RecordStrings; ++i) sizes[i] = ATexts[i].size();
  std::sort(sizes.begin(), sizes.end());
  size_t left = TCodec::MaxRecordSize, share = 0;
  for (size_t i = 0; i < RecordStrings; ++i) {
    share = left / (RecordStrings - i);
    if (sizes[i] > share) break;
    left -= sizes[i];
  }
  for (size_t i = 0; i < RecordStrings; ++i) {
    if (ATexts[i].size() <= share) continue;
    ACut[i] = CutText(ATexts[i], share);
    ATexts[i] = ACut[i];
  }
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
  // In the order they travel: eight columns, then the four after the numbers.
  std::array<std::string_view, RecordStrings> texts = {
      info.ProcessIDOutput, info.ThreadIDOutput, info.TimeStampOutput, info.ValueOutput,
      info.TypeOutput,      info.NameOutput,     info.LogLevelOutput,  info.MemoryUsageOutput,
      info.Format,          outputs,             info.ID,              info.Host};
  size_t strings = 0;
  for (const std::string_view text : texts) strings += text.size();
  std::array<std::string, RecordStrings> cut;
  if (strings > MaxRecordSize) {
    CutToFit(texts, cut);
    strings = 0;
    for (const std::string_view text : texts) strings += text.size();
  }
  // Sized once and filled in place: this runs for every logged entry.
  uint8_t* at = Grow(AHandler, FixedRecordSize + strings);
  at = PutLittleEndian(at, static_cast<uint32_t>(info.LogLevel), 4);
  at = PutLittleEndian(at, static_cast<uint32_t>(info.Indent), 4);
  for (size_t i = 0; i < 8; ++i) at = PutString(at, texts[i]);
  at = PutLittleEndian(at, std::bit_cast<uint64_t>(info.TimeStamp.Value), 8);
  at = PutLittleEndian(at, info.ProcessID, 4);
  at = PutLittleEndian(at, info.ThreadID, 4);
  at = PutLittleEndian(at, info.MemoryUsage, 4);
  for (size_t i = 8; i < RecordStrings; ++i) at = PutString(at, texts[i]);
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

std::string TCodec::ReadString(net::TSocket& AHandler) { return TStringReader(AHandler, true).Read(); }

void TCodec::ReadOutputInformation(net::TSocket& AHandler,
                                   TQUVLoggerOutputInformation& AOutputInformation,
                                   TQUVLoggerTCPRecordBudget* ABudget) {
  ReadRecord(AHandler, AOutputInformation, true, ABudget);
}

void TCodec::SkipOutputInformation(net::TSocket& AHandler) {
  TQUVLoggerOutputInformation ignored;
  ReadRecord(AHandler, ignored, false, nullptr);
}
