/*
 * The buffer is reserved to its capacity when the writer is made; Flush hands it to the stream in
 * one call and skips an empty buffer.
 */
#include "platform/rtl/BufferedWriter.h"

namespace rtl {

TBufferedWriter::TBufferedWriter(TStream* AStream, size_t ACapacity) : FStream(AStream), FCapacity(ACapacity) {
  FBuffer.reserve(ACapacity);
}

void TBufferedWriter::Flush() {
  if (FBuffer.empty()) return;
  FStream->WriteBuffer(FBuffer);
  FBuffer.clear();
}

}  // namespace rtl
