/*
 * The constructor creates a uniquely named temporary file beside the target and opens it as a
 * TFileStream. Write forwards to that stream and counts the bytes written. Commit syncs the file
 * and renames it over the target, and FCommitted tells the destructor whether the temporary file
 * still needs deleting.
 */
#include "platform/rtl/FileReplacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
  // The name carries the process id and a process-wide counter. O_EXCL fails on any existing name,
  // so a clash retries with the next number. After 100 retries, or on any other error, the
  // constructor raises.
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
  // After a successful Commit the temporary name has been renamed away, so nothing is removed.
  if (!FCommitted) ::unlink(FTemporaryName.c_str());
}

int64_t TFileReplacement::Write(const void* Buffer, int64_t Count) {
  if (BeforeWrite) BeforeWrite(FWritten);
  const int64_t n = FStream->Write(Buffer, Count);
  if (n <= 0 && Count > 0) throw EFCreateError(CreateError(FFileName, errno));
  FWritten += n;
  return n;
}

void TFileReplacement::RemoveLeftovers(const std::string& AFileName) {
  const std::filesystem::path target(AFileName);
  const std::string prefix = target.filename().string() + ".";
  std::error_code error;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // "<file>.<process id>.<number>.tmp", as the constructor names them.
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const size_t dot = middle.find('.');
    // Only "<digits>.<digits>" with a process id of at most nine digits passes, which keeps stol
    // within range.
    if (dot == 0 || dot == std::string::npos || middle.find_first_not_of("0123456789.") != std::string::npos ||
        middle.find('.', dot + 1) != std::string::npos || dot > 9)
      continue;
    const pid_t process = pid_t(std::stol(middle.substr(0, dot)));
    // kill with signal 0 only probes the process, and ESRCH means it no longer exists.
    if (process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

void TFileReplacement::Commit() {
  FStream.reset();
  struct stat old {};
  // Without an old file, the temporary keeps its creation mode of 0666 less the umask.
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
