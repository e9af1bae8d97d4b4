#pragma once
// What the UI logger tests share: a handler that keeps the records, the picture bytes of an
// entry, and the fields every picture entry carries.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/Streams.h"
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

struct TPictureCase {
  const char* Name;
  rtti::TValue Value;
  bool Picture;
};

template <class TLogger>
void ExpectIsPicture(TLogger& ALogger, std::initializer_list<TPictureCase> ACases) {
  for (const TPictureCase& c : ACases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ALogger.IsPicture(c.Value), c.Picture);
  }
}

// The bytes of AValue's stream, which starts at position 0; GetPictureAsString gives the same.
template <class TLogger>
std::string SavedPicture(TLogger& ALogger, const rtti::TValue& AValue) {
  std::unique_ptr<rtl::TStream> stream = ALogger.GetPictureAsStream(AValue);
  if (!stream) {
    ADD_FAILURE() << "no picture stream";
    return {};
  }
  EXPECT_EQ(stream->Position(), 0);
  rtl::TStringStream copy;
  copy.CopyFrom(stream.get(), 0);
  EXPECT_EQ(ALogger.GetPictureAsString(AValue), copy.DataString());
  return copy.DataString();
}

// Values without an image: no stream, no text.
template <class TLogger>
void ExpectNoImage(TLogger& ALogger, std::initializer_list<rtti::TValue> AValues) {
  for (const rtti::TValue& value : AValues) {
    EXPECT_FALSE(ALogger.GetPictureAsStream(value));
    EXPECT_EQ(ALogger.GetPictureAsString(value), "");
  }
}

// A unit's QUVLogger: the same object every time, not the default logger, with the one
// console handler of a new logger.
template <class TLogger>
void ExpectOwnSingleton(TLogger* (*AQUVLogger)()) {
  TLogger* logger = AQUVLogger();
  EXPECT_EQ(AQUVLogger(), logger);
  EXPECT_NE(static_cast<TQUVCustomLogger*>(logger), QUVDefaultLogger());
  ASSERT_EQ(logger->ManagedOutputHandlers().size(), 1u);
  EXPECT_TRUE(logger->ManagedOutputHandlers()[0]->template Is<TQUVLoggerConsoleOutputHandler>());
  EXPECT_TRUE(logger->OutputHandlers().empty());
}

// Raises in every entry it is given.
class TRaisingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TRaisingHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override { throw rtl::EInOutError("handler failed"); }
};

}  // namespace uiloggers::test
