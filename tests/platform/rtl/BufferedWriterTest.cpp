/*
 * Checks that TBufferedWriter gathers small writes into blocks for its stream. Bytes written after
 * the last Flush never reach the stream, even when the writer is destroyed.
 */
#include "platform/rtl/BufferedWriter.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

class TWriteCountingStream : public TStringStream {
 public:
  int64_t Write(const void* Buffer, int64_t Count) override {
    ++Writes;
    return TStringStream::Write(Buffer, Count);
  }
  int Writes = 0;
};

}  // namespace

TEST(BufferedWriter, HandsOnLargeBlocksAndOnlyWhatIsFlushed) {
  TWriteCountingStream stream;
  std::string expected;
  {
    TBufferedWriter writer(&stream, 1000);
    for (int i = 0; i < 1000; ++i) {
      writer.Write("line ");
      writer.Write(2, '\t');
      writer.Write('\n');
      expected += "line \t\t\n";
    }
    writer.Flush();
    EXPECT_EQ(stream.DataString(), expected);
    // 1000 rounds of 8 bytes make 8000 bytes; with a 1000-byte buffer that is eight stream writes,
    // and the bound allows one more.
    EXPECT_LE(stream.Writes, 9);  // 8000 bytes in blocks of about 1000
    writer.Write("dropped");
  }
  EXPECT_EQ(stream.DataString(), expected);
}
