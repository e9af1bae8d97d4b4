// The frames in a page's bytes, as its connection takes them: the same frames, in the same order
// and with the same end, however the bytes are split as they arrive; every frame within its
// caps, of a known opcode, without a reserved bit, a control frame unfragmented; a refusal with
// the close code 1002 or 1009; fewer bytes waiting than the largest frame allowed; and every
// frame, encoded again as a server sends it and as a page sends it, reads back the same.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"

namespace {

using TReader = TQUVLoggerBrowserFrameReader;

struct TFrame {
  uint8_t Opcode;
  bool IsFin;
  rtl::TBytes Payload;
  bool operator==(const TFrame&) const = default;
};

struct TOutcome {
  std::vector<TFrame> Frames;
  bool Refused = false;
  size_t Waiting = 0;
  bool operator==(const TOutcome&) const = default;
};

// The largest frame allowed: the longest header (64-bit length and masking key) and payload.
constexpr size_t kLargestFrame = 14 + TReader::MaxPayloadLength;

// Every frame of AReader's bytes so far.
void Drain(TReader& AReader, TOutcome& AOutcome) {
  std::unique_ptr<TQUVLoggerBrowserFrame> frame;
  for (;;) {
    switch (AReader.Next(frame)) {
      case TReader::frMore:
        FUZZ_CHECK(AReader.Waiting() < kLargestFrame);
        AOutcome.Waiting = AReader.Waiting();
        return;
      case TReader::frRefused:
        FUZZ_CHECK(AReader.RefusalCode() == 1002 || AReader.RefusalCode() == 1009);
        AOutcome.Refused = true;
        AOutcome.Waiting = 0;
        return;
      case TReader::frFrame:
        FUZZ_CHECK(frame->IsMasked());
        FUZZ_CHECK(frame->PayloadLength() == frame->UnmaskedPayload().size());
        FUZZ_CHECK(frame->PayloadLength() <= TReader::MaxPayloadLength);
        FUZZ_CHECK(frame->Opcode() < fopClose || (frame->PayloadLength() <= 125 && frame->IsFin()));
        FUZZ_CHECK(frame->Opcode() <= fopBinary || (frame->Opcode() >= fopClose && frame->Opcode() <= fopPong));
        AOutcome.Frames.push_back({frame->Opcode(), frame->IsFin(), frame->UnmaskedPayload()});
    }
  }
}

// The bytes in pieces of the sizes ASizes gives in turn (cycling), each piece drained.
TOutcome Read(const uint8_t* AData, size_t ASize, const std::vector<size_t>& ASizes) {
  TReader reader;
  TOutcome outcome;
  for (size_t at = 0, turn = 0; at < ASize; ++turn) {
    const size_t piece = std::min(ASize - at, ASizes[turn % ASizes.size()]);
    reader.Append(AData + at, piece);
    at += piece;
    Drain(reader, outcome);
  }
  return outcome;
}

// AFrame as a page sends it, masked with AKey.
rtl::TBytes ClientBytes(const TFrame& AFrame, const uint8_t (&AKey)[4]) {
  rtl::TBytes bytes{static_cast<uint8_t>(AFrame.Opcode | (AFrame.IsFin ? Fin : 0))};
  const uint64_t length = AFrame.Payload.size();
  if (length <= 125) {
    bytes.push_back(static_cast<uint8_t>(0x80 | length));
  } else if (length <= 65535) {
    bytes.insert(bytes.end(), {0x80 | 126, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  } else {
    bytes.push_back(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
  }
  bytes.insert(bytes.end(), AKey, AKey + 4);
  for (size_t i = 0; i < length; ++i) bytes.push_back(AFrame.Payload[i] ^ AKey[i % 4]);
  return bytes;
}

void CheckRoundTrips(const TFrame& AFrame) {
  const auto opcode = static_cast<TQUVLoggerBrowserFrameOpcode>(AFrame.Opcode);
  const rtl::TBytes server = TQUVLoggerBrowserFrame(opcode, AFrame.Payload, AFrame.IsFin).ToBuffer();
  // The shortest length form, and never masked.
  const size_t length = AFrame.Payload.size();
  FUZZ_CHECK(server.size() == length + (length <= 125 ? 2 : length <= 65535 ? 4 : 10));
  TQUVLoggerBrowserFrame::THeader header;
  FUZZ_CHECK(TQUVLoggerBrowserFrame::ReadHeader(server.data(), server.size(), header));
  FUZZ_CHECK(!header.IsMasked && header.Opcode == AFrame.Opcode && header.IsFin == AFrame.IsFin);
  const auto back = TQUVLoggerBrowserFrame::FromBuffer(server);
  FUZZ_CHECK(back->UnmaskedPayload() == AFrame.Payload);

  const uint8_t key[4] = {0xA5, 0x00, 0x3C, 0xFF};
  const rtl::TBytes client = ClientBytes(AFrame, key);
  TReader reader;
  reader.Append(client.data(), client.size());
  TOutcome again;
  Drain(reader, again);
  FUZZ_CHECK(again.Frames.size() == 1 && again.Frames[0] == AFrame && again.Waiting == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The first bytes choose how the rest arrives: piece sizes from 1 to 256 bytes.
  std::vector<size_t> sizes;
  while (ASize > 0 && sizes.size() < 4) {
    sizes.push_back(1 + AData[0]);
    ++AData;
    --ASize;
  }
  if (sizes.empty()) return 0;
  const TOutcome whole = Read(AData, ASize, {ASize == 0 ? 1 : ASize});
  FUZZ_CHECK(Read(AData, ASize, sizes) == whole);
  for (const TFrame& frame : whole.Frames) CheckRoundTrips(frame);
  return 0;
}
