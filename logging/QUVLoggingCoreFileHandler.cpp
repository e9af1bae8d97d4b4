// The file handler: keeps its output file open and appends each entry's text with one write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "logging/QUVLoggingCore.h"
#include "platform/os/Registry.h"
#include "platform/os/Stopwatch.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HotPath.h"

TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler() : FDefaultFileName(true) {}

TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler(std::string AFileName)
    : FFileName(std::move(AFileName)), FDefaultFileName(false) {}

std::string TQUVLoggerCustomFileOutputHandler::FileName() const {
  std::lock_guard lock(FFileNameGuard);
  // The default name waits for the first read, when the most derived class answers
  // GetOutputExtension.
  if (FDefaultFileName) {
    FFileName = TQUVLoggerUtils::GetDefaultOutputFileName() + GetOutputExtension();
    FDefaultFileName = false;
  }
  return FFileName;
}

void TQUVLoggerCustomFileOutputHandler::SetFileName(std::string AValue) {
  {
    std::lock_guard lock(FFileNameGuard);
    FFileName = std::move(AValue);
    FDefaultFileName = false;
  }
  OutputFileChanged();
}

void TQUVLoggerCustomFileOutputHandler::OutputFileChanged() {
  FOutputFileChanged.store(true, std::memory_order_release);
}

void TQUVLoggerCustomFileOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteString(ASection, "FileName", FileName());
}

void TQUVLoggerCustomFileOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  SetFileName(AIniFile.ReadString(ASection, "FileName", ""));
}

void TQUVLoggerCustomFileOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteString("FileName", FileName());
}

void TQUVLoggerCustomFileOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(ARegistry);
  SetFileName(ARegistry.ReadString("FileName"));
}

TQUVLoggerCustomFileOutputHandler::~TQUVLoggerCustomFileOutputHandler() { CloseOutputFile(); }

void TQUVLoggerCustomFileOutputHandler::Clear() {
  rtl::TCriticalSectionGuard lock(*FCriticalSection);
  CloseOutputFile();
  std::string file = GetOutputFile();
  std::error_code error;
  if (file.empty() || !std::filesystem::exists(file, error)) return;
  if (!std::filesystem::remove(file, error) && error)
    throw rtl::EInOutError("Cannot delete file \"" + file + "\". " + error.message());
}

namespace {
constexpr size_t kKeptCapacity = 64 * 1024;
}

QUV_HOT_PATH
void TQUVLoggerCustomFileOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  // The file is settled before the text is built: a file that cannot be opened leaves the
  // handler's text state (such as a header still to come) untouched. A look-up costs a stat,
  // more than the write of a line: one serves every entry of the same tick of the coarse clock.
  const int64_t now = os::TStopwatch::GetCoarseTimeStamp();
  if (FOutputFile < 0 || FOutputFileChanged.load(std::memory_order_acquire) || now != FNameCheckedAt) {
    // A change noted while the name is asked is seen by the next entry.
    FOutputFileChanged.store(false);
    try {
      const std::string file = GetOutputFile();
      if (file.empty()) {
        CloseOutputFile();
        return;
      }
      OpenOutputFile(file);
    } catch (...) {
      FOutputFileChanged.store(true);
      throw;
    }
    FNameCheckedAt = now;
  }
  // The kept buffer is borrowed for this entry: an entry that GetOutputText itself logs to
  // this handler (its lock is reentrant) finds none and builds its text in a new one.
  std::string text = std::exchange(FOutputText, {});
  text.clear();
  GetOutputText(AOutputInformation, text);
  // Appends are atomic for other writers of the file; a short write goes on with the rest.
  for (size_t written = 0; written < text.size();) {
    ssize_t n = ::write(FOutputFile, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string reason = std::strerror(n < 0 ? errno : EIO);
      std::string file = FOutputFileName;
      CloseOutputFile();
      throw rtl::EWriteError("Cannot write file \"" + file + "\". " + reason);
    }
    written += size_t(n);
  }
  // A long entry's buffer is not kept for the short ones after it.
  if (text.capacity() <= kKeptCapacity) FOutputText = std::move(text);
}

void TQUVLoggerCustomFileOutputHandler::OpenOutputFile(const std::string& AFile) {
  struct stat named {};
  if (FOutputFile >= 0 && AFile == FOutputFileName && ::stat(AFile.c_str(), &named) == 0 &&
      uint64_t(named.st_dev) == FOutputFileDevice && uint64_t(named.st_ino) == FOutputFileInode)
    return;
  CloseOutputFile();
  int descriptor = ::open(AFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  struct stat opened {};
  if (descriptor < 0 || ::fstat(descriptor, &opened) != 0) {
    std::string reason = std::strerror(errno);
    if (descriptor >= 0) ::close(descriptor);
    throw rtl::EFOpenError("Cannot open file \"" + AFile + "\". " + reason);
  }
  FOutputFile = descriptor;
  FOutputFileName = AFile;
  FOutputFileDevice = uint64_t(opened.st_dev);
  FOutputFileInode = uint64_t(opened.st_ino);
}

void TQUVLoggerCustomFileOutputHandler::CloseOutputFile() {
  if (FOutputFile >= 0) ::close(FOutputFile);
  FOutputFile = -1;
  FOutputFileName.clear();
}
