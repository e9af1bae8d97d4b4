#pragma once
// What the UI logger tests share: a handler that keeps the records, the picture bytes of an
// entry, and the fields every picture entry carries.
#include <gtest/gtest.h>

#include <string>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingUtils.h"
#include "tests/logging/LoggingTestHandlers.h"

namespace uiloggers::test {

// The bytes a "{%pichex}" value carries: upper-case hexadecimal, two digits a byte, between
// the picture marks.
inline std::string PictureBytes(const TQUVLoggerOutputInformation& ARecord) {
  const std::string hex = TQUVLoggerUtils::ExtractPicture(ARecord.ValueOutput);
  EXPECT_EQ(ARecord.ValueOutput, "[Value: #BEGINPIC#" + hex + "#ENDPIC#]");
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(hex.size() % 2, 0u);
  const rtl::TBytes bytes = TQUVLoggerUtils::HexStrToBytes(hex, 2);
  return std::string(bytes.begin(), bytes.end());
}

// A picture entry: format "{%pichex}", level All, no colour, the given id.
inline void ExpectPictureEntry(const TQUVLoggerOutputInformation& ARecord, int AID) {
  EXPECT_EQ(ARecord.Format, "{%pichex}");
  EXPECT_EQ(ARecord.LogLevel, TQUVLoggerLogLevel::All);
  EXPECT_EQ(ARecord.OutputParameters.Color, 0u);
  EXPECT_EQ(ARecord.ID, std::to_string(AID));
}

// Little-endian reads of a file's header fields.
inline uint32_t U32At(const std::string& ABytes, size_t AOffset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(ABytes.at(AOffset + size_t(i)));
  return v;
}
inline uint16_t U16At(const std::string& ABytes, size_t AOffset) {
  return uint16_t(uint8_t(ABytes.at(AOffset)) | uint8_t(ABytes.at(AOffset + 1)) << 8);
}

// The fields of a logger the tests look at.
template <class TLogger>
class TTestUILogger : public TLogger {
 public:
  using TLogger::GetPictureAsStream;
  using TLogger::GetPictureAsString;
  using TLogger::IsPicture;
  int32_t RootID() const { return this->FRootID; }
};

// Raises in every entry it is given.
class TRaisingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TRaisingHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override { throw rtl::EInOutError("handler failed"); }
};

}  // namespace uiloggers::test
