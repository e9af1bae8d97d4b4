/*
 * Checks the binary stream form of a logger's configuration against bytes built by hand. Each
 * record begins with the TPF0 signature: one record for the logger, then for each handler a class
 * record naming its class followed by a handler record with its values. The helpers below compose
 * those records, so a test can state an exact stream, damage one part, or cut it. Loads must skip
 * unknown classes and properties, end with EReadError when a stream stops inside a record, and
 * keep what was loaded before the failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/os/ProcessInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtti/ComponentStream.h"
#include "tests/logging/ConfigurationTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

// One length byte, then the text, so only texts shorter than 256 bytes can be written this way.
std::string Short(const std::string& AText) { return std::string(1, static_cast<char>(AText.size())) + AText; }
// Four bytes, least significant first: Int32(10) gives 0A 00 00 00.
std::string Int32(int32_t AValue) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<uint32_t>(AValue) >> (8 * i));
  return bytes;
}
// A single zero byte, which closes a set, a record's entries or the record.
const std::string End(1, '\0');
// A whole record: the TPF0 signature, the class name, a zero byte, the entries, and two closing
// zero bytes.
std::string Record(const std::string& AClass, const std::string& AEntries) {
  return "TPF0" + Short(AClass) + End + AEntries + End + End;
}
// A property path, the tag byte the saver writes before a short text, and the text itself.
std::string Text(const std::string& APath, const std::string& AText) { return Short(APath) + "\x06" + Short(AText); }
// A property path, the set tag, each member name, and a zero byte closing the set.
std::string Set(const std::string& APath, std::initializer_list<std::string> ANames) {
  std::string bytes = Short(APath) + "\x0B";
  for (const std::string& name : ANames) bytes += Short(name);
  return bytes + End;
}

// Saves the logger to a memory stream and returns the raw bytes.
std::string Saved(TQUVCustomLogger& ALogger) {
  rtl::TStringStream stream;
  ALogger.SaveConfigurationToStream(stream);
  return stream.DataString();
}

void Load(TQUVCustomLogger& ALogger, const std::string& ABytes) {
  rtl::TStringStream stream(ABytes);
  ALogger.LoadConfigurationFromStream(nullptr, stream);
}

// The record that names a handler's class before its values; the name entry is left out for an
// unnamed handler, and Managed is written as one of two tag bytes.
std::string ClassRecord(const std::string& AClass, const std::string& AName, bool AManaged) {
  return Record("TQUVLoggerBaseOutputHandlerClassSaver",
                Text("OutputHandlerClassName", AClass) + (AName.empty() ? "" : Text("OutputHandlerName", AName)) +
                    Short("Managed") + (AManaged ? "\x09" : "\x08"));
}
// The record that carries a handler's own properties.
std::string HandlerRecord(const std::string& AEntries) { return Record("TQUVLoggerBaseOutputHandlerSaver", AEntries); }

TEST(StreamConfiguration, ANewLoggersStreamIsThreeRecords) {
  TQUVCustomLogger logger;
  // The expected bytes spell out the default logger: its record with properties in the saver's
  // order, then a class record and a handler record for its single console handler.
  EXPECT_EQ(Saved(logger),
            Record("TQUVLoggerSaver",
                   Short("Logger.Active") + "\x09" +
                       Set("Logger.Outputs", {"loTimeStamp", "loLogLevel", "loName", "loValue", "loType"}) +
                       Set("Logger.Filters", {"lfPublic", "lfPublished", "lfPublicWithAttributes", "lfPublishedWithAttributes"}) +
                       Set("Logger.LogLevelFilters", {"Trace", "Debug", "Info", "Warning", "Error", "Exception", "All", "Custom"}) +
                       Text("Logger.OutputFormats.TimeStampFormat", "[{%dt}]") +
                       Text("Logger.OutputFormats.ProcessIDFormat", "[{%s}]") +
                       Text("Logger.OutputFormats.ThreadIDFormat", "[{%s}]") +
                       Text("Logger.OutputFormats.MemoryUsageFormat", "[Memory usage: {%bt}]") +
                       Text("Logger.OutputFormats.LogLevelFormat", "[{%s}]") +
                       Text("Logger.OutputFormats.NameFormat", "[Name: {%s}]") +
                       Text("Logger.OutputFormats.ValueFormat", "[Value: {%s}]") +
                       Text("Logger.OutputFormats.TypeFormat", "[Type: {%s}]") + Short("Logger.TimeStampOutputMode") +
                       "\x07" + Short("tsomDateTime") + Short("Logger.ExceptionHandling") + "\x08") +
                ClassRecord("TQUVLoggerConsoleOutputHandler", "", true) +
                HandlerRecord(Short("OutputHandler.Active") + "\x09" + Short("OutputHandler.ApplyOutputParameters") + "\x09"));
  // 0x0F is the 15-byte length of TQUVLoggerSaver and 0x0D the 13-byte length of Logger.Active.
  EXPECT_TRUE(Saved(logger).starts_with("TPF0\x0FTQUVLoggerSaver" + End + "\x0DLogger.Active\x09"));

  TQUVCustomLogger loaded;
  Load(loaded, Saved(logger));
  // Loading into a fresh logger appends the saved console handler to the logger's own.
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);
}

TEST(StreamConfiguration, FormatsCustomLevelAndModeHaveTheirKinds) {
  TQUVCustomLogger logger;
  logger.SetTimeStampOutputMode(tsomMicroseconds);  // "[{%d} µs]"
  logger.SetCustomLogLevel(5);
  logger.OutputFormats()->SetNameFormat("");
  const std::string bytes = Saved(logger);
  // A text outside ASCII is written with a four-byte length: [{%d} µs] takes 10 bytes, because µ
  // is two bytes in UTF-8.
  EXPECT_NE(bytes.find(Short("Logger.OutputFormats.TimeStampFormat") + "\x14" + Int32(10) + "[{%d} \xC2\xB5s]"),
            std::string::npos);
  // The custom level 5 fits in a single byte after its tag.
  EXPECT_NE(bytes.find(Short("Logger.CustomLogLevel") + "\x02\x05"), std::string::npos);
  EXPECT_NE(bytes.find(Short("Logger.TimeStampOutputMode") + "\x07" + Short("tsomMicroseconds")), std::string::npos);
  // An empty format is not written at all, and a logger that never set a custom level writes no
  // CustomLogLevel.
  EXPECT_EQ(bytes.find("NameFormat"), std::string::npos);
  EXPECT_EQ(Saved(*std::make_unique<TQUVCustomLogger>()).find("CustomLogLevel"), std::string::npos);
}

TEST(StreamConfiguration, EveryStreamReadsBackIntoAnEqualLogger) {
  // Every setting is moved off its default, and saving the loaded logger must reproduce the first
  // save byte for byte.
  TTestLogger logger;
  logger.SetActive(false);
  logger.SetOutputs({loValue});
  logger.SetLogLevelFilters({});
  logger.SetExceptionHandling(false);
  logger.SetTimeStampOutputMode(tsomMilliseconds);
  logger.OutputFormats()->SetTimeStampFormat("<{%d}> own");  // a numeric mode keeps its own format
  // 300 bytes is more than one length byte can count, so this format needs a wider length.
  logger.OutputFormats()->SetMemoryUsageFormat(std::string(300, 'm'));
  logger.OutputFormats()->SetThreadIDFormat("line\r\nbreak");
  // A negative value outside 16 bits, which must still come back exactly.
  logger.SetCustomLogLevel(-70000);
  logger.RegisterOutputHandlerClass(TLineFileHandler::StaticClass(), {std::string("/tmp/s.log")})->SetName("S.1");
  auto client = UnstartedHandler<TQUVLoggerTCPClientOutputHandler>();
  client->SetPort(TTestListener().Port());  // nothing answers there
  client->SetHost("localhost");
  logger.AddManagedOutputHandler(std::move(client));
  const std::string bytes = Saved(logger);

  TQUVCustomLogger loaded;
  // With its own handlers dropped, the loaded logger's handler list matches the saved one, so its
  // save can equal the bytes.
  loaded.UnregisterAllOutputHandlers();
  Load(loaded, bytes);
  EXPECT_EQ(loaded.OutputFormats()->TimeStampFormat(), "<{%d}> own");
  EXPECT_EQ(Saved(loaded), bytes);
  auto* tcp = dynamic_cast<TQUVLoggerTCPClientOutputHandler*>(loaded.ManagedOutputHandlers().back());
  ASSERT_NE(tcp, nullptr);
  ASSERT_NE(tcp->Client(), nullptr);
  EXPECT_FALSE(tcp->Client()->Connected());
  EXPECT_FALSE(tcp->Loading());
}

// Records of unmanaged handlers only set values on handlers already registered, and a record for a
// name none of them has, here Unknown, is dropped; the managed handler M is recreated.
TEST(StreamConfiguration, UnmanagedRecordsReachTheirNameAndUnknownOnesAreSkipped) {
  TKeptHandler savedA, savedUnnamed;
  savedA.SetName("A");
  savedA.SetApplyOutputParameters(false);
  savedUnnamed.SetActive(false);
  TKeptHandler unknown;
  unknown.SetName("Unknown");
  TQUVCustomLogger logger;
  logger.RegisterOutputHandlers({&savedA, &unknown, &savedUnnamed});
  logger.RegisterOutputHandlerClass(TKeptHandler::StaticClass(), {})->SetName("M");

  TKeptHandler unnamed, a;
  a.SetName("A");
  TQUVCustomLogger loaded;
  // unnamed receives the values of the unnamed saved record, and a receives those saved for A.
  loaded.RegisterOutputHandlers({&unnamed, &a});
  Load(loaded, Saved(logger));
  EXPECT_FALSE(unnamed.Active());
  EXPECT_TRUE(unnamed.ApplyOutputParameters());
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(a.ApplyOutputParameters());
  const auto managed = loaded.ManagedOutputHandlers();
  ASSERT_EQ(managed.size(), 3u);  // its own console, the saved console, "M"
  EXPECT_EQ(managed[2]->Name(), "M");
}

TEST(StreamConfiguration, AHandlerOfUnknownClassOrPropertyIsSkippedAndTheNextLoads) {
  TQUVCustomLogger logger;
  // Only the logger record is kept: the search for the next TPF0 starts at 4 to pass the signature
  // at 0. The saved console's pair is left out, so a load yields the logger's own console plus N.
  const std::string loggerRecord = Saved(logger).substr(0, Saved(logger).find("TPF0", 4));
  const std::string next = ClassRecord("TKeptHandler", "N", true) + HandlerRecord(Text("OutputHandler.Name", "N"));
  // Each pair damages one part: an unknown class, a class that is not a handler, an unknown
  // property, a property whose value has the wrong kind, and a class record with an unknown entry;
  // the pair after it must still load.
  for (const std::string& skipped :
       {ClassRecord("TNoSuchHandler", "", true) + HandlerRecord(""),
        ClassRecord("TNotAHandler", "", true) + HandlerRecord(""),
        ClassRecord("TKeptHandler", "", true) + HandlerRecord(Short("OutputHandler.NoSuch") + "\x09"),
        ClassRecord("TKeptHandler", "", true) + HandlerRecord(Short("OutputHandler.Active") + "\x02\x01"),
        Record("TQUVLoggerBaseOutputHandlerClassSaver", Short("NoSuch") + "\x09") + HandlerRecord("")}) {
    TQUVCustomLogger loaded;
    Load(loaded, loggerRecord + skipped + next);
    const auto managed = loaded.ManagedOutputHandlers();
    ASSERT_EQ(managed.size(), 2u);
    EXPECT_EQ(managed[1]->Name(), "N");
  }
}

// A bad signature loads nothing, a stream cut inside a record keeps everything loaded before the
// cut, and an empty stream is no error.
TEST(StreamConfiguration, ADamagedStreamEndsTheLoadWithAReadErrorKeepingWhatWasLoaded) {
  TQUVCustomLogger logger;
  logger.SetCustomLogLevel(9);
  logger.RegisterOutputHandlerClass(TKeptHandler::StaticClass(), {})->SetName("first");
  const std::string bytes = Saved(logger);

  TQUVCustomLogger badSignature;
  EXPECT_THROW(Load(badSignature, "TPF1" + bytes.substr(4)), rtl::EReadError);
  EXPECT_EQ(badSignature.ManagedOutputHandlers().size(), 1u);

  TQUVCustomLogger cut;
  // After the complete stream come a class record and a handler record cut after its signature and
  // one length byte; level 9 and the three handlers before the cut stay.
  EXPECT_THROW(Load(cut, bytes + ClassRecord("TKeptHandler", "", true) + "TPF0\x05"), rtl::EReadError);
  EXPECT_EQ(cut.CustomLogLevel(), 9);
  EXPECT_EQ(cut.ManagedOutputHandlers().size(), 3u);

  TQUVCustomLogger empty;
  Load(empty, "");
  EXPECT_EQ(empty.ManagedOutputHandlers().size(), 1u);
}

// Cut at every length, every byte flipped, every 4-byte run made a huge length: each load ends,
// with EReadError wherever the stream stops inside a record.
TEST(StreamConfiguration, FuzzedStreamsEndWithAnErrorOrLoad) {
  TQUVCustomLogger logger;
  logger.OutputFormats()->SetValueFormat(std::string(300, 'v'));  // a long string
  logger.OutputFormats()->SetTypeFormat("\xE6\x97\xA5\xE6\x9C\xAC");  // UTF-16
  logger.RegisterOutputHandlerClass(TLineFileHandler::StaticClass(), {std::string("/tmp/f.log")})->SetName("F");
  const std::string bytes = Saved(logger);
  std::vector<size_t> boundaries;
  // Each record starts with TPF0: boundaries[0] is the logger record, and class and handler
  // records alternate after it.
  for (size_t at = bytes.find("TPF0"); at != std::string::npos; at = bytes.find("TPF0", at + 1)) boundaries.push_back(at);
  // Only EReadError counts as a failed load; any other exception escapes and fails the test.
  const auto loads = [](const std::string& ABytes) {
    TQUVCustomLogger target;
    try {
      Load(target, ABytes);
      return true;
    } catch (const rtl::EReadError&) {
      return false;
    }
  };
  // A cut at an odd boundary ends the stream right after the logger record or after a complete
  // pair, so it loads; a cut at boundary 2 leaves a class record without its handler record and
  // must fail, as must a cut inside any record.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    // A cut after a class record and its handler record, at the stream's end, loads.
    const bool pairEnds = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end() &&
                          (std::find(boundaries.begin(), boundaries.end(), cut) - boundaries.begin()) % 2 == 1;
    EXPECT_EQ(loads(bytes.substr(0, cut)), pairEnds) << cut;
  }
  // Flipped bytes and huge lengths need not fail, only end: no crash, no hang and no exception
  // other than EReadError.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    loads(flipped);
  }
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    std::string huge = bytes;
    // 0x7FFFFFF0 written at any offset may become a length far beyond the stream's end.
    huge.replace(at, 4, Int32(0x7FFFFFF0));
    loads(huge);
  }
}

using StreamFileConfiguration = ConfigurationTest;

TEST_F(StreamFileConfiguration, FileStreamsTakeTheProgramsNameAndFileErrorsPass) {
  const auto& folder = FFolder;
  TQUVCustomLogger logger;
  // Empty names save to the program's stem plus .stream.config in the fixture's folder, with the
  // same bytes as a memory stream.
  logger.SaveConfigurationToFileStream("");
  const auto file = folder / (std::filesystem::path(os::GetProgramFileName()).stem().string() + ".stream.config");
  EXPECT_EQ(ReadFile(file), Saved(logger));
  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromFileStream(nullptr, "");
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);

  auto* handler = logger.ManagedOutputHandlers()[0];
  handler->SetName("Own");
  // A handler streams its own configuration, and another console handler takes its name from that
  // file.
  handler->SaveConfigurationToFileStream((folder / "handler").string());
  TQUVLoggerConsoleOutputHandler other;
  other.LoadConfigurationFromFileStream((folder / "handler").string());
  EXPECT_EQ(other.Name(), "Own");
  // A file in a folder that does not exist cannot be created, and a missing file cannot be opened;
  // both errors pass to the caller.
  EXPECT_THROW(logger.SaveConfigurationToFileStream((folder / "missing" / "x").string()), rtl::EFCreateError);
  EXPECT_THROW(loaded.LoadConfigurationFromFileStream(nullptr, (folder / "missing").string()), rtl::EFOpenError);
}

}  // namespace
