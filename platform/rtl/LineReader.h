#pragma once
// Reads a stream line by line through a buffer of its own, so a large stream is never held in
// memory as a whole. A byte-order mark at the stream's position selects UTF-8, UTF-16 LE or
// UTF-16 BE (and is skipped); without one the bytes are taken as UTF-8 and handed on as they
// are, without checking or re-encoding them. Lines end at CR LF, LF or CR.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"

namespace rtl {

enum TLineEncoding : uint8_t { leUtf8, leUtf16LE, leUtf16BE };

class TLineReader {
 public:
  explicit TLineReader(TStream* AStream, size_t ABufferSize = 64 * 1024);

  // The next line without its end, as UTF-8; false when the stream has no more lines (a last
  // line without an end counts, an end at the very end adds no empty line). UTF-16 lines are
  // converted; an odd byte at the end of a UTF-16 stream is dropped.
  bool ReadLine(std::string& ALine);
  // Known after the first ReadLine.
  TLineEncoding Encoding() const { return FEncoding; }

 private:
  bool Fill();  // keeps unread bytes; false when nothing more came
  void Start();
  bool ReadUtf8Line(std::string& ALine);
  bool ReadUtf16Line(std::string& ALine);
  const char* Next(char AChar, const char*& ACache, const char* AFrom, const char* AEnd);

  TStream* FStream;  // not owned
  std::vector<char> FBuffer;
  size_t FPos = 0, FEnd = 0;
  bool FStarted = false;
  bool FSkipLF = false;  // the last line ended in CR: an LF right after it belongs to it
  TLineEncoding FEncoding = leUtf8;
  // The next CR and LF found in the buffer, so each byte is searched once however lines end.
  const char* FNextCR = nullptr;
  const char* FNextLF = nullptr;
  std::u16string FUnits;
};

}  // namespace rtl
