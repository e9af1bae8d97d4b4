/*
 * Checks that a logger's configuration survives a round trip through an INI file, and what the
 * file holds. A General section carries the logger's settings, then each managed handler gets a
 * section named Managed.<index>.<class>, with .<name> appended when it has one. A load appends the
 * saved managed handlers to those the logger already has, and hands each unmanaged section to an
 * already registered handler of matching name and class. Damaged values fall back or are dropped,
 * and texts a section cannot carry are refused before the file changes. Python's configparser must
 * read the result the way our own reader does.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/os/ProcessInfo.h"
#include "platform/rtl/Exceptions.h"
#include "tests/logging/ConfigurationTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

// Gives each test one file, test.config, in the fixture's folder FFolder.
class IniConfiguration : public ConfigurationTest {
 protected:
  std::string File() const { return (FFolder / "test.config").string(); }
};

TEST_F(IniConfiguration, NewLoggerSavesUnderTheProgramsNameAndLoadsASecondConsoleHandler) {
  TQUVCustomLogger logger;
  // An empty name saves to the program's file name stem plus .config in the fixture's folder, as
  // the expected path below shows; the default logger writes its single console handler as
  // Managed.0.
  logger.SaveConfigurationToFile("");
  const auto file = FFolder / (std::filesystem::path(os::GetProgramFileName()).stem().string() + ".config");
  EXPECT_EQ(ReadFile(file),
            "[General]\n"
            "Active=1\n"
            "ExceptionHandling=0\n"
            "TimeStampOutputMode=0\n"
            "Filters=0;1;2;3\n"
            "LogLevelFilters=0;1;2;3;4;5;6;7\n"
            "Outputs=0;4;5;6;7\n"
            "TimeStampFormat=[{%dt}]\n"
            "LogLevelFormat=[{%s}]\n"
            "NameFormat=[Name: {%s}]\n"
            "ValueFormat=[Value: {%s}]\n"
            "TypeFormat=[Type: {%s}]\n"
            "\n"
            "[Managed.0.TQUVLoggerConsoleOutputHandler]\n"
            "Active=1\n"
            "ApplyOutputParameters=1\n");

  // The new logger already has its own console handler and the load appends the saved one, so two
  // console handlers result.
  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromFile(nullptr, "");
  ASSERT_EQ(loaded.ManagedOutputHandlers().size(), 2u);
  for (auto* handler : loaded.ManagedOutputHandlers())
    EXPECT_EQ(&handler->ClassType(), &TQUVLoggerConsoleOutputHandler::StaticClass());
}

TEST_F(IniConfiguration, SettingsAndNamedHandlersComeBack) {
  TQUVCustomLogger logger;
  // Every setting is moved off its default so the load has something to prove; the empty Outputs
  // set must be written as an empty value.
  logger.SetActive(false);
  logger.SetOutputs({});
  logger.SetFilters({lfPublished});
  logger.SetLogLevelFilters({TQUVLoggerLogLevel::Error, TQUVLoggerLogLevel::Custom});
  logger.SetTimeStampOutputMode(tsomMicroseconds);
  logger.OutputFormats()->SetTypeFormat("<{%s}> = ; [x]");
  // The text handler takes its file name as the constructor argument; it lands at index 1 because
  // the default console handler holds index 0.
  auto* errors = logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {std::string("/tmp/e.log")});
  errors->SetName("Errors");
  errors->SetApplyOutputParameters(false);
  // A name with dots must still come back whole, although dots also separate the parts of the
  // section name.
  logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {std::string("/tmp/d.log")})->SetName("a.b.c");
  logger.SaveConfigurationToFile(File());
  EXPECT_NE(ReadFile(File()).find("[Managed.1.TQUVLoggerTextOutputHandler.Errors]\n"), std::string::npos);
  EXPECT_NE(ReadFile(File()).find("Outputs=\n"), std::string::npos);

  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromFile(nullptr, File());
  EXPECT_FALSE(loaded.Active());
  EXPECT_TRUE(loaded.Outputs().Empty());
  EXPECT_EQ(loaded.Filters(), TQUVLoggerFilters{lfPublished});
  EXPECT_EQ(loaded.LogLevelFilters(), logger.LogLevelFilters());
  EXPECT_EQ(loaded.TimeStampOutputMode(), tsomMicroseconds);
  EXPECT_EQ(loaded.OutputFormats()->TypeFormat(), "<{%s}> = ; [x]");
  const auto handlers = loaded.ManagedOutputHandlers();
  // The loaded logger holds its own console, the saved console, then Errors and a.b.c in saved
  // order.
  ASSERT_EQ(handlers.size(), 4u);
  auto* file = dynamic_cast<TQUVLoggerTextOutputHandler*>(handlers[2]);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Name(), "Errors");
  EXPECT_EQ(file->FileName(), "/tmp/e.log");
  EXPECT_FALSE(file->ApplyOutputParameters());
  EXPECT_EQ(handlers[3]->Name(), "a.b.c");
}

// Unmanaged handlers are not recreated by a load: each of their sections only sets values on a
// handler the loading logger already has registered.
TEST_F(IniConfiguration, UnmanagedSectionsGoToRegisteredHandlersOfTheirNameAndClassInTurn) {
  TKeptHandler first, second, named;
  first.SetActive(false);
  second.SetApplyOutputParameters(false);
  named.SetName("N");
  named.SetActive(false);
  TQUVCustomLogger logger;
  logger.RegisterOutputHandlers({&first, &second, &named});
  logger.SaveConfigurationToFile(File());

  // first and second save as unnamed sections of the same class, told apart only by which flag is
  // off; named saves under N.
  TKeptHandler a, b, c;
  TQUVLoggerTextOutputHandler otherClass("/tmp/x.log");  // unnamed too, but of another class
  c.SetName("N");
  TQUVCustomLogger loaded;
  // Dropping the default handlers first leaves the saved console as the only managed handler after
  // the load.
  loaded.UnregisterAllOutputHandlers();
  // The register order matters: otherClass is unnamed but of another class and must be passed
  // over, c matches the section named N, and the two unnamed sections go to a and then b, so a
  // turns inactive and b loses ApplyOutputParameters.
  loaded.RegisterOutputHandlers({&otherClass, &c, &a, &b});
  loaded.LoadConfigurationFromFile(nullptr, File());
  EXPECT_FALSE(a.Active());
  EXPECT_TRUE(a.ApplyOutputParameters());
  EXPECT_TRUE(b.Active());
  EXPECT_FALSE(b.ApplyOutputParameters());
  EXPECT_FALSE(c.Active());
  EXPECT_TRUE(otherClass.Active());
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 1u);  // the saved console handler only

  // Without a handler of that name the section is skipped.
  TQUVCustomLogger bare;
  // A fresh logger has no registered unmanaged handlers, so every unmanaged section is skipped and
  // none is created.
  bare.LoadConfigurationFromFile(nullptr, File());
  EXPECT_TRUE(bare.OutputHandlers().empty());
}

// Out-of-range numbers are dropped from sets or replaced by the default. Malformed section names
// and unknown or non-handler classes skip their sections. Only a value that is not a number aborts
// the load.
TEST_F(IniConfiguration, DamagedSectionsAndValuesAreSkippedOrGiveTheirDefaults) {
  WriteFile(File(),
            "[General]\nFilters=-1;8;3;4\nOutputs=9;0\nLogLevelFilters=\nTimeStampOutputMode=9\n"
            "[Managed.3]\n[Managed]\n[Managed.0.TNoSuchHandler]\n[Managed.0.TNotAHandler]\n"
            "[Managed.1.TKeptHandler]\nActive=0\n[Other.0.TKeptHandler]\n");
  TQUVCustomLogger logger;
  // tsomTicks is set first, so the check below shows that an out-of-range mode gives the default
  // rather than keeping the value held before.
  logger.SetTimeStampOutputMode(tsomTicks);
  logger.LoadConfigurationFromFile(nullptr, File());
  // From Filters=-1;8;3;4 only 3 lies within the four filters, so lfPublishedWithAttributes alone
  // remains; from Outputs=9;0 only loTimeStamp remains.
  EXPECT_EQ(logger.Filters(), TQUVLoggerFilters{lfPublishedWithAttributes});
  EXPECT_EQ(logger.Outputs(), TQUVLoggerOutputs{loTimeStamp});
  EXPECT_TRUE(logger.LogLevelFilters().Empty());
  EXPECT_EQ(logger.TimeStampOutputMode(), tsomDateTime);
  const auto handlers = logger.ManagedOutputHandlers();
  // Only Managed.1.TKeptHandler loads, after the logger's own console handler; the Other section
  // does not belong to the logger.
  ASSERT_EQ(handlers.size(), 2u);
  EXPECT_FALSE(handlers[1]->Active());

  // Unlike an out-of-range number, text that is not a number fails the whole load with
  // EConvertError.
  WriteFile(File(), "[General]\nOutputs=0;x\n");
  EXPECT_THROW(logger.LoadConfigurationFromFile(nullptr, File()), rtl::EConvertError);
}

// The handler's class exists but reading its section throws; the half-built handler must not be
// kept, so only the logger's own console handler remains.
TEST_F(IniConfiguration, AHandlerThatCannotReadItsSectionIsFreedBeforeTheErrorPasses) {
  WriteFile(File(), "[Managed.0.TUnreadableHandler]\n");
  TQUVCustomLogger logger;
  EXPECT_THROW(logger.LoadConfigurationFromFile(nullptr, File()), rtl::EReadError);
  EXPECT_EQ(logger.ManagedOutputHandlers().size(), 1u);
}

// The Other section stays in place, the stale Managed.5 section and the General key Stale are
// dropped, and General is rewritten from scratch after a blank line.
TEST_F(IniConfiguration, ASaveReplacesTheLoggersSectionsAndKeepsOthers) {
  WriteFile(File(), "[Other]\nkey=value\n[Managed.5.TQUVLoggerConsoleOutputHandler]\nActive=1\n[General]\nStale=1\n");
  TQUVCustomLogger logger;
  logger.SaveConfigurationToFile(File());
  const std::string text = ReadFile(File());
  EXPECT_TRUE(text.starts_with("[Other]\nkey=value\n\n[General]\nActive=1\n")) << text;
  EXPECT_EQ(text.find("Managed.5"), std::string::npos);
  EXPECT_EQ(text.find("Stale"), std::string::npos);
  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromFile(nullptr, File());
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);
}

TEST_F(IniConfiguration, ATextWithALineBreakIsRefusedBeforeAnythingIsWritten) {
  TQUVCustomLogger logger;
  // The baseline comes from a valid save; each refused save below must leave it byte for byte as
  // it was.
  logger.SaveConfigurationToFile(File());
  const std::string before = ReadFile(File());
  for (const char* text : {"a\nb", "a\rb"}) {
    TQUVCustomLogger broken;
    broken.ManagedOutputHandlers()[0]->SetName(text);
    // Changing a format first shows that the refusal happens before any part of the new
    // configuration reaches the file.
    broken.OutputFormats()->SetNameFormat("changed");
    EXPECT_THROW(broken.SaveConfigurationToFile(File()), rtl::EIniFileException);
    // The name is reset so that the second save fails on the value format alone.
    broken.ManagedOutputHandlers()[0]->SetName("");
    broken.OutputFormats()->SetValueFormat(text);
    EXPECT_THROW(broken.SaveConfigurationToFile(File()), rtl::EIniFileException);
    EXPECT_EQ(ReadFile(File()), before);
  }
  // Only test.config may remain, so a refused save leaves no temporary file behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder), {}), 1);  // no file left beside
}

// Texts with blanks at either end or in double quotes come back whole; a handler name that its
// section's name cannot carry is refused before anything is written.
TEST_F(IniConfiguration, TextsComeBackWholeAndNamesTheSectionCannotCarryAreRefused) {
  // Each text serves both as the value format and as a text handler's file name; the loading
  // logger drops its own handlers first, so two managed handlers means the saved console and the
  // saved text handler.
  for (const std::string text : {" lead", "  two", "trail ", "\"quoted\"", "\" \""}) {
    TQUVCustomLogger logger;
    logger.OutputFormats()->SetValueFormat(text);
    logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {text});
    logger.SaveConfigurationToFile(File());
    TQUVCustomLogger loaded;
    loaded.UnregisterAllOutputHandlers();
    loaded.LoadConfigurationFromFile(nullptr, File());
    EXPECT_EQ(loaded.OutputFormats()->ValueFormat(), text);
    ASSERT_EQ(loaded.ManagedOutputHandlers().size(), 2u) << text;
    auto* file = dynamic_cast<TQUVLoggerTextOutputHandler*>(loaded.ManagedOutputHandlers()[1]);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FileName(), text);
  }
  // The file now holds the last save of the loop above and must stay so.
  const std::string before = ReadFile(File());
  // Both names would be part of a section header: one holds the header's closing bracket, the
  // other ends in a blank; each save must throw and leave the file untouched.
  for (const char* name : {"a]b", "trail "}) {
    TQUVCustomLogger broken;
    broken.ManagedOutputHandlers()[0]->SetName(name);
    EXPECT_THROW(broken.SaveConfigurationToFile(File()), rtl::EIniFileException) << name;
    EXPECT_EQ(ReadFile(File()), before);
  }
}

// A TCP handler must load even when it cannot connect or listen: one client keeps the defaults,
// one targets a port where nothing listens, and a server is pointed at a port another listener
// holds.
TEST_F(IniConfiguration, TCPHandlersLoadWhileNothingAnswersOrThePortIsTaken) {
  TTestListener taken;
  // The temporary listener closes at the end of the statement, leaving its port free and
  // unanswered.
  const uint16_t freePort = TTestListener().Port();
  TTestLogger logger;
  logger.AddManagedOutputHandler(UnstartedHandler<TQUVLoggerTCPClientOutputHandler>());  // 127.0.0.1:8887
  auto client = UnstartedHandler<TQUVLoggerTCPClientOutputHandler>();
  client->SetPort(freePort);
  logger.AddManagedOutputHandler(std::move(client));
  auto server = UnstartedHandler<TQUVLoggerTCPOutputHandler>();
  server->SetPort(taken.Port());
  logger.AddManagedOutputHandler(std::move(server));
  logger.SaveConfigurationToFile(File());

  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromFile(nullptr, File());
  const auto handlers = loaded.ManagedOutputHandlers();
  ASSERT_EQ(handlers.size(), 5u);  // two console handlers before them
  auto* defaultClient = dynamic_cast<TQUVLoggerTCPClientOutputHandler*>(handlers[2]);
  auto* unanswered = dynamic_cast<TQUVLoggerTCPClientOutputHandler*>(handlers[3]);
  auto* blocked = dynamic_cast<TQUVLoggerTCPOutputHandler*>(handlers[4]);
  ASSERT_TRUE(defaultClient && unanswered && blocked);
  EXPECT_EQ(defaultClient->Port(), 8887);
  EXPECT_EQ(defaultClient->Host(), "127.0.0.1");
  // The client object exists even though its connection failed.
  ASSERT_NE(unanswered->Client(), nullptr);
  EXPECT_FALSE(unanswered->Client()->Connected());
  EXPECT_EQ(unanswered->Port(), freePort);
  EXPECT_EQ(blocked->Mode(), tcpohmServer);
  ASSERT_NE(blocked->Server(), nullptr);
  EXPECT_FALSE(blocked->Server()->Active());
  // The load has finished, so the handler no longer reports that it is loading.
  EXPECT_FALSE(unanswered->Loading());
}

TEST_F(IniConfiguration, PythonsConfigParserReadsTheFile) {
  // Python's configparser serves as an independent reader: interpolation is off so the % in the
  // file name stays literal, and optionxform keeps the keys' case.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not found";
  TQUVCustomLogger logger;
  logger.SetOutputs({});
  // The file name holds %, ; and =, characters another INI reader could take for interpolation, a
  // comment or a key separator.
  logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {std::string("/tmp/%e; x=1.log")})->SetName("E");
  logger.SaveConfigurationToFile(File());
  const auto script = FFolder / "read.py";
  WriteFile(script,
            "import configparser, sys\n"
            "p = configparser.ConfigParser(interpolation=None)\n"
            "p.optionxform = str\n"
            "p.read(sys.argv[1], encoding='utf-8')\n"
            "for s in p.sections():\n"
            "    print('[' + s + ']')\n"
            "    for k, v in p.items(s): print(k + '=' + v)\n");
  const auto output = FFolder / "out.txt";
  const std::string command = "python3 '" + script.string() + "' '" + File() + "' > '" + output.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The same sections and keys as our reader sees, without the blank lines between sections.
  rtl::TMemIniFile ini(File());
  // The expected text is rebuilt from TMemIniFile's view of the same file: each section header,
  // then its key=value lines.
  std::string expected;
  for (const std::string& section : ini.ReadSections()) {
    expected += "[" + section + "]\n";
    for (const std::string& line : ini.ReadSectionValues(section)) expected += line + "\n";
  }
  EXPECT_EQ(ReadFile(output), expected);
  // The file name must reach configparser unaltered.
  EXPECT_NE(expected.find("FileName=/tmp/%e; x=1.log\n"), std::string::npos);
}

}  // namespace
