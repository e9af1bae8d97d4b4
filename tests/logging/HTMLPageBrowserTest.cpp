// The HTML handler's pages in headless Chromium, with no network: each mode shows the entries,
// the table's rows expand and collapse, the filter row filters, and the style sheet and the
// mark-up of logged texts come out as meant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "tests/logging/HeadlessChromium.h"
#include "tests/logging/TempFolderTest.h"

namespace {

TQUVLoggerOutputInformation Entry(std::string AID, TQUVLoggerLogLevel ALevel, std::string AValue,
                                  int32_t AIndent = 0, TAlphaColor AColor = 0) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = ALevel;
  info.Outputs = {loTimeStamp, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.LogLevelOutput = "[" + TQUVLoggerLogLevelHelper::ToString(ALevel) + "]";
  info.NameOutput = "[Name: n" + AID + "]";
  info.ValueOutput = std::move(AValue);
  info.TypeOutput = "[Type: string]";
  info.ID = std::move(AID);
  info.Indent = AIndent;
  info.OutputParameters.Color = AColor;
  return info;
}

void LogEntries(TQUVLoggerHTMLOutputHandler& AHandler) {
  using L = TQUVLoggerLogLevel;
  for (const auto& entry : {Entry("1", L::Info, "parent"), Entry("1.0", L::Debug, "child", 1),
                            Entry("1.0.0", L::Trace, "grandchild", 2), Entry("1.1", L::Debug, "second child", 1),
                            Entry("10", L::Error, "ten"), Entry("11", L::Warning, "</script><b>x"),
                            Entry("12", L::Exception, "boom"), Entry("12.0", L::Warning, "coloured", 1, 0xFFFFA500)})
    AHandler.Log(entry);
}

class HTMLPageBrowserTest : public TTempFolderTest {
 protected:
  std::map<std::string, std::string> RunHarness(const std::vector<std::string>& AFrames, const std::string& AScript) {
    std::ofstream(FFolder / "harness.html", std::ios::binary) << HeadlessChromium::HarnessPage(AFrames, AScript);
    return HeadlessChromium::Results(HeadlessChromium::DumpDom(FFolder / "harness.html", FFolder / "profile"));
  }
};

// The harness's helpers: a row's visibility and first cell, a control's kind.
constexpr const char* kHelpers = R"(
function row(d, id) { return d.getElementById(id); }
function shown(d, id) { return getComputedStyle(row(d, id)).display !== 'none' ? 1 : 0; }
function mark(d, id) { return row(d, id).cells[0].textContent; }
function visibleData(d) {
  var rows = d.getElementById('tbl').rows, names = [];
  for (var i = 2; i < rows.length; i++) if (getComputedStyle(rows[i]).display !== 'none') names.push(rows[i].id);
  return names.join(' ');
}
)";

}  // namespace

TEST_F(HTMLPageBrowserTest, EachModeInTheBrowser) {
  TQUVLoggerHTMLOutputHandler plain((FFolder / "plain.html").string(), "plain.js", ohmPlain);
  TQUVLoggerHTMLOutputHandler table((FFolder / "table.html").string(), "table.js", ohmTable);
  TQUVLoggerHTMLOutputHandler filter((FFolder / "filter.html").string(), "filter.js", ohmTableFilter);
  for (auto* handler : {&plain, &table, &filter}) LogEntries(*handler);

  auto results = RunHarness({"plain.html", "table.html", "filter.html"}, std::string(kHelpers) + R"(
var p = frame(0), t = frame(1), f = frame(2);
out('title', t.title + '|' + t.documentElement.lang + '|' + t.characterSet + '|' + t.querySelector('h1').textContent);
out('plain.pre', p.querySelectorAll('pre').length + ' ' + p.querySelectorAll('pre')[2].textContent);
out('table.rows', t.getElementById('tbl').rows.length);
out('table.marks', ['1', '1.0', '1.1', '10', '11', '12'].map(function (id) { return id + ':' + mark(t, id); }).join(' '));
out('table.start', ['1.0', '1.0.0', '1.1', '12.0'].map(function (id) { return shown(t, id); }).join(''));
row(t, '1').click();
out('table.open1', ['1.0', '1.0.0', '1.1', '10'].map(function (id) { return shown(t, id); }).join('') + mark(t, '1'));
row(t, '1.0').click();
out('table.open10', shown(t, '1.0.0') + mark(t, '1.0'));
row(t, '1').click();
out('table.close1', ['1.0', '1.0.0', '1.1', '10'].map(function (id) { return shown(t, id); }).join('') + mark(t, '1'));
var filters = f.getElementById('tbl').rows[0].cells, kinds = [];
for (var i = 0; i < filters.length; i++) {
  var control = filters[i].querySelector('select, input');
  kinds.push(control ? control.tagName.toLowerCase() : 'none');
}
out('filter.kinds', kinds.join(' '));
var select = filters[2].querySelector('select');
out('filter.options', Array.prototype.map.call(select.options, function (o) { return '|' + o.textContent + '|'; }).join(''));
out('filter.all', visibleData(f));
select.value = 'Error';
select.dispatchEvent(new Event('change'));
out('filter.error', visibleData(f));
select.value = '';
select.dispatchEvent(new Event('change'));
var value = filters[4].querySelector('input');
value.value = 'CHILD';  // also in "grandchild"
value.dispatchEvent(new Event('input'));
out('filter.text', visibleData(f));
var warning = getComputedStyle(f.querySelector('.loggerwarning'));
var exception = getComputedStyle(f.querySelector('.loggerexception'));
out('badges', warning.color + ' ' + exception.width + ' ' + exception.display);
var coloured = getComputedStyle(row(f, '12.0').cells[4].firstChild);
out('coloured', coloured.color + ' ' + coloured.paddingLeft);
var markUp = row(f, '11').cells[4].firstChild;
out('markup', markUp.textContent + '|' + markUp.querySelectorAll('b').length + '|' + f.querySelectorAll('script').length);
)");
  EXPECT_EQ(results["error"], "");
  EXPECT_EQ(results["title"], "QUV Logging Output|en|UTF-8|QUV Logger Output");
  EXPECT_EQ(results["plain.pre"], "8       [12/16/2026 10:00:00][Trace][Name: n1.0.0]grandchild[Type: string]");
  // The header row and the eight entries.
  EXPECT_EQ(results["table.rows"], "9");
  EXPECT_EQ(results["table.marks"], "1:+ 1.0:+ 1.1: 10: 11: 12:+");
  EXPECT_EQ(results["table.start"], "0000");
  // "+" shows the direct children only; "10" is no child of "1".
  EXPECT_EQ(results["table.open1"], "1011-");
  EXPECT_EQ(results["table.open10"], "1-");
  // "-" hides the direct children; the deeper row keeps its state.
  EXPECT_EQ(results["table.close1"], "0101+");
  EXPECT_EQ(results["filter.kinds"], "none none select input input input");
  EXPECT_EQ(results["filter.options"], "| [Show all] ||Debug||Error||Exception||Info||Trace||Warning|");
  EXPECT_EQ(results["filter.all"], "1 1.0 1.0.0 1.1 10 11 12 12.0");
  EXPECT_EQ(results["filter.error"], "10");
  EXPECT_EQ(results["filter.text"], "1.0 1.0.0 1.1");
  EXPECT_EQ(results["badges"], "rgb(217, 56, 15) 65px inline-block");
  EXPECT_EQ(results["coloured"], "rgb(255, 165, 0) 15px");
  // The closing script tag is text, the allowed bold stays, and no script came of it: the
  // page has its own three (functions, data script, writing the pieces).
  EXPECT_EQ(results["markup"], "</script>x|1|3");
}

// The ids and depths a logger gives entries logged inside Indent, beside an object's members:
// the indented entries open under the top-level row above them, one level down whatever their
// depth; those before any top-level row show at once.
TEST_F(HTMLPageBrowserTest, IndentedEntriesOpenUnderTheRowAboveThem) {
  using L = TQUVLoggerLogLevel;
  TQUVLoggerHTMLOutputHandler table((FFolder / "table.html").string(), "table.js", ohmTable);
  for (const auto& entry : {Entry("0", L::Info, "before any top-level entry", 1), Entry("1", L::Info, "top"),
                            Entry("1.0", L::Debug, "member", 1), Entry("2", L::Info, "indented", 1),
                            Entry("3", L::Info, "indented object", 1), Entry("3.0", L::Debug, "its member", 2),
                            Entry("4", L::Info, "two deep", 2), Entry("5", L::Info, "next top"),
                            Entry("6", L::Info, "indented under the next", 1)})
    table.Log(entry);

  auto results = RunHarness({"table.html"}, std::string(kHelpers) + R"(
var t = frame(0), ids = ['0', '1', '1.0', '2', '3', '3.0', '4', '5', '6'];
function states() { return ids.map(function (id) { return shown(t, id); }).join(''); }
out('marks', ids.map(function (id) { return mark(t, id) || '.'; }).join(''));
out('start', states());
row(t, '1').click();
out('open1', states() + mark(t, '1'));
row(t, '3').click();
out('open3', states());
row(t, '1').click();
out('close1', states() + mark(t, '1'));
row(t, '5').click();
out('open5', states());
)");
  EXPECT_EQ(results["error"], "");
  EXPECT_EQ(results["marks"], ".+..+..+.");
  EXPECT_EQ(results["start"], "110000010");
  // The member, the indented rows and the indented object open; the object's member does not.
  EXPECT_EQ(results["open1"], "111110110-");
  EXPECT_EQ(results["open3"], "111111110");
  // Closing hides them again and stops at the next top-level row.
  EXPECT_EQ(results["close1"], "110001010+");
  EXPECT_EQ(results["open5"], "110001011");
}

TEST_F(HTMLPageBrowserTest, PagesNameNoOutsideAddress) {
  TQUVLoggerHTMLOutputHandler handler((FFolder / "a.html").string());
  for (auto mode : {ohmPlain, ohmTable, ohmTableFilter}) {
    std::filesystem::remove(FFolder / "a.html");
    handler.SetMode(mode);
    handler.Log(Entry("1", TQUVLoggerLogLevel::Info, "x"));
    for (const char* file : {"a.html", "a.css"}) {
      const std::string text = ReadFile(FFolder / file);
      for (const char* outside : {"http:", "https:", "://", "@import", "url("})
        EXPECT_EQ(text.find(outside), std::string::npos) << file << " names " << outside;
    }
  }
}
