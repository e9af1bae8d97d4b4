#pragma once
// Byte streams: a position over a sequence of bytes that can be read, written and resized.
// TMemoryStream keeps the bytes in memory, TBytesStream and TStringStream expose them as bytes
// or as a UTF-8 text, TFileStream reads and writes a file.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Object.h"

namespace rtl {

using TBytes = std::vector<uint8_t>;

enum TSeekOrigin : uint8_t { soFromBeginning, soFromCurrent, soFromEnd };

class TStream : public TObject {
  QUV_CLASS(TStream, TObject)
 public:
  // Read and Write move up to Count bytes and return how many moved (0 at the end or for a
  // Count of 0 or below).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t APosition) { Seek(APosition, soFromBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t ASize) = 0;

  // All Count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  void WriteBuffer(std::string_view AText) { WriteBuffer(AText.data(), static_cast<int64_t>(AText.size())); }
  // Copies Count bytes from Source's position; a Count of 0 or below copies the whole of Source
  // from its start. Returns the bytes copied; raises EReadError when Source ends early.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

// Reading and seeking over bytes held in memory; a descendant says where they are.
class TCustomMemoryStream : public TStream {
  QUV_CLASS(TCustomMemoryStream, TStream)
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  // EStreamError "Invalid stream position" when the position would leave the 64-bit range.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(Content().size()); }

 protected:
  virtual std::span<const uint8_t> Content() const = 0;
  int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  QUV_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;

  int64_t Write(const void* Buffer, int64_t Count) override;
  void SetSize(int64_t ASize) override;  // new bytes are zero; the position is kept

  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  void Clear();
  // Whole content, whatever the position; loading replaces it and leaves the position at 0.
  void SaveToStream(TStream* AStream) const;
  void LoadFromStream(TStream* AStream);
  void SaveToFile(const std::string& AFileName) const;
  void LoadFromFile(const std::string& AFileName);

 protected:
  std::span<const uint8_t> Content() const override { return FData; }
  TBytes FData;
};

class TBytesStream : public TMemoryStream {
  QUV_CLASS(TBytesStream, TMemoryStream)
 public:
  TBytesStream() = default;
  explicit TBytesStream(TBytes ABytes) { FData = std::move(ABytes); }
  const TBytes& Bytes() const { return FData; }
};

// Text as UTF-8 bytes.
class TStringStream : public TBytesStream {
  QUV_CLASS(TStringStream, TBytesStream)
 public:
  TStringStream() = default;
  explicit TStringStream(std::string_view AText) : TBytesStream(TBytes(AText.begin(), AText.end())) {}
  std::string DataString() const { return std::string(FData.begin(), FData.end()); }
  void WriteString(std::string_view AText) { WriteBuffer(AText); }
  // Up to ACount bytes from the position.
  std::string ReadString(int64_t ACount);
};

// File open modes; the share flags are accepted for compatibility and not enforced.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,  // create or truncate, then read and write
};

class TFileStream : public TStream {
  QUV_CLASS(TFileStream, TStream)
 public:
  // Raises EFCreateError 'Cannot create file "<name>". <reason>' or EFOpenError
  // 'Cannot open file "<name>". <reason>'.
  TFileStream(const std::string& AFileName, uint16_t AMode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t ASize) override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

// Writes ABytes into a new file beside AFileName and renames it over AFileName, so that readers
// see the old or the new content whole and a failed write keeps the old file. EFCreateError
// when the file cannot be written.
void ReplaceFile(const std::string& AFileName, std::string_view ABytes);

}  // namespace rtl
