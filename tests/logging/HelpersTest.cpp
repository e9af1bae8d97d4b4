// Values, strings, objects and typed values that log themselves through the default logger.
#include "logging/QUVLoggingHelpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tests/logging/LoggingTestHandlers.h"

namespace {

// What does not compile: a char, nullptr and pointers to anything but an object.
template <class T>
concept CanLogInfo = requires(const T& AValue) { LogInfo(AValue); };
// Checks the format form in the same way, with a fixed format string.
template <class T>
concept CanLogInfoFormat = requires(const T& AValue) { LogInfoFormat(AValue, "{%s}"); };
static_assert(!CanLogInfo<char> && !CanLogInfoFormat<char>);
static_assert(!CanLogInfo<std::nullptr_t> && !CanLogInfoFormat<std::nullptr_t>);
// The only pointers accepted are pointers to TObject; the others are rejected at compile time.
static_assert(!CanLogInfo<int*> && !CanLogInfo<const void*> && !CanLogInfoFormat<double*>);
static_assert(!CanLogInfo<wchar_t> && !CanLogInfo<char16_t>);
// Every integer width is accepted, including 64-bit unsigned.
static_assert(CanLogInfo<int8_t> && CanLogInfo<long> && CanLogInfo<long long> && CanLogInfo<unsigned long long>);
static_assert(CanLogInfo<const char*> && CanLogInfo<char[4]> && CanLogInfo<std::string_view>);
static_assert(CanLogInfo<rtl::TObject*> && CanLogInfo<const rtl::TObject*> && CanLogInfo<rtti::TValue>);

class THelperPair : public rtl::TObject {
  QUV_CLASS(THelperPair, rtl::TObject)
 public:
  // A and B become properties in SetUp, and object logging reads them.
  int A = 1;
  int B = 2;
};

using TDefaultLogger = TQUVSingletonHelper<TQUVCustomLogger>;

// The default logger with the recorder in place of its console handler.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static flag makes the properties register only once, however many tests run.
    static const bool registered = [] {
      rtti::RegisterClass<THelperPair>().Property("A", &THelperPair::A).Property("B", &THelperPair::B);
      return true;
    }();
    (void)registered;
    // Each test gets a fresh default logger, so entry IDs start again from 0, and the recorder
    // replaces the console handler.
    TDefaultLogger::ReleaseInstance();
    QUVDefaultLogger()->UnregisterAllOutputHandlers();
    QUVDefaultLogger()->RegisterOutputHandler(&FRecorder);
  }
  // Releasing the logger here means the singleton never keeps a pointer to the recorder after the
  // recorder is destroyed.
  void TearDown() override { TDefaultLogger::ReleaseInstance(); }

  // Requires at least one record to exist.
  const TQUVLoggerOutputInformation& Last() const { return FRecorder.Records.back(); }

  TRecordingHandler FRecorder;
};

TEST_F(Helpers, EachTypeGoesAsItsTableSays) {
  const char* cString = "c text";
  const char* noString = nullptr;
  struct TCase {
    std::function<void()> Log;
    const char* TypeName;
    const char* Text;
  };
  // Values up to 16 bits and int are logged as Integer, while uint32 4000000000 is beyond that
  // range and is logged as Int64. A null C string logs as an empty string, and a TValue keeps its
  // own type name.
  const TCase cases[] = {
      {[] { LogInfo(int8_t{-5}); }, "Integer", "-5"},
      {[] { LogInfo(uint8_t{200}); }, "Integer", "200"},
      {[] { LogInfo(int16_t{-300}); }, "Integer", "-300"},
      {[] { LogInfo(uint16_t{60000}); }, "Integer", "60000"},
      {[] { LogInfo(-7); }, "Integer", "-7"},
      {[] { LogInfo(uint32_t{4000000000u}); }, "Int64", "4000000000"},
      {[] { LogInfo(-1L); }, "Int64", "-1"},
      {[] { LogInfo(1LL << 40); }, "Int64", "1099511627776"},
      {[] { LogInfo(std::numeric_limits<unsigned long long>::max()); }, "UInt64", "18446744073709551615"},
      {[] { TQUVLoggerNativeUIntHelper::LogInfo(uintptr_t{4000000000u}); }, "UInt64", "4000000000"},
      {[] { LogInfo(true); }, "Boolean", "True"},
      {[] { LogInfo(TQUVByteBool(2)); }, "Boolean", "True"},
      {[] { LogInfo(TQUVLongBool(-1)); }, "Boolean", "True"},
      {[] { LogInfo(TQUVWordBool(0)); }, "Boolean", "False"},
      {[] { LogInfo(2.5); }, "Double", "2.5"},
      {[] { LogInfo(2.5L); }, "Extended", "2.5"},
      {[] { LogInfo(rtl::TDateTime{46000.5}); }, "Double", "46000.5"},
      {[] { LogInfo("literal"); }, "string", "literal"},
      {[&] { LogInfo(cString); }, "string", "c text"},
      {[&] { LogInfo(noString); }, "string", ""},
      {[] { LogInfo(std::string_view("view")); }, "string", "view"},
      {[] { LogInfo(std::string("text")); }, "string", "text"},
      {[] { LogInfo(rtti::TValue(int16_t{3})); }, "SmallInt", "3"},  // a typed value as it is
  };
  for (const TCase& c : cases) {
    const size_t before = FRecorder.Records.size();
    c.Log();
    // Each call adds exactly one record.
    ASSERT_EQ(FRecorder.Records.size(), before + 1) << c.Text;
    EXPECT_EQ(Last().Values.at(0).TypeName(), c.TypeName) << c.Text;
    EXPECT_EQ(Last().Values.at(0).ToString(), c.Text);
    EXPECT_EQ(Last().LogLevel, TQUVLoggerLogLevel::Info);
  }
}

TEST_F(Helpers, LevelsColoursAndFormats) {
  // A warning carries a default colour, and explicit output parameters such as 0x12345678 replace
  // it.
  LogWarning(1.5f);
  EXPECT_EQ(Last().LogLevel, TQUVLoggerLogLevel::Warning);
  EXPECT_EQ(Last().OutputParameters.Color, 0xFFFFA500u);
  EXPECT_EQ(Last().Values.at(0).TypeName(), "Single");
  TQUVLoggerSingleHelper::LogError(1.5f, TQUVLoggerOutputParameters::Create(0x12345678));
  EXPECT_EQ(Last().LogLevel, TQUVLoggerLogLevel::Error);
  EXPECT_EQ(Last().OutputParameters.Color, 0x12345678u);
  LogCustom(3);
  EXPECT_EQ(Last().OutputParameters.Color, 0xFFF0F8FFu);

  // The format is kept and the value is put into it, so 7 with "{%d} items" gives "[Value: 7
  // items]".
  LogInfoFormat(7, "{%d} items");
  EXPECT_EQ(Last().Format, "{%d} items");
  ASSERT_EQ(Last().Values.size(), 1u);
  EXPECT_EQ(Last().Values[0].ToString(), "7");
  EXPECT_EQ(Last().ValueOutput, "[Value: 7 items]");
  LogTraceFormat("abc", "<{%s}>", TQUVLoggerOutputParameters::Create(5));
  EXPECT_EQ(Last().LogLevel, TQUVLoggerLogLevel::Trace);
  EXPECT_EQ(Last().OutputParameters.Color, 5u);
  EXPECT_EQ(Last().ValueOutput, "[Value: <abc>]");
}

TEST_F(Helpers, ObjectsTakeTheirPropertyNames) {
  THelperPair pair;
  // Logging an object writes an error entry followed by a record for the named property B, whose
  // ID "0.1" places it under entry 0.
  LogError(&pair, {"B"});
  ASSERT_EQ(FRecorder.Records.size(), 2u);
  EXPECT_EQ(FRecorder.Records[0].LogLevel, TQUVLoggerLogLevel::Error);
  EXPECT_EQ(FRecorder.Records[1].ValueNames, (TQUVLoggerStringArray{"B"}));
  EXPECT_EQ(FRecorder.Records[1].ID, "0.1");
  const THelperPair& constPair = pair;
  LogDebug(&constPair, TQUVLoggerOutputParameters::Create(9));
  // With no names given, the count rises from 2 to 5.
  EXPECT_EQ(FRecorder.Records.size(), 5u);  // every member without names
  EXPECT_EQ(Last().OutputParameters.Color, 9u);
}

TEST_F(Helpers, TheLoggerDecides) {
  // The value 5 yields no record while 50 does, so this validation lets only out-of-range values
  // through.
  const QUVLoggerRangeValidation smallNumbers(0, 10, false, TQUVLoggerLogLevel::All, "");
  LogInfo(5, {&smallNumbers});
  LogInfo(50, {&smallNumbers});
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  EXPECT_EQ(Last().Values.at(0).ToString(), "50");

  // With only Error allowed, Info is dropped, and once the logger is inactive Error is dropped as
  // well, so the count stays at 1.
  QUVDefaultLogger()->SetLogLevelFilters({TQUVLoggerLogLevel::Error});
  LogInfo(1);
  QUVDefaultLogger()->SetActive(false);
  LogError(2);
  EXPECT_EQ(FRecorder.Records.size(), 1u);
}

TEST(HelpersDefaultLogger, IsMadeOnFirstUse) {
  TDefaultLogger::ReleaseInstance();
  LogWarning(1.5f);  // makes the default logger, which writes it to the console
  TRecordingHandler recorder;
  QUVDefaultLogger()->UnregisterAllOutputHandlers();
  QUVDefaultLogger()->RegisterOutputHandler(&recorder);
  LogInfo(2);
  ASSERT_EQ(recorder.Records.size(), 1u);
  EXPECT_EQ(recorder.Records[0].ID, "1");  // the same logger took the first entry
  // Released so that the singleton does not keep the local recorder registered after it is
  // destroyed.
  TDefaultLogger::ReleaseInstance();
}

}  // namespace
