// The live pages in headless Chromium: a harness page of another site frames the three pages,
// the host logs once each page is connected, and the harness reads what the pages show, acts
// on them and sends its findings back. The harness's own page load ends only when it has done
// so, which is when Chromium dumps the page (or, with QUV_BROWSER_SCREENSHOT set to a file
// name, takes a picture of it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/net/HTTPServer.h"
#include "platform/rtl/Strings.h"
#include "tests/logging/BrowserTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Counts the pages' table requests, after which their next entry is safe to send.
class TCountingHandler : public TQUVLoggerBrowserOutputHandler {
 public:
  using TQUVLoggerBrowserOutputHandler::TQUVLoggerBrowserOutputHandler;
  TCounter Tables;

 protected:
  void DoGetMessageReceived(TQUVLoggerBrowserConnection*, const std::string& AMessage) override {
    if (rtl::UpperCase(AMessage) == "TABLE") Tables.Add();
  }
};

TQUVLoggerOutputInformation Entry(std::string AID, TQUVLoggerLogLevel ALevel, std::string AValue, int32_t AIndent = 0) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = ALevel;
  info.Outputs = {loTimeStamp, loLogLevel, loValue};
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.LogLevelOutput = "[" + TQUVLoggerLogLevelHelper::ToString(ALevel) + "]";
  info.ValueOutput = std::move(AValue);
  info.ID = std::move(AID);
  info.Indent = AIndent;
  return info;
}

void LogEntries(TQUVLoggerBrowserOutputHandler& AHandler) {
  using L = TQUVLoggerLogLevel;
  for (const auto& entry : {Entry("1", L::Info, "parent"), Entry("1.0", L::Debug, "child", 1),
                            Entry("2", L::Error, "failure"), Entry("3", L::Warning, "<script>alert(1)</script>"),
                            Entry("4", L::Debug, "indented", 1)})
    AHandler.Log(entry);
}

// The message of an indented entry that reaches the table page after the row above it was
// opened (an even row, as the sixth entry is), as a script string literal.
std::string LateIndentedRow() {
  std::string literal = "\"";
  QUVLoggingHTMLMarkUp::AppendScriptLiteral(
      literal, TQUVLoggerUtils::GetHTMLFormattedMessage(Entry("5", TQUVLoggerLogLevel::Debug, "later", 1), ohmTable,
                                                        false, false, true));
  return literal + "\"";
}

// The harness: f0 the table page, f1 the filter page, f2 the plain page; a socket of its own
// to the table page's server, refused as another site's. It polls (bounded) until every page
// shows its entries.
std::string HarnessPage(uint16_t ATable, uint16_t AFilter, uint16_t APlain) {
  const auto address = [](uint16_t APort) { return "http://127.0.0.1:" + std::to_string(APort) + "/"; };
  return R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>iframe { border: 1px solid #888; }</style></head><body>
<iframe id="f0" src=")" + address(ATable) + R"(" width="1100" height="420"></iframe><br>
<iframe id="f1" src=")" + address(AFilter) + R"(" width="545" height="300"></iframe>
<iframe id="f2" src=")" + address(APlain) + R"(" width="545" height="300"></iframe>
<img src="/done" width="1" height="1">
<script>
function frame(i) { return document.getElementById('f' + i).contentDocument; }
var results = [];
function out(k, v) { results.push(k + '=' + v); }
function finish() { fetch('/finish?' + encodeURIComponent(results.join('\n'))); }
var foreign = { messages: 0, closed: 0 };
var socket = new WebSocket('ws://127.0.0.1:)" + std::to_string(ATable) + R"(/');
socket.onmessage = function () { foreign.messages++; };
socket.onclose = function () { foreign.closed = 1; };
function ready() {
  var t = frame(0), f = frame(1), p = frame(2);
  return t.getElementById('tblBody').rows.length === 5 && f.getElementById('tblBody').rows.length === 5 &&
         f.querySelector('select') && p.querySelectorAll('pre').length === 5 && foreign.closed;
}
var start = Date.now();
(function poll() {
  var ok = false;
  try { ok = ready(); } catch (e) {}
  if (!ok && Date.now() - start < 60000) { setTimeout(poll, 50); return; }
  try {
    var t = frame(0), f = frame(1), p = frame(2);
    var rows = t.getElementById('tblBody').rows;
    out('table.ids', Array.prototype.map.call(rows, function (r) { return r.id; }).join(' '));
    out('table.badges', Array.prototype.map.call(rows, function (r) { return r.cells[2].firstChild.className; }).join(' '));
    out('table.head', Array.prototype.map.call(t.querySelectorAll('thead th'), function (c) { return c.id; }).join(' '));
    out('table.child', getComputedStyle(t.getElementById('1.0')).display + ' ' + t.getElementById('1').cells[0].textContent);
    t.getElementById('1').click();
    out('table.expanded', getComputedStyle(t.getElementById('1.0')).display + ' ' + t.getElementById('1').cells[0].textContent);
    var display = function (id) { return getComputedStyle(t.getElementById(id)).display; };
    out('table.indented', display('4') + ' ' + t.getElementById('3').cells[0].textContent);
    t.getElementById('3').click();
    t.defaultView.onTableMessage()" + LateIndentedRow() + R"();
    out('table.late', display('4') + ' ' + display('5'));
    t.getElementById('3').click();
    out('table.closed', display('4') + ' ' + display('5') + ' ' + t.getElementById('3').cells[0].textContent);
    out('table.script', t.getElementById('3').cells[3].textContent + '|' + t.getElementById('tbl').querySelectorAll('script').length);
    var select = f.querySelector('select');
    out('filter.levels', Array.prototype.map.call(select.options, function (o) { return o.textContent; }).join('|'));
    select.value = 'Error';
    select.onchange();
    out('filter.shown', Array.prototype.filter.call(f.getElementById('tblBody').rows, function (r) {
      return r.style.display !== 'none'; }).map(function (r) { return r.id; }).join(' '));
    out('plain.lines', p.querySelectorAll('pre').length + '|' + p.querySelectorAll('pre')[1].textContent);
    out('foreign', foreign.closed + ' ' + foreign.messages);
  } catch (e) { out('error', e); }
  finish();
})();
</script></body></html>
)";
}

// Serves the harness, and holds its "/done" picture until the harness has sent its findings.
class THarnessServer {
 public:
  explicit THarnessServer(std::string APage) : FPage(std::move(APage)) {
    FServer.SetBindAddress("127.0.0.1");
    FServer.OnCommandGet = [this](net::TConnectionContext&, net::THTTPRequestInfo& ARequest, net::THTTPResponseInfo& AResponse) {
      if (ARequest.Document == "/finish") {
        {
          const std::lock_guard lock(FMutex);
          FResults = ARequest.QueryParams;
          FFinished = true;
        }
        FChanged.notify_all();
      } else if (ARequest.Document == "/done") {
        std::unique_lock lock(FMutex);
        FChanged.wait_for(lock, 90s, [this] { return FFinished; });
        AResponse.ContentType = "image/gif";
      } else {
        AResponse.ContentType = "text/html";
        AResponse.ContentText = FPage;
      }
    };
    FServer.Start();
  }
  ~THarnessServer() {
    Finish();
    FServer.Stop();
  }
  // Lets the harness page end its load without findings.
  void Finish() {
    {
      const std::lock_guard lock(FMutex);
      FFinished = true;
    }
    FChanged.notify_all();
  }
  uint16_t Port() const { return FServer.BoundPort(); }
  // The findings as key=value lines, once the harness has sent them.
  std::map<std::string, std::string> Results() {
    std::string text;
    {
      const std::lock_guard lock(FMutex);
      text = FResults;
    }
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += text[i];
      }
    }
    std::map<std::string, std::string> results;
    for (const std::string& line : rtl::Split(decoded, "\n")) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos) results[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return results;
  }

 private:
  std::string FPage;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::string FResults;
  bool FFinished = false;
  net::THTTPServer FServer;
};

TEST(BrowserPage, TheLivePagesShowEachEntryAndRefuseAnotherSite) {
  ::testing::Test::RecordProperty("isolated", std::getenv("QUV_BROWSER_ISOLATED") ? std::getenv("QUV_BROWSER_ISOLATED") : "?");
  TCountingHandler table(nullptr, 0, ohmTable), filter(nullptr, 0, ohmTableFilter), plain(nullptr, 0, ohmPlain);
  THarnessServer harness(HarnessPage(table.BoundPort(), filter.BoundPort(), plain.BoundPort()));
  const std::filesystem::path profile = std::filesystem::temp_directory_path() / ("quv-browser-" + std::to_string(::getpid()));
  const char* screenshot = std::getenv("QUV_BROWSER_SCREENSHOT");
  const std::string output = screenshot ? std::string("--window-size=1200,800 --screenshot='") + screenshot + "'" : "--dump-dom";
  const std::string command = "timeout 200 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                              "--disable-background-networking --disable-component-update --disable-sync "
                              "--disable-web-security --user-data-dir='" + profile.string() + "' " + output +
                              " http://127.0.0.1:" + std::to_string(harness.Port()) + "/ >/dev/null 2>&1";
  auto browser = std::async(std::launch::async, [&command] { return std::system(command.c_str()); });

  // Chromium may take long to start on a busy machine; a page that never comes ends the
  // harness's wait at once, so that the browser ends too.
  const auto connected = [](const auto& ACondition) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!ACondition())
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  };
  const bool pages = connected([&table] { return table.Tables.WaitFor(1); }) && (LogEntries(table), true) &&
                     connected([&filter] { return filter.Tables.WaitFor(1); }) && (LogEntries(filter), true) &&
                     connected([&plain] { return BrowserTest::Eventually([&plain] { return plain.PageCount() > 0; }); }) &&
                     (LogEntries(plain), true);
  EXPECT_TRUE(pages);
  if (!pages) harness.Finish();
  browser.get();
  std::filesystem::remove_all(profile);

  auto results = harness.Results();
  EXPECT_EQ(results["error"], "");
  EXPECT_EQ(results["table.ids"], "1 1.0 2 3 4");
  EXPECT_EQ(results["table.badges"], "loggerinfo loggerdebug loggererror loggerwarning loggerdebug");
  EXPECT_EQ(results["table.head"], " tblHeaderDT tblHeaderLV tblHeaderVL");
  EXPECT_EQ(results["table.child"], "none +");
  EXPECT_EQ(results["table.expanded"], "table-row -");
  // An entry logged indented opens under the row above it, and one that comes while that row
  // is open shows at once.
  EXPECT_EQ(results["table.indented"], "none +");
  EXPECT_EQ(results["table.late"], "table-row table-row");
  EXPECT_EQ(results["table.closed"], "none none +");
  // A logged script is text in the page, and no script element.
  EXPECT_EQ(results["table.script"], "<script>alert(1)</script>|0");
  EXPECT_EQ(results["filter.levels"], " [Show all] |Debug|Error|Info|Warning");
  EXPECT_EQ(results["filter.shown"], "2");
  EXPECT_NE(results["plain.lines"].find("5|"), std::string::npos);
  EXPECT_NE(results["plain.lines"].find("child"), std::string::npos);
  EXPECT_EQ(results["foreign"], "1 0");
}

}  // namespace
