// The bytes of a TCP record, read back over a real loopback connection, and the inputs a
// reader refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <future>
#include <string>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandlerRecord.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;
using rtl::TBytes;

TBytes Encode(const TQUVLoggerOutputInformation& AInfo) {
  TBytes bytes;
  TCodec::WriteOutputInformation(bytes, AInfo);
  return bytes;
}

void Append(TBytes& ABytes, std::initializer_list<uint8_t> AItems) {
  ABytes.insert(ABytes.end(), AItems);
}

// A string as it travels: the big-endian count, then the bytes.
void AppendString(TBytes& ABytes, std::string_view AText) {
  const auto n = static_cast<uint32_t>(AText.size());
  Append(ABytes, {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  ABytes.insert(ABytes.end(), AText.begin(), AText.end());
}

// A record with every string empty and little-endian numbers that show their byte order.
TQUVLoggerOutputInformation NumbersOnly() {
  TQUVLoggerOutputInformation info;
  info.LogLevel = TQUVLoggerLogLevel::Error;
  info.Indent = 0x01020304;
  info.TimeStamp = rtl::TDateTime(1.5);  // 3F F8 00 00 00 00 00 00
  info.ProcessID = 0xA1A2A3A4;
  info.ThreadID = 0xB1B2B3B4;
  info.MemoryUsage = 0xC1C2C3C4;
  return info;
}

// A connected pair of sockets on 127.0.0.1: the test writes on one end and reads on the other.
class TCPRecordFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    FWriter = net::TSocket::Connect("127.0.0.1", FListener.Port(), 5000);
    FReader = FListener.Accept();
  }
  void Send(const TBytes& ABytes) { FWriter->WriteAll(ABytes.data(), ABytes.size()); }
  TQUVLoggerOutputInformation Receive() {
    TQUVLoggerOutputInformation info;
    TCodec::ReadOutputInformation(*FReader, info);
    return info;
  }

  TTestListener FListener;
  std::unique_ptr<net::TSocket> FWriter, FReader;
};

}  // namespace

// --- Layout -------------------------------------------------------------------------------------

TEST(TCPRecordLayout, RecordWithEmptyStringsIs76BytesInFieldOrder) {
  TBytes expected;
  Append(expected, {0x04, 0, 0, 0});                     // level Error
  Append(expected, {0x04, 0x03, 0x02, 0x01});            // indent
  for (int i = 0; i < 8; ++i) Append(expected, {0, 0, 0, 0});  // eight formatted columns
  Append(expected, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});      // time stamp 1.5
  Append(expected, {0xA4, 0xA3, 0xA2, 0xA1});            // process id
  Append(expected, {0xB4, 0xB3, 0xB2, 0xB1});            // thread id
  Append(expected, {0xC4, 0xC3, 0xC2, 0xC1});            // memory usage
  for (int i = 0; i < 4; ++i) Append(expected, {0, 0, 0, 0});  // format, outputs, id, host
  ASSERT_EQ(expected.size(), 76u);
  EXPECT_EQ(Encode(NumbersOnly()), expected);
}

TEST(TCPRecordLayout, StringsGoInWireOrderWithBigEndianByteCounts) {
  TQUVLoggerOutputInformation info = NumbersOnly();
  info.ProcessIDOutput = "P";
  info.ThreadIDOutput = "T";
  info.TimeStampOutput = "D";
  info.ValueOutput = "abc";
  info.TypeOutput = "Y";
  info.NameOutput = "N";
  info.LogLevelOutput = "L";
  info.MemoryUsageOutput = "M";
  info.Format = "F";
  info.Outputs = {loValue};
  info.ID = "I";
  info.Host = "H";
  TBytes expected;
  Append(expected, {0x04, 0, 0, 0, 0x04, 0x03, 0x02, 0x01});
  for (const char* text : {"P", "T", "D"}) AppendString(expected, text);
  Append(expected, {0, 0, 0, 3, 'a', 'b', 'c'});
  for (const char* text : {"Y", "N", "L", "M"}) AppendString(expected, text);
  Append(expected, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0xA4, 0xA3, 0xA2, 0xA1, 0xB4, 0xB3, 0xB2, 0xB1,
                    0xC4, 0xC3, 0xC2, 0xC1});
  for (const char* text : {"F", "6", "I", "H"}) AppendString(expected, text);
  EXPECT_EQ(Encode(info), expected);
  // A record goes after the bytes already in the buffer, which stay.
  TBytes buffer = {0xEE};
  TCodec::WriteOutputInformation(buffer, info);
  expected.insert(expected.begin(), 0xEE);
  EXPECT_EQ(buffer, expected);
}

TEST(TCPRecordLayout, OutputsTravelAsAscendingOrdinalsJoinedBySemicolons) {
  const struct {
    TQUVLoggerOutputs Outputs;
    std::string Text;
  } cases[] = {
      {TQUVCustomLogger().Outputs(), "0;4;5;6;7"},  // a new logger's columns
      {{}, ""},
      {{loValue}, "6"},
      {TQUVLoggerOutputs::FromBits(0xFF), "0;1;2;3;4;5;6;7"},
  };
  constexpr size_t OutputsAt = 64;  // after the format's empty string
  for (const auto& c : cases) {
    TQUVLoggerOutputInformation info;
    info.Outputs = c.Outputs;
    TBytes expected;
    AppendString(expected, c.Text);
    const TBytes bytes = Encode(info);
    ASSERT_EQ(bytes.size(), 76 + c.Text.size());
    EXPECT_EQ(TBytes(bytes.begin() + OutputsAt, bytes.begin() + OutputsAt + expected.size()), expected)
        << c.Text;
  }
}

// --- Round trip ---------------------------------------------------------------------------------

TEST_F(TCPRecordFormat, EmptyRecordReadsBackEmpty) {
  Send(Encode(NumbersOnly()));
  const TQUVLoggerOutputInformation info = Receive();
  EXPECT_EQ(info.LogLevel, TQUVLoggerLogLevel::Error);
  EXPECT_EQ(info.Indent, 0x01020304);
  for (const std::string* text : {&info.ProcessIDOutput, &info.ThreadIDOutput, &info.TimeStampOutput,
                                  &info.ValueOutput, &info.TypeOutput, &info.NameOutput,
                                  &info.LogLevelOutput, &info.MemoryUsageOutput, &info.Format,
                                  &info.ID, &info.Host})
    EXPECT_EQ(*text, "");
  EXPECT_TRUE(info.Outputs.Empty());
  EXPECT_EQ(info.ProcessID, 0xA1A2A3A4u);
  EXPECT_EQ(info.ThreadID, 0xB1B2B3B4u);
  EXPECT_EQ(info.MemoryUsage, 0xC1C2C3C4u);
}

TEST_F(TCPRecordFormat, EveryFieldRoundTripsExactly) {
  TQUVLoggerOutputInformation sent;
  sent.Values = {rtti::TValue(42)};
  sent.ValueNames = {"answer"};
  sent.OutputParameters = TQUVLoggerOutputParameters::Error();
  sent.LogLevel = TQUVLoggerLogLevel::Custom;
  sent.Indent = 2;
  sent.ProcessIDOutput = "1234";
  sent.ThreadIDOutput = "5678";
  sent.TimeStampOutput = "[12/14/2026 16:20:05]";
  sent.ValueOutput = "café 東京 😀";
  sent.TypeOutput = "[Type: string]";
  sent.NameOutput = "[Name: ü]";
  sent.LogLevelOutput = "[Custom]";
  sent.MemoryUsageOutput = "[Memory usage: 1 MB]";
  // A time of day with milliseconds and a fraction that no decimal text keeps exactly.
  sent.TimeStamp = rtl::TDateTime(rtl::EncodeDateTime(2026, 12, 14, 16, 20, 5, 123).Value + 1e-11);
  sent.ProcessID = 4000000000u;
  sent.ThreadID = 0xFFFFFFFFu;
  sent.MemoryUsage = 3000000000u;
  sent.Format = "{%s} and {%d}";
  sent.Outputs = TQUVLoggerOutputs::FromBits(0xFF);
  sent.ID = "7.3";
  sent.Host = "192.168.1.20";

  // The count of the value column is its UTF-8 byte count, not its number of characters.
  const TBytes bytes = Encode(sent);
  TBytes valueString;
  AppendString(valueString, sent.ValueOutput);
  EXPECT_EQ(valueString[3], 17);  // "caf", é (2), two blanks, 東京 (6), 😀 (4)
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), valueString.begin(), valueString.end()), bytes.end());

  Send(bytes);
  const TQUVLoggerOutputInformation got = Receive();
  EXPECT_EQ(got.LogLevel, sent.LogLevel);
  EXPECT_EQ(got.Indent, 2);
  EXPECT_EQ(got.ProcessIDOutput, "1234");
  EXPECT_EQ(got.ThreadIDOutput, "5678");
  EXPECT_EQ(got.TimeStampOutput, sent.TimeStampOutput);
  EXPECT_EQ(got.ValueOutput, sent.ValueOutput);
  EXPECT_EQ(got.TypeOutput, sent.TypeOutput);
  EXPECT_EQ(got.NameOutput, sent.NameOutput);
  EXPECT_EQ(got.LogLevelOutput, sent.LogLevelOutput);
  EXPECT_EQ(got.MemoryUsageOutput, sent.MemoryUsageOutput);
  EXPECT_EQ(std::bit_cast<uint64_t>(got.TimeStamp.Value), std::bit_cast<uint64_t>(sent.TimeStamp.Value));
  EXPECT_EQ(got.ProcessID, 4000000000u);
  EXPECT_EQ(got.ThreadID, 0xFFFFFFFFu);
  EXPECT_EQ(got.MemoryUsage, 3000000000u);
  EXPECT_EQ(got.Format, sent.Format);
  EXPECT_EQ(got.Outputs, sent.Outputs);
  EXPECT_EQ(got.ID, "7.3");
  EXPECT_EQ(got.Host, "192.168.1.20");
  // Values, names and colour do not travel.
  EXPECT_TRUE(got.Values.empty());
  EXPECT_TRUE(got.ValueNames.empty());
  EXPECT_EQ(got.OutputParameters.Color, 0u);
}

TEST_F(TCPRecordFormat, RecordsBackToBackReadInOrderIntoAReusedRecord) {
  TQUVLoggerOutputInformation first, second;
  first.ID = "1";
  first.ValueOutput = "first";
  second.ID = "2";
  TBytes bytes = Encode(first);
  const TBytes more = Encode(second);
  bytes.insert(bytes.end(), more.begin(), more.end());
  Send(bytes);

  TQUVLoggerOutputInformation info;
  info.Values = {rtti::TValue(1)};
  info.ValueNames = {"stale"};
  info.OutputParameters = TQUVLoggerOutputParameters::Trace();
  TCodec::ReadOutputInformation(*FReader, info);
  EXPECT_EQ(info.ID, "1");
  EXPECT_EQ(info.ValueOutput, "first");
  EXPECT_TRUE(info.Values.empty());
  EXPECT_TRUE(info.ValueNames.empty());
  EXPECT_EQ(info.OutputParameters.Color, 0u);
  TCodec::ReadOutputInformation(*FReader, info);
  EXPECT_EQ(info.ID, "2");
  EXPECT_EQ(info.ValueOutput, "");
}

TEST_F(TCPRecordFormat, NegativeCountIsAnEmptyStringAndTheNextFieldFollowsIt) {
  TBytes bytes;
  Append(bytes, {0xFF, 0xFF, 0xFF, 0xFF});
  AppendString(bytes, "next");
  Send(bytes);
  EXPECT_EQ(TCodec::ReadString(*FReader), "");
  EXPECT_EQ(TCodec::ReadString(*FReader), "next");
}

TEST_F(TCPRecordFormat, OutputsItemsOutsideTheColumnsAreIgnored) {
  const struct {
    std::string Text;
    uint64_t Bits;
  } cases[] = {{"6", 0x40}, {"0;9;7", 0x81}, {"-1;3", 0x08}, {"", 0}};
  for (const auto& c : cases) {
    TQUVLoggerOutputInformation info;
    TBytes bytes = Encode(info);
    bytes.resize(64);
    AppendString(bytes, c.Text);
    Append(bytes, {0, 0, 0, 0, 0, 0, 0, 0});
    Send(bytes);
    EXPECT_EQ(Receive().Outputs.Bits(), c.Bits) << c.Text;
  }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// The largest single allocation while Watching is set, on any thread.
std::atomic<bool> Watching{false};
std::atomic<size_t> LargestAllocation{0};
void WatchAllocation(const volatile void*, size_t ASize) {
  if (!Watching.load(std::memory_order_relaxed)) return;
  size_t largest = LargestAllocation.load(std::memory_order_relaxed);
  while (ASize > largest && !LargestAllocation.compare_exchange_weak(largest, ASize)) {
  }
}
void IgnoreFree(const volatile void*) {}
}  // namespace
#endif

// A long Outputs text costs no more memory than its own bytes: its items are not copied out one
// by one (a list of its 512 Ki items would take 16 MiB or more for a 1 MiB text).
TEST_F(TCPRecordFormat, LongOutputsTextTakesNoMoreMemoryThanItsBytes) {
#if defined(__SANITIZE_ADDRESS__)
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(WatchAllocation, IgnoreFree) != 0;
  ASSERT_TRUE(hooked);
  std::string text;
  for (int i = 0; i < 512 * 1024; ++i) text += "7;";
  text += '6';
  TQUVLoggerOutputInformation info;
  TBytes bytes = Encode(info);
  bytes.resize(64);
  AppendString(bytes, text);
  Append(bytes, {0, 0, 0, 0, 0, 0, 0, 0});
  FWriter->SetSendTimeout(60000);
  auto writing = std::async(std::launch::async, [&] { Send(bytes); });
  LargestAllocation = 0;
  Watching = true;
  const TQUVLoggerOutputInformation got = Receive();
  Watching = false;
  EXPECT_EQ(writing.wait_for(Bound), std::future_status::ready);
  EXPECT_EQ(got.Outputs.Bits(), 0xC0u);
  EXPECT_LE(LargestAllocation.load(), 4 * text.size());  // the text itself, grown as it arrives
#else
  GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
#endif
}

TEST_F(TCPRecordFormat, StringOfExactlyTheLimitIsRead) {
  const std::string big(TCodec::MaxRecordSize, 'z');
  TBytes bytes;
  AppendString(bytes, big);
  FWriter->SetSendTimeout(60000);  // the whole write may take long under a sanitizer
  auto writing = std::async(std::launch::async, [&] { Send(bytes); });
  EXPECT_EQ(TCodec::ReadString(*FReader), big);
  EXPECT_EQ(writing.wait_for(Bound), std::future_status::ready);
}

// The twelve strings of an encoded record, in the order they travel.
std::vector<std::string> StringsOf(const TBytes& ABytes) {
  std::vector<std::string> strings;
  size_t at = 8;
  const auto next = [&] {
    const uint32_t n = uint32_t(ABytes[at]) << 24 | uint32_t(ABytes[at + 1]) << 16 |
                       uint32_t(ABytes[at + 2]) << 8 | ABytes[at + 3];
    strings.emplace_back(reinterpret_cast<const char*>(ABytes.data()) + at + 4, n);
    at += 4 + n;
  };
  for (int i = 0; i < 8; ++i) next();
  at += 8 + 12;
  for (int i = 0; i < 4; ++i) next();
  EXPECT_EQ(at, ABytes.size());
  return strings;
}

// A record whose strings pass the limit together has its longest ones cut to a share each, a
// mark with the length at the end of each; the short ones, Outputs among them, stay whole.
TEST(TCPRecordLimit, WriterCutsTheLongestStringsToFitTheLimitWithAMark) {
  constexpr size_t Limit = TCodec::MaxRecordSize;
  const struct {
    const char* Name;
    size_t Value, NameColumn;
    const char* Unit;  // repeated to fill the value
  } cases[] = {
      {"value of the limit and more", Limit + 9, 5, "v"},
      {"value and name, 40 MiB each", 40u << 20, 40u << 20, "v"},
      // A cut that would fall inside a three-byte character moves before it.
      {"value of Chinese characters", Limit + 2, 5, "\xe4\xb8\xad"},
  };
  for (const auto& c : cases) {
    TQUVLoggerOutputInformation info;
    info.Outputs = TQUVLoggerOutputs::FromBits(0xFF);
    info.TimeStampOutput = "2026-12-17 22:00:00.000";
    const size_t unit = std::string_view(c.Unit).size();
    std::string& value = info.ValueOutput;
    for (value = c.Unit; value.size() * 2 <= c.Value;) value += value;
    value += value.substr(0, (c.Value - value.size()) / unit * unit);
    value.resize(c.Value, 'v');
    info.NameOutput.assign(c.NameColumn, 'n');
    const std::vector<std::string> strings = StringsOf(Encode(info));
    size_t total = 0;
    for (const std::string& text : strings) total += text.size();
    EXPECT_LE(total, Limit) << c.Name;
    EXPECT_EQ(strings[2], info.TimeStampOutput) << c.Name;
    EXPECT_EQ(strings[9], "0;1;2;3;4;5;6;7") << c.Name;
    for (const auto& [text, sent] : {std::pair{strings[3], info.ValueOutput}, std::pair{strings[5], info.NameOutput}}) {
      if (sent.size() < 1024) {
        EXPECT_EQ(text, sent) << c.Name;
        continue;
      }
      const std::string mark = " [cut: " + std::to_string(sent.size()) + " bytes]";
      ASSERT_TRUE(text.ends_with(mark)) << c.Name;
      const std::string kept = text.substr(0, text.size() - mark.size());
      EXPECT_TRUE(sent.starts_with(kept)) << c.Name;
      EXPECT_GT(kept.size(), Limit / 2 - 1024) << c.Name;
      EXPECT_EQ(kept.size() % unit, 0u) << c.Name << ": no character cut in two";
    }
  }
}

// --- Streams that are not records ---------------------------------------------------------------

TEST_F(TCPRecordFormat, ReaderRefusesWhatNoWriterSends) {
  const auto header = [](std::initializer_list<uint8_t> ALevel) {
    TBytes bytes;
    Append(bytes, ALevel);
    Append(bytes, {0, 0, 0, 0});
    return bytes;
  };
  const auto withOutputs = [](std::string_view AText) {
    TBytes bytes = Encode(TQUVLoggerOutputInformation{});
    bytes.resize(64);
    AppendString(bytes, AText);
    return bytes;
  };
  TBytes countAboveLimit = header({0, 0, 0, 0});
  Append(countAboveLimit, {0x04, 0x00, 0x00, 0x01});  // 64 MiB + 1
  TBytes hugeCount = header({0, 0, 0, 0});
  Append(hugeCount, {0x7F, 0xFF, 0xFF, 0xFF});
  const struct {
    const char* Name;
    TBytes Bytes;
    const char* Message;
  } cases[] = {
      {"count above 64 MiB", countAboveLimit, "a string of 67108865 bytes is longer than the limit of 67108864 bytes"},
      {"count of 2 GiB", hugeCount, "a string of 2147483647 bytes"},
      {"level 8", header({8, 0, 0, 0}), "the log level 8 is outside 0..7"},
      {"negative level", header({0xFF, 0xFF, 0xFF, 0xFF}), "the log level -1 is outside 0..7"},
      {"level in a higher byte", header({0, 1, 0, 0}), "the log level 256 is outside 0..7"},
      {"word in Outputs", withOutputs("0;x"), "the Outputs item \"x\" is not a number"},
      {"empty Outputs item", withOutputs("4;;5"), "the Outputs item \"\" is not a number"},
      // Quoted as a short excerpt with its length, not whole.
      {"long word in Outputs", withOutputs("1;" + std::string(1 << 20, 'w')),
       "the Outputs item \"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\" (1048576 bytes)"},
  };
  for (const auto& c : cases) {
    SetUp();  // a fresh connection: the old one is out of step
    // A reader that waited for more would see the end, not hang.
    auto writing = std::async(std::launch::async, [&] {
      Send(c.Bytes);
      FWriter->Shutdown();
    });
    try {
      Receive();
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EQUVLoggerTCPRecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
      EXPECT_LT(std::string(e.what()).size(), 200u) << c.Name;
    }
    EXPECT_EQ(writing.wait_for(Bound), std::future_status::ready) << c.Name;
  }
}

TEST_F(TCPRecordFormat, PeerClosingInsideARecordEndsTheRead) {
  TBytes bytes = Encode(NumbersOnly());
  bytes.resize(30);
  Send(bytes);
  FWriter.reset();
  EXPECT_THROW(Receive(), net::EConnectionClosed);
}
