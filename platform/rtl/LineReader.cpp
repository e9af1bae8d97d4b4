/*
 * Reads lines from the stream through one reused buffer. ReadLine calls Start once to handle a
 * byte-order mark, then the UTF-8 or UTF-16 reader scans the bytes between FPos and FEnd and calls
 * Fill when they run out. FSkipLF carries a CR line end over to the next call.
 */
#include "platform/rtl/LineReader.h"

#include <cstring>

#include "platform/rtl/Strings.h"

namespace rtl {

TLineReader::TLineReader(TStream* AStream, size_t ABufferSize)
    : FStream(AStream), FBuffer(std::max<size_t>(ABufferSize, 4)) {}

bool TLineReader::Fill() {
  if (FPos > 0) {
    // Moves the unread bytes to the front so the freed tail can be read into; for example FPos 6
    // and FEnd 10 leave 4 bytes at 0..3 and FEnd 4.
    std::memmove(FBuffer.data(), FBuffer.data() + FPos, FEnd - FPos);
    FEnd -= FPos;
    FPos = 0;
  }
  // The cached CR and LF hits point at the old byte positions, so they are dropped after every
  // fill.
  FNextCR = FNextLF = nullptr;
  const int64_t n = FStream->Read(FBuffer.data() + FEnd, static_cast<int64_t>(FBuffer.size() - FEnd));
  // A full buffer asks for 0 bytes, and that reports false just as the end of the stream does.
  if (n <= 0) return false;
  FEnd += static_cast<size_t>(n);
  return true;
}

void TLineReader::Start() {
  FStarted = true;
  // The buffer holds at least 4 bytes, so 3 always fit; fewer remain only when the stream ends
  // first.
  while (FEnd < 3 && Fill()) {
  }
  const auto* b = reinterpret_cast<const uint8_t*>(FBuffer.data());
  if (FEnd >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    FPos = 3;
  } else if (FEnd >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    FEncoding = leUtf16LE;
    FPos = 2;
  } else if (FEnd >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    FEncoding = leUtf16BE;
    FPos = 2;
  }
}

bool TLineReader::ReadLine(std::string& ALine) {
  ALine.clear();
  if (!FStarted) Start();
  return FEncoding == leUtf8 ? ReadUtf8Line(ALine) : ReadUtf16Line(ALine);
}

const char* TLineReader::Next(char AChar, const char*& ACache, const char* AFrom, const char* AEnd) {
  // A cached hit before AFrom was used up already. One at or after it, or AEnd for none, is still
  // the nearest. In "ab\r\ncd\n" CR is found at 2 and LF at 3; the next line starts at 4, so both
  // are searched again, giving 7 (the end) and 6.
  if (!ACache || ACache < AFrom) {
    const void* hit = std::memchr(AFrom, AChar, static_cast<size_t>(AEnd - AFrom));
    ACache = hit ? static_cast<const char*>(hit) : AEnd;
  }
  return ACache;
}

bool TLineReader::ReadUtf8Line(std::string& ALine) {
  bool any = false;
  for (;;) {
    if (FPos == FEnd && !Fill()) return any;
    if (FSkipLF) {
      FSkipLF = false;
      if (FBuffer[FPos] == '\n') {
        ++FPos;
        continue;
      }
    }
    any = true;
    const char* from = FBuffer.data() + FPos;
    const char* end = FBuffer.data() + FEnd;
    const char* hit = std::min(Next('\r', FNextCR, from, end), Next('\n', FNextLF, from, end));
    ALine.append(from, hit);
    // No line end is left in the buffer, so the bytes are kept and more are read.
    if (hit == end) {
      FPos = FEnd;
      continue;
    }
    // A CR's LF may come next, even after a fill, so the next call skips it.
    FSkipLF = *hit == '\r';
    FPos = static_cast<size_t>(hit - FBuffer.data()) + 1;
    return true;
  }
}

bool TLineReader::ReadUtf16Line(std::string& ALine) {
  FUnits.clear();
  bool any = false;
  for (;;) {
    if (FEnd - FPos < 2 && !Fill()) break;
    // Fill brought only one byte, so it asks again.
    if (FEnd - FPos < 2) continue;  // the second byte of a unit is still to come
    const auto* b = reinterpret_cast<const uint8_t*>(FBuffer.data() + FPos);
    const char16_t unit = FEncoding == leUtf16LE ? char16_t(b[0] | b[1] << 8) : char16_t(b[0] << 8 | b[1]);
    FPos += 2;
    if (FSkipLF) {
      FSkipLF = false;
      if (unit == u'\n') continue;
    }
    any = true;
    if (unit == u'\r' || unit == u'\n') {
      FSkipLF = unit == u'\r';
      break;
    }
    FUnits.push_back(unit);
  }
  ALine = Utf16ToUtf8(FUnits);
  return any;
}

}  // namespace rtl
