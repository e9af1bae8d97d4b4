#include "platform/rtl/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/Exceptions.h"

namespace rtl {

namespace {

std::string CreateError(const std::string& AFileName, int AError) {
  return "Cannot create file \"" + AFileName + "\". " + std::strerror(AError);
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& AFileName) : FFileName(AFileName) {
  // A fresh name beside the target: created exclusively, so no other file is written through.
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    FTemporaryName = AFileName + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    fd = ::open(FTemporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) throw EFCreateError(CreateError(AFileName, errno));
  }
  ::close(fd);
  try {
    FStream = std::make_unique<TFileStream>(FTemporaryName, fmOpenReadWrite);
  } catch (...) {
    ::unlink(FTemporaryName.c_str());
    throw;
  }
}

TFileReplacement::~TFileReplacement() {
  FStream.reset();
  if (!FCommitted) ::unlink(FTemporaryName.c_str());
}

int64_t TFileReplacement::Write(const void* Buffer, int64_t Count) {
  if (BeforeWrite) BeforeWrite(FWritten);
  const int64_t n = FStream->Write(Buffer, Count);
  if (n <= 0 && Count > 0) throw EFCreateError(CreateError(FFileName, errno));
  FWritten += n;
  return n;
}

void TFileReplacement::Commit() {
  FStream.reset();
  struct stat old {};
  if (::stat(FFileName.c_str(), &old) == 0) ::chmod(FTemporaryName.c_str(), old.st_mode & 07777);
  const int fd = ::open(FTemporaryName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw EFCreateError(CreateError(FFileName, error));
  }
  ::close(fd);
  if (::rename(FTemporaryName.c_str(), FFileName.c_str()) != 0) throw EFCreateError(CreateError(FFileName, errno));
  FCommitted = true;
}

}  // namespace rtl
