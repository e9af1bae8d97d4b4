// The TCP record reader on a peer's bytes: every record it accepts is written again and must
// read back the same; a refused stream raises the record error or the end of the connection.
#include <sys/socket.h>

#include <bit>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingTCPOutputHandlerRecord.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;

// A connected pair whose buffer holds the whole input (runs use -max_len=65536); the bytes are
// written and the writing end is closed.
std::unique_ptr<net::TSocket> Feed(const void* AData, size_t ASize) {
  int fds[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  const int room = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
  auto reader = std::make_unique<net::TSocket>(fds[0]);
  net::TSocket writer(fds[1]);
  writer.WriteAll(AData, ASize);
  return reader;
}

bool Same(const TQUVLoggerOutputInformation& A, const TQUVLoggerOutputInformation& B) {
  return A.LogLevel == B.LogLevel && A.Indent == B.Indent && A.ProcessIDOutput == B.ProcessIDOutput &&
         A.ThreadIDOutput == B.ThreadIDOutput && A.TimeStampOutput == B.TimeStampOutput &&
         A.ValueOutput == B.ValueOutput && A.TypeOutput == B.TypeOutput && A.NameOutput == B.NameOutput &&
         A.LogLevelOutput == B.LogLevelOutput && A.MemoryUsageOutput == B.MemoryUsageOutput &&
         std::bit_cast<uint64_t>(A.TimeStamp.Value) == std::bit_cast<uint64_t>(B.TimeStamp.Value) &&
         A.ProcessID == B.ProcessID && A.ThreadID == B.ThreadID && A.MemoryUsage == B.MemoryUsage &&
         A.Format == B.Format && A.Outputs == B.Outputs && A.ID == B.ID && A.Host == B.Host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  auto reader = Feed(AData, ASize);
  auto skipper = Feed(AData, ASize);
  for (;;) {
    TQUVLoggerOutputInformation info;
    try {
      TCodec::ReadOutputInformation(*reader, info);
    } catch (const net::ESocketError&) {
      // The reader that keeps nothing refuses the same stream.
      try {
        for (;;) TCodec::SkipOutputInformation(*skipper);
      } catch (const net::ESocketError&) {
      }
      return 0;
    }
    TCodec::SkipOutputInformation(*skipper);
    rtl::TBytes again;
    TCodec::WriteOutputInformation(again, info);
    TQUVLoggerOutputInformation back;
    TCodec::ReadOutputInformation(*Feed(again.data(), again.size()), back);
    FUZZ_CHECK(Same(info, back));
  }
}
