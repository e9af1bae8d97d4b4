// The file handler: keeps its output file open and appends each entry's text with one write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingForkGate.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/Registry.h"
#include "platform/os/Stopwatch.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HotPath.h"

TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler() : FDefaultFileName(true) {}

TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler(std::string AFileName)
    : FFileName(std::move(AFileName)), FDefaultFileName(false) {}

std::string TQUVLoggerCustomFileOutputHandler::FileName() const {
  const TQUVForkGatedLock lock(FFileNameGuard);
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
    const TQUVForkGatedLock lock(FFileNameGuard);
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

// Writes AText whole at AOffset of the file; false with errno set when it cannot.
bool WriteAt(int ADescriptor, std::string_view AText, off_t AOffset) {
  for (size_t done = 0; done < AText.size();) {
    const ssize_t n = ::pwrite(ADescriptor, AText.data() + done, AText.size() - done, AOffset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// The part [first, last) in which two texts of one length differ, empty when they do not.
std::pair<size_t, size_t> DifferingPart(std::string_view AText, std::string_view AOther) {
  size_t first = 0;
  size_t last = AText.size();
  while (first < last && AText[first] == AOther[first]) ++first;
  while (last > first && AText[last - 1] == AOther[last - 1]) --last;
  return {first, last};
}
}  // namespace

QUV_HOT_PATH
void TQUVLoggerCustomFileOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  // The file is settled before the text is built: a file that cannot be opened leaves the
  // handler's text state (such as a header still to come) untouched. A look-up costs a stat,
  // more than the write of a line: one serves every entry of the same tick of the coarse clock.
  const int64_t now = os::TStopwatch::GetCoarseTimeStamp();
  // A child of fork takes a positioned descriptor of its own before its first entry.
  if (FOutputFile < 0 || FOutputFileChanged.load(std::memory_order_acquire) || now != FNameCheckedAt ||
      (FPositionedFile >= 0 && FPositionedForkGeneration != os::GetForkGeneration())) {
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
  std::string provisional = std::exchange(FProvisionalText, {});
  provisional.clear();
  // A kill stops a write at a page boundary of the file, if at all: an entry that goes within
  // one page, as far as this handler knows where the file ends, needs no provisional form.
  constexpr int64_t kPage = 4096;
  const bool withinPage = FOutputFileEnd >= 0 && FOutputFileEnd % kPage + int64_t(text.size()) <= kPage;
  if (FPositionedFile >= 0 && !withinPage) GetProvisionalText(text, provisional);
  AppendEntry(provisional.empty() ? text : provisional);
  if (FOutputFileEnd >= 0) FOutputFileEnd += int64_t(text.size());
  if (!provisional.empty()) FinishEntry(text, provisional);
  if (!text.empty()) FOutputFileEmpty = false;
  // A long entry's buffers are not kept for the short ones after it.
  if (text.capacity() <= kKeptCapacity) FOutputText = std::move(text);
  if (provisional.capacity() <= kKeptCapacity) FProvisionalText = std::move(provisional);
}

void TQUVLoggerCustomFileOutputHandler::GetProvisionalText(std::string_view, std::string&) const {}

bool TQUVLoggerCustomFileOutputHandler::FinishProvisionalTexts(std::string&, bool) const { return true; }

QUV_HOT_PATH
void TQUVLoggerCustomFileOutputHandler::AppendEntry(std::string_view AText) {
  // Appends are atomic for other writers of the file; a short write goes on with the rest.
  for (size_t written = 0; written < AText.size();) {
    ssize_t n = ::write(FOutputFile, AText.data() + written, AText.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailEntry(written, n < 0 ? errno : EIO);
    written += size_t(n);
  }
}

QUV_HOT_PATH
void TQUVLoggerCustomFileOutputHandler::FinishEntry(std::string_view AFinal, std::string_view AProvisional) {
  // The descriptor appends and is this process's own: its offset is the end of the entry.
  const off_t end = ::lseek(FOutputFile, 0, SEEK_CUR);
  if (end != FOutputFileEnd) FOutputFileEnd = -1;  // another writer at work
  const auto [first, last] = DifferingPart(AFinal, AProvisional);
  const bool placed = end >= off_t(AFinal.size());
  if (placed && WriteAt(FPositionedFile, AFinal.substr(first, last - first), end - off_t(AFinal.size() - first)))
    return;
  FailEntry(AFinal.size(), placed ? errno : EIO);
}

void TQUVLoggerCustomFileOutputHandler::FailEntry(size_t AWritten, int AError) {
  std::string reason = std::strerror(AError);
  std::string file = FOutputFileName;
  // The entry is in the file whole or not at all: the next one never follows a torn one.
  CutFailedEntry(AWritten);
  CloseOutputFile();
  throw rtl::EWriteError("Cannot write file \"" + file + "\". " + reason);
}

void TQUVLoggerCustomFileOutputHandler::OpenOutputFile(const std::string& AFile) {
  struct stat named {};
  if (FOutputFile >= 0 && AFile == FOutputFileName && ::stat(AFile.c_str(), &named) == 0 &&
      uint64_t(named.st_dev) == FOutputFileDevice && uint64_t(named.st_ino) == FOutputFileInode &&
      (FPositionedFile < 0 || FPositionedForkGeneration == os::GetForkGeneration())) {
    // A file that others write to, or have emptied, ends where this handler cannot tell.
    if (named.st_size != FOutputFileEnd) FOutputFileEnd = -1;
    return;
  }
  CloseOutputFile();
  // Read too, to look at the file's end; a file the handler may only write is taken as it is.
  constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC;
  int descriptor = ::open(AFile.c_str(), O_RDWR | kFlags, 0666);
  const bool readable = descriptor >= 0;
  if (descriptor < 0 && errno == EACCES) descriptor = ::open(AFile.c_str(), O_WRONLY | kFlags, 0666);
  struct stat opened {};
  if (descriptor < 0 || ::fstat(descriptor, &opened) != 0) {
    std::string reason = std::strerror(errno);
    if (descriptor >= 0) ::close(descriptor);
    throw rtl::EFOpenError("Cannot open file \"" + AFile + "\". " + reason);
  }
  if (WritesProvisionalTexts() && S_ISREG(opened.st_mode)) {
    // A description of its own, through the descriptor just opened: the same file for sure.
    // Where it cannot be had (a file that takes appends only), entries go in as they are.
    FPositionedFile = ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_WRONLY | O_CLOEXEC);
    FPositionedForkGeneration = os::GetForkGeneration();
  }
  int64_t size = opened.st_size;
  if (readable && size > 0 && S_ISREG(opened.st_mode)) {
    try {
      size = MendTornEnd(descriptor, size, AFile);
    } catch (const rtl::EWriteError&) {
      ::close(descriptor);
      CloseOutputFile();
      throw;
    }
  }
  FOutputFile = descriptor;
  FOutputFileName = AFile;
  FOutputFileDevice = uint64_t(opened.st_dev);
  FOutputFileInode = uint64_t(opened.st_ino);
  FOutputFileEmpty = size == 0;
  FOutputFileEnd = size;
}

size_t TQUVLoggerCustomFileOutputHandler::WholeEntriesLength(std::string_view ATail, bool AFileStart) const {
  const size_t lineEnd = ATail.rfind('\n');
  if (lineEnd != std::string_view::npos) return lineEnd + 1;
  return AFileStart ? 0 : std::string_view::npos;
}

int64_t TQUVLoggerCustomFileOutputHandler::MendTornEnd(int ADescriptor, int64_t ASize, const std::string& AFile) {
  // Most files end whole, which the last few kilobytes show; a longer tail is read only while
  // it holds no entry's end (or too little to finish provisional entries by), up to a bound: a
  // file without one in that much is no log to cut.
  constexpr int64_t kLongestTail = 16 * 1024 * 1024;
  std::string tail;
  std::string finished;
  size_t whole = std::string_view::npos;
  bool finishedWhole = false;
  int64_t from = ASize;
  for (int64_t window = 4096; !finishedWhole && window <= kLongestTail; window *= 4) {
    from = std::max<int64_t>(0, ASize - window);
    tail.resize(size_t(ASize - from));
    for (size_t done = 0; done < tail.size();) {
      const ssize_t n = ::pread(ADescriptor, tail.data() + done, tail.size() - done, off_t(from) + off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ASize;  // unreadable: taken as it is
      done += size_t(n);
    }
    whole = WholeEntriesLength(tail, from == 0);
    if (from == 0 && whole == std::string_view::npos) whole = 0;
    if (whole == std::string_view::npos) continue;
    finished.assign(tail, 0, whole);
    finishedWhole = FPositionedFile < 0 || FinishProvisionalTexts(finished, from == 0);
  }
  // Giving a provisional entry its own text again is what its writer does: harmless while that
  // writer is at work.
  if (finishedWhole) {
    const auto [first, last] = DifferingPart(finished, std::string_view(tail).substr(0, whole));
    [[maybe_unused]] const bool written =
        WriteAt(FPositionedFile, std::string_view(finished).substr(first, last - first), off_t(from) + off_t(first));
  }
  if (whole == tail.size()) return ASize;
  // A file that grew meanwhile has a writer at work, whose entry is not torn but under way.
  struct stat now {};
  if (::fstat(ADescriptor, &now) != 0) return ASize;
  if (now.st_size != ASize) return now.st_size;
  if (whole != std::string_view::npos && ::ftruncate(ADescriptor, off_t(from) + off_t(whole)) == 0)
    return from + int64_t(whole);
  // A file that takes appends only, or no log: the next entry starts on a line of its own.
  static constexpr char kLineEnd[] = "\r\n";
  if (::write(ADescriptor, kLineEnd, 2) == 2) return ASize + 2;
  throw rtl::EWriteError("Cannot write file \"" + AFile + "\". " + std::strerror(errno));
}

void TQUVLoggerCustomFileOutputHandler::CutFailedEntry(size_t AWritten) {
  if (AWritten == 0) return;
  // The descriptor appends: its offset is the end of the bytes this handler wrote last.
  const off_t end = ::lseek(FOutputFile, 0, SEEK_CUR);
  struct stat now {};
  if (end < off_t(AWritten) || ::fstat(FOutputFile, &now) != 0 || now.st_size != end) return;
  // When the cut fails, the next entry's open finds the torn end and mends it.
  [[maybe_unused]] const int cut = ::ftruncate(FOutputFile, end - off_t(AWritten));
}

void TQUVLoggerCustomFileOutputHandler::CloseOutputFile() {
  if (FOutputFile >= 0) ::close(FOutputFile);
  if (FPositionedFile >= 0) ::close(FPositionedFile);
  FOutputFile = -1;
  FPositionedFile = -1;
  FOutputFileName.clear();
}
