/*
 * Exercises the stream classes: a memory stream's reads, writes, seeks and resizing, its refusal
 * to let positions overflow, copying and loading between streams, string and byte streams, and
 * file streams opened in different modes. ReadFile reads a written file back with the standard
 * library, so file contents are checked without going through the stream classes. Each test builds
 * its own streams, and the file tests work in a TempDir removed at the end.
 */
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "TempDir.h"
#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {
std::string ReadFile(const std::string& AName) {
  std::ifstream in(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(MemoryStream, ReadWriteSeekAndGrow) {
  TMemoryStream s;
  s.WriteBuffer("hello world");
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);

  // Seeking 5 back from the end of 11 bytes lands at 6, where "world" starts.
  EXPECT_EQ(s.Seek(-5, soFromEnd), 6);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 5);  // short read at the end
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(s.Read(buf, 8), 0);
  // Read returns a short count, but ReadBuffer throws when fewer bytes remain than it asks for.
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);

  s.SetPosition(0);
  // 0 + 6 = 6, so the write replaces the lowercase 'w' without growing the stream.
  EXPECT_EQ(s.Seek(6, soFromCurrent), 6);
  s.WriteBuffer("W");
  // Writing past the end fills the gap with zeros.
  s.SetPosition(13);
  s.WriteBuffer("!");
  ASSERT_EQ(s.Size(), 14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.Memory()), 14), std::string("hello World\0\0!", 14));

  // Shrinking below the position pulls the position back to the new end, here from 14 to 5.
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 5);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

// A position near the end of the 64-bit range must not overflow (undefined behaviour): the seek
// or the write fails instead.
TEST(MemoryStream, PositionsBeyondTheRangeFail) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  TMemoryStream s;
  s.WriteBuffer("ab");
  // The seek is accepted and the size stays 2; only arithmetic past the range fails.
  EXPECT_EQ(s.Seek(kMax - 1, soFromBeginning), kMax - 1);
  // (kMax - 1) + 2 would pass the largest position.
  EXPECT_THROW(s.Seek(2, soFromCurrent), EStreamError);
  EXPECT_THROW(s.Seek(kMax, soFromEnd), EStreamError);
  // Three bytes from kMax - 1 would end past the range: Write reports 0 bytes, WriteBuffer throws
  // and the size stays unchanged.
  EXPECT_EQ(s.Write("xyz", 3), 0);
  EXPECT_THROW(s.WriteBuffer("xyz"), EWriteError);
  EXPECT_EQ(s.Size(), 2);
  EXPECT_EQ(s.Seek(std::numeric_limits<int64_t>::min(), soFromBeginning), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(s.Seek(-1, soFromCurrent), EStreamError);
}

TEST(MemoryStream, CopyFromAndLoadFromStream) {
  TStringStream src("abcdef");
  src.SetPosition(2);
  TMemoryStream dst;
  // The copy starts at src's current position 2 and leaves src at 5.
  EXPECT_EQ(dst.CopyFrom(&src, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.Memory()), 3), "cde");
  EXPECT_THROW(dst.CopyFrom(&src, 5), EReadError);  // only "f" is left

  TMemoryStream whole;
  // A count of 0 rewinds the source and copies its whole size.
  EXPECT_EQ(whole.CopyFrom(&src, 0), 6);  // 0: all of it, from the start
  TStringStream back;
  back.LoadFromStream(&whole);
  EXPECT_EQ(back.DataString(), "abcdef");
  EXPECT_EQ(back.Position(), 0);
  EXPECT_EQ(back.ReadString(4), "abcd");
  EXPECT_EQ(back.ReadString(10), "ef");
}

TEST(StringStream, KeepsUtf8Bytes) {
  TStringStream s("Grüße");
  // The size counts bytes, and the two non-ASCII letters take two bytes each.
  EXPECT_EQ(s.Size(), 7);
  s.Seek(0, soFromEnd);
  s.WriteString(" ✓");
  EXPECT_EQ(s.DataString(), "Grüße ✓");
  TBytesStream b(TBytes{1, 2, 3});
  EXPECT_EQ(b.Bytes(), (TBytes{1, 2, 3}));
}

TEST(FileStream, CreateWriteReopenAndAppend) {
  TempDir dir;
  const std::string name = dir.File("data.bin");
  {
    // fmCreate allows reading back what was just written.
    TFileStream f(name, fmCreate);
    f.WriteBuffer("0123456789");
    EXPECT_EQ(f.Size(), 10);
    f.SetPosition(4);
    char c;
    f.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '4');
  }
  {
    TFileStream f(name, fmOpenWrite | fmShareDenyNone);
    EXPECT_EQ(f.Seek(0, soFromEnd), 10);
    f.WriteBuffer("ab");
    // Appending "ab" made 12 bytes; cutting to 11 drops the 'b'.
    f.SetSize(11);
  }
  EXPECT_EQ(ReadFile(name), "0123456789a");

  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(m.Size(), 11);
  m.SaveToFile(dir.File("copy.bin"));
  EXPECT_EQ(ReadFile(dir.File("copy.bin")), "0123456789a");

  TFileStream readOnly(name, fmOpenRead);
  EXPECT_THROW(readOnly.WriteBuffer("x"), EWriteError);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFile) {
  TempDir dir;
  const std::string missing = dir.File("missing.txt");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // The message quotes the path and adds the system's error text.
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  const std::string bad = dir.File("no/such/folder.txt");
  try {
    TFileStream f(bad, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + bad + "\". No such file or directory");
  }
  EXPECT_THROW(TMemoryStream().LoadFromFile(missing), EFOpenError);
}
