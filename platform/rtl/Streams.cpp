/*
 * Implements the byte streams. TStream's Size, ReadBuffer, WriteBuffer and CopyFrom use only the
 * virtual Read, Write and Seek, so a descendant supplies those three and SetSize. The memory
 * streams keep an int64 position over the bytes that Content exposes, and TMemoryStream grows its
 * vector on write. TFileStream passes each call to a POSIX file descriptor. ReplaceFile writes a
 * temporary file beside the target, syncs it and renames it over the target.
 */
#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/Exceptions.h"

namespace rtl {

// ---- TStream

int64_t TStream::Size() {
  // The end seek returns the size, and the last seek puts the position back, so the caller sees no
  // movement; descendants that know their size cheaply override this.
  const int64_t pos = Seek(0, soFromCurrent);
  const int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  // Read may move fewer bytes than asked, so the loop continues; a return of 0 means the stream
  // ended before Count bytes, which is an error here. A Count of 0 or below reads nothing.
  while (done < Count) {
    const int64_t n = Read(p + done, Count - done);
    if (n <= 0) throw EReadError("Stream read error");
    done += n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  // Loops over partial writes; a Write that moves nothing raises EWriteError instead of looping
  // forever.
  while (done < Count) {
    const int64_t n = Write(p + done, Count - done);
    if (n <= 0) throw EWriteError("Stream write error");
    done += n;
  }
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // The whole-source case rewinds Source: a 100-byte Source positioned at 40 copies 100 bytes, not
  // 60. An empty Source copies nothing and returns 0.
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  constexpr int64_t kChunk = 64 * 1024;
  // The buffer is never larger than the copy: 10 bytes allocate 10, while 1 MiB reuses one 64 KiB
  // buffer 16 times.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(Count, kChunk)));
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = std::min(Count - done, kChunk);
    // ReadBuffer throws when Source runs short, so done counts only bytes that were written.
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}

// ---- TCustomMemoryStream

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count) {
  const std::span<const uint8_t> bytes = Content();
  const int64_t size = static_cast<int64_t>(bytes.size());
  // Seek allows negative positions and positions past the end; reading from either returns 0,
  // which ReadBuffer turns into EReadError.
  if (Count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  // With 10 bytes, position 7 and Count 5, n is 3.
  const int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, bytes.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Any resulting position is accepted; only overflow is refused. Seek(-3, soFromEnd) on 10 bytes
  // gives 7.
  const int64_t base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPosition : Size();
  int64_t position;
  if (__builtin_add_overflow(base, Offset, &position)) throw EStreamError("Invalid stream position");
  FPosition = position;
  return FPosition;
}

// ---- TMemoryStream

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  int64_t end;
  // A negative position or an overflowing end writes nothing and returns 0, which WriteBuffer
  // reports as a write error.
  if (Count <= 0 || FPosition < 0 || __builtin_add_overflow(FPosition, Count, &end)) return 0;
  // Writing past the end fills the gap with zeros: writing 3 bytes at position 12 of a 10-byte
  // stream gives 15 bytes, with bytes 10 and 11 zero. Growing may reallocate, so earlier Memory()
  // pointers go stale.
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t ASize) {
  // A negative size empties the stream, and the position is pulled back to the new end when it
  // lies beyond it.
  FData.resize(static_cast<size_t>(std::max<int64_t>(ASize, 0)));
  if (FPosition > Size()) FPosition = Size();
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* AStream) const {
  // Writes at AStream's own position, whatever this stream's position is.
  AStream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::LoadFromStream(TStream* AStream) {
  AStream->SetPosition(0);
  const int64_t size = AStream->Size();
  TBytes data(static_cast<size_t>(size));
  // The bytes go into a new vector that replaces FData only after ReadBuffer succeeds, so a failed
  // read keeps the old content and position.
  AStream->ReadBuffer(data.data(), size);
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& AFileName) const {
  TFileStream file(AFileName, fmCreate);
  SaveToStream(&file);
}

void TMemoryStream::LoadFromFile(const std::string& AFileName) {
  TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

// ---- TStringStream

std::string TStringStream::ReadString(int64_t ACount) {
  const int64_t n = std::max<int64_t>(0, std::min(ACount, Size() - std::max<int64_t>(FPosition, 0)));
  std::string s(static_cast<size_t>(n), '\0');
  s.resize(static_cast<size_t>(Read(s.data(), n)));
  return s;
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& AFileName, uint16_t AMode) : FFileName(AFileName) {
  // fmCreate sets the whole high byte, so all of its bits are tested; the access modes and share
  // flags never match it.
  if ((AMode & fmCreate) == fmCreate) {
    // The mode 0666 is reduced by the process umask, and O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    FHandle = ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + AFileName + "\". " + std::strerror(errno));
    return;
  }
  int flags = O_RDONLY;
  // The low two bits choose access: 0 read, 1 write, 2 read and write, and 3 falls back to
  // read-only.
  if ((AMode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((AMode & 3) == fmOpenReadWrite) flags = O_RDWR;
  FHandle = ::open(AFileName.c_str(), flags | O_CLOEXEC);
  if (FHandle >= 0) {
    struct stat st {};
    // POSIX lets a directory be opened read-only, so it is refused here. errno is set after close
    // so that the reason reported is "Is a directory".
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      errno = EISDIR;
    }
  }
  if (FHandle < 0)
    throw EFOpenError("Cannot open file \"" + AFileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  ssize_t n;
  // Calls interrupted by a signal are retried; any other error returns 0, which callers cannot
  // tell from end of file.
  do n = ::read(FHandle, Buffer, static_cast<size_t>(Count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  ssize_t n;
  do n = ::write(FHandle, Buffer, static_cast<size_t>(Count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soFromBeginning ? SEEK_SET : Origin == soFromCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  // A seek to a negative offset fails in lseek, so unlike a memory stream a file stream never sits
  // before 0.
  if (pos < 0) throw EStreamError("Invalid stream position");
  return pos;
}

int64_t TFileStream::Size() {
  struct stat st {};
  // Overrides the seeking Size of TStream; a failed fstat reports 0.
  if (::fstat(FHandle, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(int64_t ASize) {
  // Growing with ftruncate fills with zeros; the position is moved back when it lies past a shrunk
  // end.
  if (::ftruncate(FHandle, static_cast<off_t>(ASize)) != 0) throw EWriteError("Stream write error");
  if (Position() > ASize) SetPosition(ASize);
}

void ReplaceFile(const std::string& AFileName, std::string_view ABytes) {
  // Unique per process and call, so that concurrent saves of one file never share it.
  static std::atomic<uint64_t> saves{0};
  // For process 1234 the first call writes "<name>.~1234.0.tmp". The file sits in the target's
  // directory, so the rename stays on one filesystem.
  const std::string temporary =
      AFileName + ".~" + std::to_string(::getpid()) + "." + std::to_string(saves.fetch_add(1)) + ".tmp";
  // Removes the temporary file and throws, so it never returns. errno is read as its argument
  // before unlink can change it.
  const auto fail = [&](int AError) {
    ::unlink(temporary.c_str());
    throw EFCreateError("Cannot create file \"" + AFileName + "\". " + std::strerror(AError));
  };
  const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) fail(errno);
  // Handles partial writes and retries writes interrupted by a signal.
  for (size_t done = 0; done < ABytes.size();) {
    const ssize_t written = ::write(handle, ABytes.data() + done, ABytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int error = errno;
      ::close(handle);
      fail(error);
    }
    done += static_cast<size_t>(written);
  }
  // Syncing before the rename puts the new bytes on disk before the name points to them.
  if (::fsync(handle) != 0) {
    const int error = errno;
    ::close(handle);
    fail(error);
  }
  // close can report a delayed write error, so its result is checked too.
  if (::close(handle) != 0) fail(errno);
  if (::rename(temporary.c_str(), AFileName.c_str()) != 0) fail(errno);
}

}  // namespace rtl
