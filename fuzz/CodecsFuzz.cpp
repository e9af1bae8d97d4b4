// Base64, hexadecimal and picture helpers: encodings round-trip, decoders refuse with the
// conversion error only.
#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  using TUtils = TQUVLoggerUtils;
  const std::string_view text = AsText(AData, ASize);
  const rtl::TBytes bytes(AData, AData + ASize);
  FUZZ_CHECK(TUtils::Decode64Bytes(TUtils::Encode64Bytes(bytes)) == bytes);
  FUZZ_CHECK(TUtils::Decode64String(TUtils::Encode64String(text)) == text);
  // Any text decodes to something, whose encoding decodes to the same again.
  const rtl::TBytes decoded = TUtils::Decode64Bytes(text);
  FUZZ_CHECK(TUtils::Decode64Bytes(TUtils::Encode64Bytes(decoded)) == decoded);
  const int digits = ASize > 0 ? 1 + AData[0] % 8 : 2;
  try {
    const rtl::TBytes fromHex = TUtils::HexStrToBytes(text, digits);
    FUZZ_CHECK(fromHex.size() == text.size() / size_t(digits));
  } catch (const rtl::EConvertError&) {
  }
  try {
    TUtils::HexStringToByteStream(text, digits);
  } catch (const rtl::EConvertError&) {
  }
  const std::string picture = TUtils::ExtractPicture(text);
  FUZZ_CHECK(picture.size() <= text.size());
  FUZZ_CHECK(TUtils::StripHTML(std::string(text)).size() <= 2 * text.size());
  return 0;
}
