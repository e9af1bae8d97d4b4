// The HTML file handler in a test folder: the page, style sheet and data script it keeps, the
// header statements, the rows of each mode and the mode's effect on the data script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"
#include "tests/logging/FileSizeLimit.h"
#include "tests/logging/TempFolderTest.h"
#include "tests/WaitBound.h"

namespace {

// Returns the bytes of a compiled-in resource, or an empty string when FindRCData finds no entry,
// so a missing resource shows up as a mismatch in the comparisons.
std::string Resource(const char* AName) {
  const rtl::TResourceEntry* entry = rtl::FindRCData(AName);
  return entry ? std::string(reinterpret_cast<const char*>(entry->Data), entry->Size) : std::string();
}

// Only the level and value outputs are set, with the level written as "[Info]" and so on, so each
// expected row below has exactly one level cell and one value cell after the empty first cell.
TQUVLoggerOutputInformation Entry(std::string AID, std::string AValue, int32_t AIndent = 0,
                                  TQUVLoggerLogLevel ALevel = TQUVLoggerLogLevel::Info) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = ALevel;
  info.Outputs = {loLogLevel, loValue};
  info.LogLevelOutput = "[" + TQUVLoggerLogLevelHelper::ToString(ALevel) + "]";
  info.ValueOutput = std::move(AValue);
  info.ID = std::move(AID);
  info.Indent = AIndent;
  return info;
}

// The table head for those two outputs, as the data script writes it: one w("...") statement per
// piece, each ending in CRLF, with the slash of every closing tag written as "<\/" inside the
// script's string literals.
constexpr const char* kHeader =
    "w(\"<thead>\");\r\nw(\"<tr>\");\r\nw(\"<th></th>\");\r\n"
    "w(\"<th id='tblHeaderLV'>Level<\\/th>\");\r\nw(\"<th id='tblHeaderVL'>Value<\\/th>\");\r\n"
    "w(\"<tbody>\");\r\n";

// AStart is the complete opening tr tag, so the caller supplies id, class and style. The level
// class is lower case, and its shown text is capitalised by subtracting 32 from the first
// character, which works for ASCII lower-case letters only: "info" gives "Info". Padding is 15 px
// per indent, so indent 1 gives 15px.
std::string TableRow(const std::string& AStart, const std::string& ALevel, const std::string& AValue,
                     int AIndent = 0) {
  return "w(\"" + AStart + "\");\r\nw(\"<td><\\/td>\");\r\nw(\"<td><div class='logger" + ALevel + "'>" +
         (ALevel.empty() ? "" : std::string(1, char(ALevel[0] - 32)) + ALevel.substr(1)) +
         "<\\/div><\\/td>\");\r\nw(\"<td><div class='loggercontent' style='padding-left:" +
         std::to_string(15 * AIndent) + "px'>" + AValue + "<\\/div><\\/td>\");\r\n";
}

using HTMLHandlerTest = TTempFolderTest;

}  // namespace

TEST_F(HTMLHandlerTest, FirstEntryWritesPageStyleSheetAndDataScript) {
  TQUVLoggerHTMLOutputHandler handler(File("app.html"));
  EXPECT_EQ(handler.DataName(), "app.js");
  EXPECT_EQ(handler.Mode(), ohmTable);
  handler.Log(Entry("0", "first"));
  handler.Log(Entry("1", "second"));
  std::string page = ReadFile(File("app.html"));
  EXPECT_NE(page.find("href=\"app.css\""), std::string::npos) << page;
  EXPECT_NE(page.find("src=\"app.js\""), std::string::npos);
  // None of the page template's %QUVLogging placeholders may remain; one of them,
  // "%QUVLoggingOutput.js%", appears in a case of the next test.
  EXPECT_EQ(page.find("%QUVLogging"), std::string::npos);
  EXPECT_EQ(ReadFile(File("app.css")), Resource("QUVLOGGINGSTYLEHTML"));
  // Pins the two style resources to the same text, so changing one without the other fails here.
  EXPECT_EQ(Resource("QUVLOGGINGSTYLEBROWSER"), Resource("QUVLOGGINGSTYLEHTML"));
  // Rows alternate: the first without a class, the second even.
  EXPECT_EQ(ReadFile(File("app.js")), std::string(kHeader) + TableRow("<tr id='0'>", "info", "first") +
                                          TableRow("<tr id='1' class='even' style='margin-left:20px;'>", "info", "second"));

  // Clear, or the data script deleted by others, starts it with the header again; the page stays.
  std::ofstream(File("app.html"), std::ios::app) << "<!-- kept -->";
  handler.Clear();
  EXPECT_FALSE(std::filesystem::exists(File("app.js")));
  handler.Log(Entry("2", "third"));
  EXPECT_TRUE(ReadFile(File("app.js")).starts_with(kHeader));
  // The marker appended before Clear must still end the page, which shows the page was neither
  // rewritten nor truncated.
  EXPECT_TRUE(ReadFile(File("app.html")).ends_with("<!-- kept -->"));
}

TEST_F(HTMLHandlerTest, APageOrStyleSheetFoundEmptyOrIncompleteIsWrittenAgain) {
  TQUVLoggerHTMLOutputHandler reference(File("ref.html"), "app.js");
  reference.Log(Entry("0", "x"));
  // The reference handler writes a complete page under another name but with data name "app.js";
  // swapping "ref.css" for "app.css" turns it into the page a fresh handler for app.html should
  // write.
  const std::string page = rtl::ReplaceStr(ReadFile(File("ref.html")), "ref.css", "app.css");
  const std::string styleSheet = Resource("QUVLOGGINGSTYLEHTML");
  const struct {
    const char* Name;
    std::string Page, StyleSheet;  // as a cut-off write left them
    std::string PageAfter;
  } cases[] = {
      {"both empty", "", "", page},
      {"page cut off", page.substr(0, page.find("<script src=")), styleSheet, page},
      {"page cut off after the data script", page.substr(0, page.find("</html>")), styleSheet, page},
      {"data script never filled in",
       rtl::ReplaceStr(page, "src=\"app.js\"", "src=\"%QUVLoggingOutput.js%\""), styleSheet, page},
      {"a whole page of the host's stays", page + "<!-- kept -->", styleSheet, page + "<!-- kept -->"},
  };
  // Each case leaves the page and style sheet as a cut-off write would, then lets a new handler
  // log once. A page cut short, or one still holding the placeholder, is written again; a whole
  // page with extra text after it is kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(File("app.html"), std::ios::binary) << c.Page;
    std::ofstream(File("app.css"), std::ios::binary) << c.StyleSheet;
    TQUVLoggerHTMLOutputHandler handler(File("app.html"));
    handler.Log(Entry("0", "x"));
    EXPECT_EQ(ReadFile(File("app.html")), c.PageAfter);
    EXPECT_EQ(ReadFile(File("app.css")), styleSheet);
  }
  // Emptied while a handler writes: written again within a tick of the coarse clock.
  TQUVLoggerHTMLOutputHandler handler(File("app.html"));
  handler.Log(Entry("0", "x"));
  std::ofstream(File("app.html"), std::ios::trunc);
  const auto deadline = std::chrono::steady_clock::now() + quv::test::Bound;
  // Logging continues until the page is filled again or the bound passes; if it never comes back,
  // the check below reports the empty page.
  while (ReadFile(File("app.html")).empty() && std::chrono::steady_clock::now() < deadline)
    handler.Log(Entry("1", "y"));
  EXPECT_EQ(ReadFile(File("app.html")), page);
}

TEST_F(HTMLHandlerTest, PageAndStyleSheetErrorsNameTheirFile) {
  const std::string missing = (FFolder / "none" / "app.html").string();
  // The folder "none" is never created. The error quotes app.css rather than app.html, which shows
  // the style sheet is created before the page.
  TQUVLoggerHTMLOutputHandler nowhere(missing);
  try {
    nowhere.Log(Entry("0", "x"));
    ADD_FAILURE() << "no error";
  } catch (const rtl::EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + (FFolder / "none" / "app.css").string() + "\""), std::string::npos)
        << e.what();
  }
  // A full disk: the style sheet fails first, then the page; the data script is not begun.
  TQUVLoggerHTMLOutputHandler handler(File("app.html"));
  for (const char* name : {"app.css", "app.html"}) {
    // TFileSizeLimit caps every file of the process for one pass of the loop. 100 bytes stops the
    // style sheet; a cap equal to the style sheet's size lets it through and stops the page. The
    // cap is lifted when the pass ends, so the final Log writes freely.
    const TFileSizeLimit full(name == std::string("app.css") ? 100 : Resource("QUVLOGGINGSTYLEHTML").size());
    try {
      handler.Log(Entry("0", "x"));
      ADD_FAILURE() << "no error";
    } catch (const rtl::EFCreateError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + File(name) + "\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(File("app.js")));
  }
  handler.Log(Entry("0", "x"));
  // Counts every entry in FFolder and expects exactly app.css, app.html and app.js, so the failed
  // writes left nothing else behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder), {}), 3);  // no temporary file stays
  EXPECT_NE(ReadFile(File("app.html")).find("src=\"app.js\""), std::string::npos);
}

TEST_F(HTMLHandlerTest, RowsOfEachMode) {
  TQUVLoggerHTMLOutputHandler table(File("t.html"), "t.js", ohmTable);
  table.Log(Entry("0", "top"));
  table.Log(Entry("0.0", "nested", 1));
  TQUVLoggerOutputInformation all = Entry("1", "self");
  all.LogLevel = TQUVLoggerLogLevel::All;
  table.Log(all);
  table.Log(Entry("2", "custom", 0, TQUVLoggerLogLevel::Custom));
  const std::string data = ReadFile(File("t.js"));
  // In ohmTable a nested row starts hidden: "display: none" comes before the margin style in its
  // tag.
  EXPECT_NE(data.find("w(\"<tr id='0.0' class='even' style='display: none;' style='margin-left:20px;'>\");"),
            std::string::npos) << data;
  // An entry of level All gets an empty level cell.
  EXPECT_NE(data.find("w(\"<tr id='1'>\");\r\nw(\"<td><\\/td>\");\r\nw(\"<td><\\/td>\");"), std::string::npos);
  EXPECT_NE(data.find("<div class='loggercustom'>Custom<\\/div>"), std::string::npos);

  // The same two entries in ohmTableFilter differ from ohmTable only in that the nested row is not
  // hidden.
  TQUVLoggerHTMLOutputHandler filter(File("f.html"), "f.js", ohmTableFilter);
  filter.Log(Entry("0", "top"));
  filter.Log(Entry("0.0", "nested", 1));
  EXPECT_EQ(ReadFile(File("f.js")), std::string(kHeader) + TableRow("<tr id='0'>", "info", "top") +
                                        TableRow("<tr id='0.0' class='even' style='margin-left:20px;'>", "info", "nested", 1));

  // Plain: one statement per entry, nothing between them; the data script has no header.
  TQUVLoggerHTMLOutputHandler plain(File("p.html"), "p.js", ohmPlain);
  plain.Log(Entry("0", "a\"b"));
  plain.Log(Entry("1", "c", 1));
  // Statements are not separated by CRLF here. The quote in the value becomes &quot;, and indent 1
  // puts three spaces before the level text.
  EXPECT_EQ(ReadFile(File("p.js")), "w(\"<pre>[Info]a&quot;b<\\/pre>\");w(\"<pre>   [Info]c<\\/pre>\");");
  EXPECT_NE(ReadFile(File("p.html")).find("<h1>QUV Logger Output</h1>\n<script src=\"p.js\">"), std::string::npos);
}

TEST_F(HTMLHandlerTest, SetModeClearsOnlyOnAChange) {
  TQUVLoggerHTMLOutputHandler handler(File("app.html"));
  handler.Log(Entry("0", "x"));
  handler.SetMode(ohmTable);
  EXPECT_TRUE(std::filesystem::exists(File("app.js")));
  handler.SetMode(ohmPlain);
  // Only a change of mode deletes the data script; the page is kept.
  EXPECT_FALSE(std::filesystem::exists(File("app.js")));
  EXPECT_TRUE(std::filesystem::exists(File("app.html")));
}

TEST_F(HTMLHandlerTest, NamesOfTheFiles) {
  // Without an extension the three files still differ.
  TQUVLoggerHTMLOutputHandler bare(File("app"));
  // With no extension, ".js" and ".css" are appended while the page keeps the bare name.
  EXPECT_EQ(bare.DataName(), "app.js");
  EXPECT_EQ(bare.StyleSheetName(), "app.css");
  bare.Log(Entry("0", "x"));
  EXPECT_EQ(ReadFile(File("app.css")), Resource("QUVLOGGINGSTYLEHTML"));
  EXPECT_TRUE(ReadFile(File("app.js")).starts_with(kHeader));
  EXPECT_NE(ReadFile(File("app")).find("<!DOCTYPE html>"), std::string::npos);

  // Names go into the page as percent-encoded path segments.
  TQUVLoggerHTMLOutputHandler odd(File("a b'\"><x.html"), "d \"'.js");
  odd.Log(Entry("0", "x"));
  std::string page = ReadFile(File("a b'\"><x.html"));
  // The page refers to files with the encoding PathSegment uses, while the data script on disk
  // keeps its raw name.
  EXPECT_NE(page.find("href=\"a%20b%27%22%3E%3Cx.css\""), std::string::npos) << page;
  EXPECT_NE(page.find("src=\"d%20%22%27.js\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(File("d \"'.js")));
}

TEST_F(HTMLHandlerTest, IniRoundTrip) {
  rtl::TMemIniFile ini(File("config.ini"));
  TQUVLoggerHTMLOutputHandler written(File("app.html"), "data.js", ohmTableFilter);
  written.WriteValuesToFile(ini, "HTML");
  // The mode is stored as its number; ohmTableFilter is written as "2".
  EXPECT_EQ(ini.ReadString("HTML", "Mode", ""), "2");
  TQUVLoggerHTMLOutputHandler read;
  read.ReadValuesFromFile(ini, "HTML");
  EXPECT_EQ(read.FileName(), File("app.html"));
  EXPECT_EQ(read.DataName(), "data.js");
  EXPECT_EQ(read.Mode(), ohmTableFilter);
  // Missing keys take the stored defaults; a number that names no mode changes nothing.
  ini.EraseSection("HTML");
  read.ReadValuesFromFile(ini, "HTML");
  // These are the defaults a read takes for missing keys.
  EXPECT_EQ(read.DataName(), "QUVLoggingViewer");
  EXPECT_EQ(read.Mode(), ohmPlain);
  ini.WriteInteger("HTML", "Mode", 7);
  read.ReadValuesFromFile(ini, "HTML");
  EXPECT_EQ(read.Mode(), ohmPlain);
}

TEST_F(HTMLHandlerTest, CreatedByClass) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  // The list gives the constructor arguments in order: page name, data name, mode. The
  // dynamic_cast checks that the handler created is of that class.
  auto* handler = dynamic_cast<TQUVLoggerHTMLOutputHandler*>(logger.RegisterOutputHandlerClass(
      rtl::FindClass("TQUVLoggerHTMLOutputHandler"), {File("app.html"), "d.js", ohmPlain}));
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->DataName(), "d.js");
  EXPECT_EQ(handler->Mode(), ohmPlain);
  logger.Info("through the logger");
  // A value passed through the logger arrives in the logger's value format, "[Value: ...]".
  EXPECT_NE(ReadFile(File("d.js")).find("[Value: through the logger]"), std::string::npos);
}
