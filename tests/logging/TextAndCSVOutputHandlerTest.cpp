// The text and CSV file handlers: the line and the row of an entry, the CSV header on a new or
// empty file only, quoting that keeps a value inside its field, and Python's csv module reading
// the rows back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTextOutputHandler.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "tests/logging/TempFolderTest.h"

namespace {

// A record with the four text columns level, name, value, type.
TQUVLoggerOutputInformation Row(std::string AValue, int32_t AIndent = 0, std::string AFormat = {}) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Info;
  info.Outputs = {loLogLevel, loName, loValue, loType};
  info.LogLevelOutput = "Info";
  info.NameOutput = "n";
  info.ValueOutput = std::move(AValue);
  info.TypeOutput = "string";
  info.Indent = AIndent;
  info.Format = std::move(AFormat);
  return info;
}

// Row("1") with another type text, the row's last field.
TQUVLoggerOutputInformation Typed(std::string AType) {
  TQUVLoggerOutputInformation info = Row("1");
  info.TypeOutput = std::move(AType);
  return info;
}

using FileHandlersTest = TTempFolderTest;

}  // namespace

TEST_F(FileHandlersTest, TextLineIsTheConsoleLineWithCRLF) {
  TQUVLoggerTextOutputHandler handler(File("a.log"));
  handler.Log(Row("<b>bold</b>"));
  handler.Log(Row("x", 1));
  EXPECT_EQ(ReadFile(File("a.log")), "Infonboldstring\r\n   Infonxstring\r\n");
}

TEST_F(FileHandlersTest, AngleBracketsThatAreNoHTMLStayInLinesAndRows) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.SetOutputs({loThreadID, loValue});
  logger.OutputFormats()->SetThreadIDFormat("<tid {%s}>");
  TQUVLoggerTextOutputHandler text(File("a.log"));
  TQUVLoggerCSVOutputHandler csv(File("a.csv"));
  logger.RegisterOutputHandlers({&text, &csv});
  logger.Info("std::vector<int> has size<3>, <b>bold</b>");
  const std::string line =
      "<tid " + std::to_string(TQUVLoggerUtils::GetThreadID()) + ">[Value: std::vector<int> has size<3>, bold]";
  EXPECT_EQ(ReadFile(File("a.log")), line + "\r\n");
  EXPECT_EQ(ReadFile(File("a.csv")), "Thread ID;Value;\r\n" + rtl::ReplaceStr(line, ">[", ">;[") + ";\r\n");
}

TEST_F(FileHandlersTest, CSVRowsThroughALogger) {
  // The logger's default outputs: the header, then a row with four delimiters.
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TQUVLoggerCSVOutputHandler handler(File("a.csv"));
  EXPECT_EQ(handler.Delimiter(), ';');
  logger.RegisterOutputHandler(&handler);
  logger.Info(42);
  logger.UnregisterAllOutputHandlers();
  std::regex expected(R"(Date / Time;Level;Name;Value;Type\r\n\[[^;]+\];\[Info\];;\[Value: 42\];\[Type: Integer\]\r\n)");
  EXPECT_TRUE(std::regex_match(ReadFile(File("a.csv")), expected)) << ReadFile(File("a.csv"));
}

TEST_F(FileHandlersTest, CSVCases) {
  const struct {
    const char* Case;
    char16_t Delimiter;
    std::vector<TQUVLoggerOutputInformation> Rows;
    std::string Expected;
  } cases[] = {
      {"comma", ',', {Row("1"), Row("2")}, "Level,Name,Value,Type\r\nInfo,n,1,string\r\nInfo,n,2,string\r\n"},
      {"picture first", ';', {Row("p", 0, "{%pic}"), Row("1")}, "Level;Name;Value;Type\r\nInfo;n;1;string\r\n"},
      {"indented", ';', {Row("1", 1)}, "Level;Name;Value;Type\r\n   Info;n;1;string\r\n"},
      {"null delimiter", u'\0', {Row("1")}, "LevelNameValueType\r\nInfon1string\r\n"},
      {"mark-up removed", ';', {Row("<i>a</i>")}, "Level;Name;Value;Type\r\nInfo;n;a;string\r\n"},
      {"quoted fields", ';', {Row("a;b"), Row("say \"hi\""), Row("x<br>y"), Row("c\r\nd", 1)},
       "Level;Name;Value;Type\r\nInfo;n;\"a;b\";string\r\nInfo;n;\"say \"\"hi\"\"\";string\r\n"
       "Info;n;\"x\r\ny\";string\r\n   Info;n;\"c\r\nd\";string\r\n"},
      // Rows of sixteen bytes and more, with what needs quotes in their last, partial block.
      {"long rows", ';', {Row("0123456789;"), Typed("0123456789abc\""), Row("<b>bold</b> and more text")},
       "Level;Name;Value;Type\r\nInfo;n;\"0123456789;\";string\r\nInfo;n;1;\"0123456789abc\"\"\"\r\n"
       "Info;n;bold and more text;string\r\n"},
      // Two bytes in UTF-8: a field with the same first byte alone needs no quotes.
      {"two-byte delimiter", u'\u00E9', {Row("x\xC3\xA9y"), Row("\xC3\xA8")},
       "Level\xC3\xA9Name\xC3\xA9Value\xC3\xA9Type\r\nInfo\xC3\xA9n\xC3\xA9\"x\xC3\xA9y\"\xC3\xA9string\r\n"
       "Info\xC3\xA9n\xC3\xA9\xC3\xA8\xC3\xA9string\r\n"},
      {"section sign", u'\u00A7', {Row("1")},
       "Level\xC2\xA7Name\xC2\xA7Value\xC2\xA7Type\r\nInfo\xC2\xA7n\xC2\xA7" "1\xC2\xA7string\r\n"},
      {"euro sign", u'\u20AC', {Row("\xE2\x82\xAC 5")},
       "Level\xE2\x82\xACName\xE2\x82\xACValue\xE2\x82\xACType\r\n"
       "Info\xE2\x82\xACn\xE2\x82\xAC\"\xE2\x82\xAC 5\"\xE2\x82\xACstring\r\n"},
      // The indentation is no field's: its blanks do not quote the first field.
      {"blank delimiter", ' ', {Row("1", 1), Row("a b")},
       "Level Name Value Type\r\n   Info n 1 string\r\nInfo n \"a b\" string\r\n"},
      {"quote as delimiter", '"', {Row("1")}, "Level\"Name\"Value\"Type\r\nInfo\"n\"1\"string\r\n"},
  };
  for (const auto& c : cases) {
    std::string file = File("cases.csv");
    std::filesystem::remove(file);
    TQUVLoggerCSVOutputHandler handler(file, c.Delimiter);
    for (const auto& row : c.Rows) handler.Log(row);
    EXPECT_EQ(ReadFile(file), c.Expected) << c.Case;
  }
  // The type's field ends the row; without it the row ends with the delimiter.
  TQUVLoggerCSVOutputHandler handler(File("untyped.csv"));
  TQUVLoggerOutputInformation row = Row("1");
  row.Outputs = {loValue, loName};
  handler.Log(row);
  EXPECT_EQ(ReadFile(File("untyped.csv")), "Name;Value;\r\nn;1;\r\n");
  // A new delimiter holds from the next row on.
  TQUVLoggerCSVOutputHandler changing(File("changing.csv"));
  changing.Log(Row("1"));
  changing.SetDelimiter(',');
  changing.Log(Row("a,b"));
  changing.SetDelimiter('\0');
  changing.Log(Row("2"));
  EXPECT_EQ(ReadFile(File("changing.csv")), "Level;Name;Value;Type\r\nInfo;n;1;string\r\nInfo,n,\"a,b\",string\r\nInfon2string\r\n");
}

TEST_F(FileHandlersTest, CSVHeaderOnlyOnANewOrEmptyFile) {
  std::string file = File("a.csv");
  {
    TQUVLoggerCSVOutputHandler first(file);
    first.Log(Row("1"));
  }
  // A second handler on the filled file appends rows only.
  TQUVLoggerCSVOutputHandler second(file);
  second.Log(Row("2"));
  EXPECT_EQ(ReadFile(file), "Level;Name;Value;Type\r\nInfo;n;1;string\r\nInfo;n;2;string\r\n");
  // Clear deletes the file; the next entry starts it with a header.
  second.Clear();
  EXPECT_FALSE(std::filesystem::exists(file));
  second.Log(Row("3"));
  EXPECT_EQ(ReadFile(file), "Level;Name;Value;Type\r\nInfo;n;3;string\r\n");
  // An empty file gets the header as well.
  std::ofstream(File("empty.csv"), std::ios::binary).close();
  TQUVLoggerCSVOutputHandler onEmpty(File("empty.csv"));
  onEmpty.Log(Row("4"));
  EXPECT_EQ(ReadFile(File("empty.csv")), "Level;Name;Value;Type\r\nInfo;n;4;string\r\n");
}

TEST_F(FileHandlersTest, PythonReadsTheCSVRowsBack) {
  const std::vector<std::string> values = {"plain", "a;b;c", "say \"hi\"", "two\r\nlines", "\"", ";", "end\n"};
  std::string file = File("py.csv");
  {
    TQUVLoggerCSVOutputHandler handler(file);
    for (const auto& value : values) handler.Log(Row(value));
  }
  // Python prints each field's code points, fields by ",", rows by lines: no text of the
  // fields reaches the output as is.
  std::string command =
      "python3 -c \"import csv,sys\n"
      "with open(sys.argv[1], newline='') as f:\n"
      "  for r in csv.reader(f, delimiter=';'): print(','.join('.'.join(str(ord(c)) for c in x) for x in r))\" " +
      file;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << output;
  auto codes = [](const std::string& AText) {
    std::string result;
    for (unsigned char c : AText) result += (result.empty() ? "" : ".") + std::to_string(c);
    return result;
  };
  std::string expected = codes("Level") + "," + codes("Name") + "," + codes("Value") + "," + codes("Type") + "\n";
  for (const auto& value : values)
    expected += codes("Info") + "," + codes("n") + "," + codes(value) + "," + codes("string") + "\n";
  EXPECT_EQ(output, expected);
}

TEST_F(FileHandlersTest, CSVDelimiterInIniFile) {
  rtl::TMemIniFile ini(File("config.ini"));
  TQUVLoggerCSVOutputHandler written(File("a.csv"), ',');
  written.WriteValuesToFile(ini, "CSV");
  EXPECT_EQ(ini.ReadString("CSV", "Delimiter", ""), ",");
  TQUVLoggerCSVOutputHandler read;
  read.ReadValuesFromFile(ini, "CSV");
  EXPECT_EQ(read.Delimiter(), ',');
  EXPECT_EQ(read.FileName(), File("a.csv"));
  // An empty stored delimiter leaves the delimiter as it is; of a longer text the first
  // character is taken.
  ini.WriteString("CSV", "Delimiter", "");
  read.SetDelimiter('|');
  read.ReadValuesFromFile(ini, "CSV");
  EXPECT_EQ(read.Delimiter(), '|');
  ini.WriteString("CSV", "Delimiter", "\xE2\x82\xAC;");
  read.ReadValuesFromFile(ini, "CSV");
  EXPECT_EQ(read.Delimiter(), u'\u20AC');
  // A file written when the delimiter was a byte holds that byte alone.
  ini.WriteString("CSV", "Delimiter", "\xA7");
  read.ReadValuesFromFile(ini, "CSV");
  EXPECT_EQ(read.Delimiter(), u'\u00A7');
}
