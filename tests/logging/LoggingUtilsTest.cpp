/*
 * Tests for the logging types and the TQUVLoggerUtils routines, each checked only through its
 * results. The cases cover level names and filter bits, how records are built, the text helpers
 * (indent, binary digits, colours, hex, base64, HTML stripping), the joined text line, the HTML
 * renderings, and the platform routines (timer, process identity, console, files, resources).
 * NamedColumns gives an entry whose column texts name their own column, so an expected string
 * shows which columns a rendering took and in what order. Tests that touch files use the
 * TempFolder fixture: SetUp creates a folder of their own and TearDown removes it with all it
 * holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Reads in binary mode, so the "\r\n" pairs the tests expect come back byte for byte.
std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep two test processes, or two tests of one run, from
    // sharing a folder.
    FFolder = std::filesystem::temp_directory_path() /
              ("quv_logging_utils_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FFolder);
  }
  // remove_all deletes the folder and all it holds, so nothing from one test is left for the next.
  void TearDown() override { std::filesystem::remove_all(FFolder); }
  std::filesystem::path FFolder;
};

// An entry whose column texts name their column, so a rendering shows which ones it took.
TQUVLoggerOutputInformation NamedColumns(TQUVLoggerOutputs AOutputs) {
  // Starts from Default so every field the renderings do not look at keeps its default value. The
  // ID "7" is the one the HTML rows show as id='7'.
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Info;
  info.Outputs = AOutputs;
  info.TimeStampOutput = "[ts]";
  info.ProcessIDOutput = "[pid]";
  info.ThreadIDOutput = "[tid]";
  info.MemoryUsageOutput = "[mem]";
  info.LogLevelOutput = "[Info]";
  info.NameOutput = "[Name: x]";
  info.ValueOutput = "[Value: 42]";
  info.TypeOutput = "[Type: Integer]";
  info.ID = "7";
  return info;
}

// With every bit set, GetConcatenatedLogMessage writes all eight named columns, as the
// ConcatenatedLine test shows.
const TQUVLoggerOutputs kAllOutputs = TQUVLoggerOutputs::FromBits(0xFF);

}  // namespace

// --- Types --------------------------------------------------------------------------------------

TEST(LoggingTypes, LevelNamesAndFilterBits) {
  // Pairs each level with its name in ordinal order, so the loop can check both the ordinal (the
  // array index) and ToString.
  const std::pair<TQUVLoggerLogLevel, const char*> levels[] = {
      {TQUVLoggerLogLevel::Trace, "Trace"},     {TQUVLoggerLogLevel::Debug, "Debug"},
      {TQUVLoggerLogLevel::Info, "Info"},       {TQUVLoggerLogLevel::Warning, "Warning"},
      {TQUVLoggerLogLevel::Error, "Error"},     {TQUVLoggerLogLevel::Exception, "Exception"},
      {TQUVLoggerLogLevel::All, "All"},         {TQUVLoggerLogLevel::Custom, "Custom"}};
  for (size_t i = 0; i < std::size(levels); ++i) {
    EXPECT_EQ(static_cast<size_t>(levels[i].first), i);
    EXPECT_EQ(TQUVLoggerLogLevelHelper::ToString(levels[i].first), levels[i].second);
  }
  // One byte is what lets LevelCellOfEachLevel build levels from ordinals up to 200.
  EXPECT_EQ(sizeof(TQUVLoggerLogLevel), 1u);
  // Custom is ordinal 7, so its filter bit is 1 << 7 = 0x80. AllLevels sets the bits of all eight
  // levels, 0xFF.
  EXPECT_EQ(TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::Custom}.Bits(), 0x80u);
  EXPECT_EQ(TQUVLoggerLogLevelHelper::AllLevels().Bits(), 0xFFu);
}

TEST(LoggingTypes, OutputParameterColours) {
  // Info and Default carry colour 0, and Create keeps the colour it is given unchanged.
  EXPECT_EQ(TQUVLoggerOutputParameters::Info().Color, 0u);
  EXPECT_EQ(TQUVLoggerOutputParameters::Default().Color, 0u);
  EXPECT_EQ(TQUVLoggerOutputParameters::Error().Color, 0xFFFF0000u);
  EXPECT_EQ(TQUVLoggerOutputParameters::Trace().Color, 0xFF0000FFu);
  EXPECT_EQ(TQUVLoggerOutputParameters::Create(0x12345678).Color, 0x12345678u);
}

TEST(LoggingTypes, OutputRecordCreateAndDefault) {
  // Arguments in order: values, value names, parameters, format, outputs, indent, time stamp,
  // process, thread, memory, ID, host and level, as the checks below pair them.
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Create(
      {42}, {}, TQUVLoggerOutputParameters::Error(), "{%d}", {loValue}, 2, rtl::TDateTime(1.5), 10,
      11, 12, "3", "10.0.0.1", TQUVLoggerLogLevel::Error);
  EXPECT_TRUE(info.ValueNames.empty());
  EXPECT_EQ(info.Values.size(), 1u);
  EXPECT_EQ(info.Indent, 2);
  EXPECT_EQ(info.ProcessID, 10u);
  EXPECT_EQ(info.ThreadID, 11u);
  EXPECT_EQ(info.MemoryUsage, 12u);
  EXPECT_EQ(info.ID, "3");
  EXPECT_EQ(info.Host, "10.0.0.1");
  EXPECT_EQ(info.Format, "{%d}");
  EXPECT_EQ(info.LogLevel, TQUVLoggerLogLevel::Error);
  // Create fills only the raw fields; every rendered column text stays empty until something
  // formats it.
  for (const std::string* text : {&info.TimeStampOutput, &info.ProcessIDOutput, &info.MemoryUsageOutput,
                                  &info.ThreadIDOutput, &info.ValueOutput, &info.TypeOutput,
                                  &info.NameOutput, &info.LogLevelOutput})
    EXPECT_TRUE(text->empty());

  TQUVLoggerOutputInformation empty = TQUVLoggerOutputInformation::Default();
  EXPECT_EQ(empty.LogLevel, TQUVLoggerLogLevel::All);
  EXPECT_TRUE(empty.Values.empty());
  EXPECT_TRUE(empty.Outputs.Empty());
  EXPECT_GT(empty.TimeStamp.Value, 40000.0);  // a current date, not 0
}

TEST(LoggingTypes, VersionWordRoutines) {
  // MakeWord(1, 5) puts 1 in the low byte and 5 in the high byte, giving 0x0501. MakeLong puts its
  // first word low, so LoWord and Hiword give the two words back.
  uint32_t version = MakeLong(MakeWord(1, 5), MakeWord(1, 0));
  EXPECT_EQ(LoWord(version), MakeWord(1, 5));
  EXPECT_EQ(Hiword(version), MakeWord(1, 0));
  EXPECT_EQ(MakeWord(1, 5), 0x0501u);
}

// --- Text utilities -----------------------------------------------------------------------------

TEST(LoggingUtils, IndentAndBinaryDigits) {
  // Three spaces per level: level 2 gives six spaces. Zero and negative levels give an empty
  // string.
  EXPECT_EQ(TQUVLoggerUtils::GetIndent(2), "      ");
  EXPECT_EQ(TQUVLoggerUtils::GetIndent(0), "");
  EXPECT_EQ(TQUVLoggerUtils::GetIndent(-1), "");
  const struct {
    uint8_t Value;
    int Digits;
    const char* Expected;
  } cases[] = {{5, 8, "00000101"}, {5, 3, "101"}, {5, 0, ""}, {5, -2, ""}, {255, 10, "0011111111"}};
  // Pads with zeros up to Digits, so 255 in ten digits is "0011111111". Zero or negative Digits
  // give an empty string.
  for (const auto& c : cases) EXPECT_EQ(TQUVLoggerUtils::IntToBinByte(c.Value, c.Digits), c.Expected) << c.Digits;
}

TEST(LoggingUtils, ColoursBackslashAndPicture) {
  // The top byte is dropped whatever its value (FF or 80), and the other three bytes are written
  // high to low in uppercase hex.
  EXPECT_EQ(TQUVLoggerUtils::ColorToHTML(0xFFFF0000), "#FF0000");
  EXPECT_EQ(TQUVLoggerUtils::ColorToHTML(0x802E8B57), "#2E8B57");
  // An empty path stays empty. A path already ending in "\" or "/" is kept as it is, and any other
  // path gets a "\" appended.
  EXPECT_EQ(TQUVLoggerUtils::AddBackslash(""), "");
  EXPECT_EQ(TQUVLoggerUtils::AddBackslash("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(TQUVLoggerUtils::AddBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(TQUVLoggerUtils::AddBackslash("C:\\x"), "C:\\x\\");
  // Returns the text between the first begin marker and the end marker after it. If either marker
  // is missing, the result is empty.
  EXPECT_EQ(TQUVLoggerUtils::ExtractPicture("#BEGINPIC#abc#ENDPIC#"), "abc");
  EXPECT_EQ(TQUVLoggerUtils::ExtractPicture("x #BEGINPIC#abc#ENDPIC# #BEGINPIC#d#ENDPIC#"), "abc");
  EXPECT_EQ(TQUVLoggerUtils::ExtractPicture("#BEGINPIC#abc"), "");
  EXPECT_EQ(TQUVLoggerUtils::ExtractPicture("abc#ENDPIC#"), "");
}

TEST(LoggingUtils, HexTextToBytes) {
  // The second argument is the number of characters per group. With 2, "0aFF" gives 10 and 255,
  // and the lone "1" of "0aFF1" makes no byte. With 3, "0a1FF2" splits into "0a1" and "FF2", and
  // the expected bytes are the first two digits of each group.
  EXPECT_EQ(TQUVLoggerUtils::HexStrToBytes("0aFF", 2), (rtl::TBytes{10, 255}));
  EXPECT_EQ(TQUVLoggerUtils::HexStrToBytes("0aFF1", 2), (rtl::TBytes{10, 255}));
  EXPECT_EQ(TQUVLoggerUtils::HexStrToBytes("0a1FF2", 3), (rtl::TBytes{10, 255}));
  EXPECT_THROW(TQUVLoggerUtils::HexStrToBytes("0g", 2), rtl::EConvertError);

  // Same parsing as HexStrToBytes, but into a stream that is rewound to position 0, so it can be
  // read at once.
  auto stream = TQUVLoggerUtils::HexStringToByteStream("0aFF1", 2);
  EXPECT_EQ(stream->Position(), 0);
  ASSERT_EQ(stream->Size(), 2);
  EXPECT_EQ(stream->Memory()[0], 10);
  EXPECT_EQ(stream->Memory()[1], 255);
  EXPECT_THROW(TQUVLoggerUtils::HexStringToByteStream("zz", 2), rtl::EConvertError);
}

TEST(LoggingUtils, Base64) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  // Standard base64 with "=" padding: one input byte gives two "=", two bytes give one, and three
  // bytes give none.
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(TQUVLoggerUtils::Encode64String(plain), coded);
    EXPECT_EQ(TQUVLoggerUtils::Decode64String(coded), plain);
  }
  // Multi-byte UTF-8 text survives the round trip unchanged.
  EXPECT_EQ(TQUVLoggerUtils::Decode64String(TQUVLoggerUtils::Encode64String("ä€ x")), "ä€ x");
  rtl::TBytes bytes{0, 1, 254, 255};
  // Bytes 0, 1, 254 and 255 check that the whole byte range is coded, including the "+" and "/"
  // digits.
  EXPECT_EQ(TQUVLoggerUtils::Encode64Bytes(bytes), "AAH+/w==");
  EXPECT_EQ(TQUVLoggerUtils::Decode64Bytes("AAH+/w=="), bytes);
}

TEST(LoggingUtils, StripHTML) {
  const std::pair<const char*, const char*> cases[] = {
      {"a < b <b>bold</b> c > d", "a < b bold c > d"},
      {"x<y", "x<y"},
      {"one<br/>two", "one\r\ntwo"},
      {"one<BR>two<hr>three", "one\r\ntwo\r\nthree"},
      {"<font color='red'>red</font> text", "red text"},
      {"plain", "plain"},
      {"c > d", "c > d"},
      {"c > d & e", "c > d & e"},
      {"x &gt; y", "x > y"},  // spaced signs written as entities come back as signs
      {"a &lt; b", "a < b"},
      {"a &amp; b", "a &amp; b"},
      {"one<bR/>two<Hr>", "one\r\ntwo\r\n"},
      {"a<B<br>R>b", "ab"},  // breaks go first, then the tag around them
      // Only tags of HTML elements (any case, a blank, "/" or ">" after the name) and comments
      // go; every other angle bracket is text.
      {"<i>a</i><span class='x'>b</span>", "ab"},
      {"a<br/>b", "a\r\nb"},
      {"<SCRIPT>x</Script >y", "xy"},
      {"<h1 id=t>Title</h1><img src='p.png'/>", "Title"},
      {"<a href='x > y'>link</a>", "link"},
      {"a<!-- c -->b<!---->", "ab"},
      {"<!-- c -->", ""},
      {"a < b > c", "a < b > c"},
      {"<tid 5>", "<tid 5>"},
      {"std::vector<int> has size<3>", "std::vector<int> has size<3>"},
      {"<bx>y</bx><custom-tag>", "<bx>y</bx><custom-tag>"},
      {"< b>x</ b>", "< b>x</ b>"},
      {"1<2 and 3>2", "1<2 and 3>2"},
      {"<b x", "<b x"},
      {"a<", "a<"},
      {"a</", "a</"},
      {"</>b</1>", "</>b</1>"},
      {"<SHAD>s</SHAD><IN x=\"30\">t<selectedcontent>", "st"},
      {"a<!-- open <b>c</b>", "a<!-- open c"},
  };
  // The streamed input names the failing case. Among the cases, "&amp;" stays as written while
  // "&gt;" and "&lt;" are decoded, and an unclosed comment stays as text though the tags after it
  // are still stripped.
  for (const auto& [html, text] : cases) EXPECT_EQ(TQUVLoggerUtils::StripHTML(html), text) << html;
}

TEST(LoggingUtils, ConcatenatedLine) {
  TQUVLoggerOutputInformation info = NamedColumns({loValue, loType});
  // Columns are joined in one fixed order whatever the set's order. The second argument prefixes
  // the indent (three spaces for level 1), and a delimiter of 0 joins the columns with nothing
  // between them.
  EXPECT_EQ(TQUVLoggerUtils::GetConcatenatedLogMessage(info, false, ';'), "[Value: 42];[Type: Integer]");
  info.Indent = 1;
  EXPECT_EQ(TQUVLoggerUtils::GetConcatenatedLogMessage(info, true, ';'), "   [Value: 42];[Type: Integer]");
  EXPECT_EQ(TQUVLoggerUtils::GetConcatenatedLogMessage(info, false, 0), "[Value: 42][Type: Integer]");

  info = NamedColumns(kAllOutputs);
  EXPECT_EQ(TQUVLoggerUtils::GetConcatenatedLogMessage(info, false, '|'),
            "[ts]|[pid]|[tid]|[mem]|[Info]|[Name: x]|[Value: 42]|[Type: Integer]");
  info.Outputs = {loTimeStamp, loValue};  // no type: the last column keeps its delimiter
  EXPECT_EQ(TQUVLoggerUtils::GetConcatenatedLogMessage(info, false, ';'), "[ts];[Value: 42];");
}

// --- HTML rendering -----------------------------------------------------------------------------

TEST(LoggingUtilsHtml, PlainModeEscapesTextAndAppliesColour) {
  TQUVLoggerOutputInformation info = NamedColumns({loValue});
  info.ValueOutput = "[Value: <script>&]";
  info.OutputParameters = TQUVLoggerOutputParameters::Error();
  // Text is HTML-escaped. The third argument adds a colour style from OutputParameters: Error's
  // 0xFFFF0000 becomes #FF0000, and without the flag the pre tag has no style.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, true, false, false),
            "<pre style='color:#FF0000'>[Value: &lt;script&gt;&amp;]</pre>");
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, false, false, false),
            "<pre>[Value: &lt;script&gt;&amp;]</pre>");
}

TEST(LoggingUtilsHtml, TableRow) {
  TQUVLoggerOutputInformation info = NamedColumns({loLogLevel, loValue});
  info.Indent = 1;
  // ohmTable rows start hidden with display: none, and indent 1 becomes padding-left:15px. Rows
  // are not closed with </tr>.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTable, true, false, false),
            "<tr id='7' style='display: none;'>\r\n"
            "<td></td>\r\n"
            "<td><div class='loggerinfo'>Info</div></td>\r\n"
            "<td><div class='loggercontent' style='padding-left:15px'>[Value: 42]</div></td>\r\n");
  // In ohmTableFilter mode with the last flag set, the row gets class 'even' and a margin style
  // instead of being hidden.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTableFilter, true, false, true),
            "<tr id='7' class='even' style='margin-left:20px;'>\r\n"
            "<td></td>\r\n"
            "<td><div class='loggerinfo'>Info</div></td>\r\n"
            "<td><div class='loggercontent' style='padding-left:15px'>[Value: 42]</div></td>\r\n");
  info.LogLevel = TQUVLoggerLogLevel::All;
  info.Outputs = {loLogLevel};
  info.Indent = 0;
  // Level All writes an empty level cell, and the value cell is left out because loValue is no
  // longer in Outputs.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTable, true, false, false),
            "<tr id='7'>\r\n<td></td>\r\n<td></td>\r\n");
  // A mode value the renderer does not handle gives an empty string, not an exception.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, static_cast<TQUVLoggerHTMLOutputHandlerMode>(9),
                                                     true, false, false),
            "");
}

TEST(LoggingUtilsHtml, LevelCellOfEachLevel) {
  TQUVLoggerOutputInformation info = NamedColumns({loLogLevel});
  const struct {
    uint8_t Level;
    const char* Cell;
  } cases[] = {
      {0, "<td><div class='loggertrace'>Trace</div></td>"},
      {3, "<td><div class='loggerwarning'>Warning</div></td>"},
      {5, "<td><div class='loggerexception'>Exception</div></td>"},
      {6, "<td></td>"},
      {7, "<td><div class='loggercustom'>Custom</div></td>"},
      // Ordinals past the levels have no name.
      {8, "<td><div class='logger'></div></td>"},
      {200, "<td><div class='logger'></div></td>"},
  };
  // Each named level gets a div classed "logger" plus its lowercase name. All gives an empty cell,
  // and ordinals past Custom give class 'logger' with no text.
  for (const auto& c : cases) {
    info.LogLevel = TQUVLoggerLogLevel(c.Level);
    EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTableFilter, true, false, false),
              "<tr id='7'>\r\n<td></td>\r\n" + std::string(c.Cell) + "\r\n")
        << int(c.Level);
  }
  // As statements of the data script, end tags escaped.
  info.LogLevel = TQUVLoggerLogLevel::Error;
  // The fourth flag wraps each line in w("...") and writes "</" as "<\/".
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTableFilter, true, true, false),
            "w(\"<tr id='7'>\");\r\nw(\"<td><\\/td>\");\r\nw(\"<td><div class='loggererror'>Error<\\/div><\\/td>\");\r\n");
}

TEST(LoggingUtilsHtml, PictureBecomesImage) {
  TQUVLoggerOutputInformation info = NamedColumns({loValue});
  info.ValueOutput = "<#BEGINPIC#0102#ENDPIC#>";
  info.Format = "{%pichex}";
  // With {%pichex}, the hex between the markers, 0102, becomes bytes 1 and 2, which base64 as
  // "AQI=". The text around the markers is still escaped.
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, true, false, false),
            "<pre>&lt;<img src='data:image/png;base64,AQI='/>&gt;</pre>");
  info.Format = "{%pic}";
  // With {%pic}, the marker text itself, the four characters "0102", is base64-coded, giving
  // "MDEwMg==".
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, true, false, false),
            "<pre>&lt;<img src='data:image/png;base64,MDEwMg=='/>&gt;</pre>");
  // Malformed hexadecimal digits give no picture and no exception.
  info.ValueOutput = "#BEGINPIC#zz#ENDPIC#";
  info.Format = "{%pichex}";
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, true, false, false),
            "<pre>#BEGINPIC#zz#ENDPIC#</pre>");
}

TEST(LoggingUtilsHtml, DocumentWriteKeepsTextInsideTheLiteral) {
  TQUVLoggerOutputInformation info = NamedColumns({loValue});
  info.ValueOutput = "a\"b\\c\r\n</script>\u2028";
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmPlain, true, true, false),
            "w(\"<pre>a&quot;b\\\\c\\r\\n&lt;/script&gt;\\u2028<\\/pre>\");");
}

// --- Platform -----------------------------------------------------------------------------------

TEST(LoggingUtils, ProcessWideTimer) {
  // The timer is shared by the whole process, so it is stopped first. A stopped timer reads 0.
  TQUVLoggerUtils::StopTimer(lsmTicks);
  EXPECT_FALSE(TQUVLoggerUtils::IsTimerRunning());
  EXPECT_EQ(TQUVLoggerUtils::GetTimer(lsmTicks), 0);
  TQUVLoggerUtils::StartTimer();
  EXPECT_TRUE(TQUVLoggerUtils::IsTimerRunning());
  int64_t first = TQUVLoggerUtils::GetTimer(lsmTicks);
  int64_t second = TQUVLoggerUtils::GetTimer(lsmTicks);
  EXPECT_GE(second, first);
  // StopTimer returns the elapsed count, which is at least the last value read. After stopping,
  // every unit reads 0.
  EXPECT_GE(TQUVLoggerUtils::StopTimer(lsmTicks), second);
  EXPECT_EQ(TQUVLoggerUtils::GetTimer(lsmMilliseconds), 0);
}

TEST_F(TempFolder, IdentityOfTheProcess) {
  EXPECT_EQ(TQUVLoggerUtils::GetProcessID(), uint32_t(::getpid()));
  EXPECT_NE(TQUVLoggerUtils::GetThreadID(), 0u);
  EXPECT_GT(TQUVLoggerUtils::GetMemoryUsage(), 0u);
  EXPECT_FALSE(TQUVLoggerUtils::GetSystemInformation().empty());
  EXPECT_FALSE(TQUVLoggerUtils::GetCurrentLangID().empty());
  ::setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
  // The default output file is the documents folder from XDG_DOCUMENTS_DIR joined with
  // "logging_tests". The variable is removed afterwards so no other test sees it.
  EXPECT_EQ(TQUVLoggerUtils::GetDefaultOutputFileName(), (FFolder / "logging_tests").string());
  ::unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(LoggingUtils, ConsoleLine) {
  ::testing::internal::CaptureStdout();
  TQUVLoggerUtils::LogToConsole("   [Value: ä]");
  // The text is written unchanged, with its leading spaces and UTF-8 bytes, followed by "\n".
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "   [Value: ä]\n");
}

TEST_F(TempFolder, AppendStreamCreatesThenAppends) {
  std::string file = (FFolder / "out.log").string();
  rtl::TStringStream first("one\r\n");
  rtl::TStringStream second("two\r\n");
  second.SetPosition(3);  // the whole stream is appended, wherever its position is
  // The first call creates the file and the second appends to it. A missing parent folder is not
  // created; it throws EFOpenError.
  TQUVLoggerUtils::AppendStream(file, first);
  TQUVLoggerUtils::AppendStream(file, second);
  EXPECT_EQ(ReadFile(file), "one\r\ntwo\r\n");
  rtl::TStringStream third("x");
  EXPECT_THROW(TQUVLoggerUtils::AppendStream((FFolder / "missing" / "out.log").string(), third),
               rtl::EFOpenError);
}

TEST_F(TempFolder, ReplaceTextInFile) {
  std::string file = (FFolder / "page.html").string();
  std::ofstream(file, std::ios::binary) << "<title>%TITLE%</title>\n%TITLE% again";
  TQUVLoggerUtils::ReplaceTextInFile(file, "%TITLE%", "Log");
  // Every occurrence is replaced, and the rewritten file ends with a "\n" it did not have before.
  // A missing file throws EFOpenError.
  EXPECT_EQ(ReadFile(file), "<title>Log</title>\nLog again\n");
  EXPECT_THROW(TQUVLoggerUtils::ReplaceTextInFile((FFolder / "none").string(), "a", "b"), rtl::EFOpenError);
}

TEST_F(TempFolder, ResourcesByName) {
  auto stream = TQUVLoggerUtils::GetResourceStream("sample");
  ASSERT_TRUE(stream);
  // 26 bytes is the length of "Resource text\nsecond line\n": 14 bytes plus 12. The lower-case
  // "sample" here and the upper-case "SAMPLE" below find the same resource.
  EXPECT_EQ(stream->Size(), 26);
  EXPECT_THROW(TQUVLoggerUtils::GetResourceStream("NOSUCHRESOURCE"), rtl::EResNotFound);

  std::string file = (FFolder / "copy.txt").string();
  std::ofstream(file) << "older and longer content that is replaced";
  // The existing, longer content is replaced completely, not overwritten in part. An unknown name
  // throws EResNotFound.
  TQUVLoggerUtils::CreateFileFromResource(file, "SAMPLE");
  EXPECT_EQ(ReadFile(file), "Resource text\nsecond line\n");
  EXPECT_THROW(TQUVLoggerUtils::CreateFileFromResource(file, "NOSUCHRESOURCE"), rtl::EResNotFound);
}
