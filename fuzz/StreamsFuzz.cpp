// The streams under a series of operations read from the input: what is written is read back.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  rtl::TMemoryStream stream;
  std::vector<uint8_t> model;  // what the stream must hold
  int64_t position = 0;
  // Each operation takes two bytes, an opcode and a count; only a write also takes count payload
  // bytes, clamped to what remains, so header bytes 0, 200 with 5 bytes left write 5.
  for (size_t at = 0; at + 2 <= ASize;) {
    const uint8_t op = AData[at] % 4;
    const size_t count = std::min<size_t>(AData[at + 1], ASize - at - 2);
    const uint8_t* bytes = AData + at + 2;
    at += 2;
    if (op == 0) {  // write
      stream.WriteBuffer(bytes, int64_t(count));
      // Position never exceeds the model's size, since seek, read and resize all clamp it, so a
      // write only grows the model from there.
      if (model.size() < size_t(position) + count) model.resize(size_t(position) + count);
      std::copy(bytes, bytes + count, model.begin() + position);
      position += int64_t(count);
      at += count;
    } else if (op == 1) {  // seek
      // Count 10 on a 50-byte stream lands at 50, not 70.
      position = std::min<int64_t>(int64_t(count) * 7, int64_t(model.size()));
      stream.SetPosition(position);
    } else if (op == 2) {  // read
      std::vector<uint8_t> got(count);
      const int64_t n = stream.Read(got.data(), int64_t(count));
      // Never negative, because position stays within the model; it is zero at the end.
      const int64_t expected = std::min<int64_t>(int64_t(count), int64_t(model.size()) - position);
      FUZZ_CHECK(n == expected);
      FUZZ_CHECK(std::equal(got.begin(), got.begin() + n, model.begin() + position));
      position += n;
    } else {  // resize
      stream.SetSize(int64_t(count) * 3);
      // The model's grown bytes are zero, so later reads require the stream's to be zero too.
      model.resize(size_t(count) * 3);
      position = std::min<int64_t>(position, int64_t(model.size()));
      stream.SetPosition(position);
    }
    FUZZ_CHECK(stream.Size() == int64_t(model.size()));
    FUZZ_CHECK(stream.Position() == position);
  }
  // The whole input, headers included, must round-trip through a string stream unchanged.
  rtl::TStringStream text(AsText(AData, ASize));
  FUZZ_CHECK(text.DataString() == AsText(AData, ASize));
  return 0;
}
