#pragma once
// Collects small writes in a buffer and hands them to a stream in large blocks.
#include <string>
#include <string_view>

#include "platform/rtl/Streams.h"

namespace rtl {

class TBufferedWriter {
 public:
  explicit TBufferedWriter(TStream* AStream, size_t ACapacity = 64 * 1024);

  void Write(std::string_view AText) {
    FBuffer.append(AText);
    if (FBuffer.size() >= FCapacity) Flush();
  }
  void Write(char AChar) {
    FBuffer.push_back(AChar);
    if (FBuffer.size() >= FCapacity) Flush();
  }
  void Write(size_t ACount, char AChar) {
    FBuffer.append(ACount, AChar);
    if (FBuffer.size() >= FCapacity) Flush();
  }
  // Writes out what is buffered (EWriteError when the stream takes less). What is not flushed
  // is dropped with the writer, so a failed write leaves no tail behind it.
  void Flush();

 private:
  TStream* FStream;  // not owned
  size_t FCapacity;
  std::string FBuffer;
};

}  // namespace rtl
