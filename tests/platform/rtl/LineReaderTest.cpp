/*
 * Checks that TLineReader splits a byte stream into lines at CR, LF or CRLF, drops a UTF-8 or
 * UTF-16 byte order mark, and gives back UTF-8 text whatever its buffer size. ReadAll pushes bytes
 * through a TStringStream into a reader of a chosen buffer size, and Utf16 builds marked UTF-16
 * input. TCountingStream records the largest single Read, so the second test can bound how much
 * the reader asks for at once.
 */
#include "platform/rtl/LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rtl;

namespace {

// Collects lines until ReadLine returns false; a small ABufferSize makes line ends, marks and
// UTF-16 units straddle buffer refills.
std::vector<std::string> ReadAll(const std::string& ABytes, size_t ABufferSize) {
  TStringStream stream(ABytes);
  TLineReader reader(&stream, ABufferSize);
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  return lines;
}

// Starts with the mark for the chosen byte order, then writes each UTF-16 code unit as two bytes;
// for example u"a" big-endian gives FE FF 00 61, and U+1F600 is a surrogate pair, so four bytes.
std::string Utf16(std::u16string_view AText, bool ABigEndian) {
  std::string bytes = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : AText) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += ABigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// A stream that tells how far it has been read.
class TCountingStream : public TStringStream {
 public:
  using TStringStream::TStringStream;
  // Keeps the largest Count ever asked for, then reads as the base stream does.
  int64_t Read(void* Buffer, int64_t Count) override {
    LargestRead = std::max(LargestRead, Count);
    return TStringStream::Read(Buffer, Count);
  }
  int64_t LargestRead = 0;
};

}  // namespace

TEST(LineReader, LineEndsByteOrderMarksAndBufferBoundaries) {
  struct TCase {
    std::string Bytes;
    std::vector<std::string> Lines;
  };
  const std::vector<TCase> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\rb\n\n", {"a", "", "b", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"\xEF\xBB\xBFtext\r\n", {"text"}},
      {"\xEF\xBB", {"\xEF\xBB"}},                        // too short for a mark
      {"\xC3\x28 \xFF raw\r\n", {"\xC3\x28 \xFF raw"}},  // not UTF-8: kept byte for byte
      {Utf16(u"Gr\u00FC\u00DFe\r\n\U0001F600;2\n", false), {"Gr\u00FC\u00DFe", "\U0001F600;2"}},
      {Utf16(u"Gr\u00FC\u00DFe\r\n\U0001F600;2\r", true), {"Gr\u00FC\u00DFe", "\U0001F600;2"}},
      {Utf16(u"x\ry", false) + "\x01", {"x", "y"}},  // an odd last byte is dropped
  };
  // Sizes 4, 5 and 7 put CRLF pairs, the three-byte UTF-8 mark and UTF-16 units across buffer
  // edges, while 65536 holds each input whole.
  for (const TCase& c : cases)
    for (size_t size : {4u, 5u, 7u, 65536u}) EXPECT_EQ(ReadAll(c.Bytes, size), c.Lines) << c.Bytes << " / " << size;
}

TEST(LineReader, ReadsThroughItsBufferOnlyAndReportsTheEncoding) {
  // A megabyte line after a short one: the first ReadLine must not pull the whole stream, and the
  // long line must be built from reads no larger than the 4096-byte buffer.
  TCountingStream stream("first\r\n" + std::string(1 << 20, 'x'));
  TLineReader reader(&stream, 4096);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "first");
  EXPECT_LE(stream.Position(), 4096);
  EXPECT_EQ(reader.Encoding(), leUtf8);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line.size(), 1u << 20);
  EXPECT_LE(stream.LargestRead, 4096);
  EXPECT_FALSE(reader.ReadLine(line));

  // With no buffer size given, the reader still detects the big-endian mark.
  TStringStream utf16(Utf16(u"a", true));
  TLineReader utf16Reader(&utf16);
  ASSERT_TRUE(utf16Reader.ReadLine(line));
  EXPECT_EQ(utf16Reader.Encoding(), leUtf16BE);
}
