#pragma once
// A file written in full before it replaces another: the bytes go to a temporary file beside
// the target, which Commit renames over the target. Until Commit has succeeded the old file
// stays as it was; a replacement that is not committed removes its temporary file.
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Streams.h"

namespace rtl {

class TFileReplacement : public TStream {
  QUV_CLASS(TFileReplacement, TStream)
 public:
  // EFCreateError 'Cannot create file "<AFileName>". <reason>' when the folder takes no file;
  // a write that fails raises the same.
  explicit TFileReplacement(const std::string& AFileName);
  ~TFileReplacement() override;
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override { return FStream->Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FStream->Seek(Offset, Origin); }
  int64_t Size() override { return FStream->Size(); }
  void SetSize(int64_t ASize) override { FStream->SetSize(ASize); }

  // Puts the written bytes on disk and in the target's place, keeping the old file's
  // permissions; EFCreateError when that fails (the old file then stays). The stream takes
  // no more bytes after it.
  void Commit();
  const std::string& FileName() const { return FFileName; }
  const std::string& TemporaryFileName() const { return FTemporaryName; }

  // Removes the temporary files that replacements of AFileName left behind when their process
  // ended before Commit (a kill); those of live processes stay.
  static void RemoveLeftovers(const std::string& AFileName);

  // For tests: runs before every write with the bytes written so far; what it raises is that
  // write's failure.
  static inline std::function<void(int64_t)> BeforeWrite;

 private:
  std::string FFileName, FTemporaryName;
  std::unique_ptr<TFileStream> FStream;
  int64_t FWritten = 0;
  bool FCommitted = false;
};

}  // namespace rtl
