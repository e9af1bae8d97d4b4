// The browser output handler over loopback: the pages its HTTP server serves, the messages
// each entry becomes, the "Table" request and Clear, and pages that stall, hold the server's
// places, come and go while other threads log, or are still open when the handler goes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtti/TypeInfo.h"
#include "platform/rtl/Streams.h"
#include "tests/logging/BrowserTestSupport.h"

namespace {

using BrowserTest::TClient;

TQUVLoggerOutputInformation Entry(std::string AValue, TQUVLoggerOutputs AOutputs = {loTimeStamp, loLogLevel, loValue}) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Info;
  info.Outputs = AOutputs;
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.LogLevelOutput = "[Info]";
  info.ValueOutput = std::move(AValue);
  info.ID = "1";
  return info;
}

std::string Resource(const char* AName) { return QUVLoggingHTMLMarkUp::ResourceText(AName); }

class BrowserHandler : public ::testing::Test {
 protected:
  void Make(TQUVLoggerHTMLOutputHandlerMode AMode) {
    FHandler = std::make_unique<TQUVLoggerBrowserOutputHandler>(nullptr, 0, AMode);
  }
  uint16_t Port() const { return FHandler->BoundPort(); }
  std::string Get(const std::string& ATarget, const std::string& AHost = "127.0.0.1") {
    TClient client(Port());
    client.Write("GET " + ATarget + " HTTP/1.1\r\nHost: " + AHost + "\r\n\r\n");
    return client.ReadResponse();
  }

  std::unique_ptr<TQUVLoggerBrowserOutputHandler> FHandler = std::make_unique<TQUVLoggerBrowserOutputHandler>(nullptr, 0);
};

TEST_F(BrowserHandler, ServesTheModesPageTheStyleSheetARedirectAnd404) {
  const std::string page = Get("/?refresh=1");
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_NE(page.find("\r\nContent-Type: text/html; charset=UTF-8\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("<table id=\"tbl\""), std::string::npos);
  EXPECT_NE(page.find("function isExpandable"), std::string::npos);
  EXPECT_NE(page.find("connectLog(onTableOpen, onTableMessage)"), std::string::npos);
  // Every script is in the page: nothing is loaded from elsewhere, no placeholder is left.
  EXPECT_EQ(page.find("<script src"), std::string::npos);
  EXPECT_EQ(page.find("%QUVLogging"), std::string::npos);

  const std::string css = Get("/QUVLoggingStyle.css");
  EXPECT_NE(css.find("\r\nContent-Type: text/css\r\n"), std::string::npos) << css;
  EXPECT_TRUE(css.ends_with("\r\n\r\n" + Resource("QUVLOGGINGSTYLEHTML")));

  const std::string redirect = Get("http://127.0.0.1:" + std::to_string(Port()));
  EXPECT_TRUE(redirect.starts_with("HTTP/1.1 302 Found\r\n")) << redirect;
  EXPECT_NE(redirect.find("\r\nLocation: /\r\n"), std::string::npos) << redirect;

  for (const char* path : {"/index.html", "/qUVLoggingStyle.css", "/../etc/passwd"})
    EXPECT_TRUE(Get(path).starts_with("HTTP/1.1 404 Not Found\r\n")) << path;

  FHandler->SetMode(ohmTableFilter);
  const std::string filter = Get("/");
  EXPECT_NE(filter.find("function setFilterGrid"), std::string::npos);
  EXPECT_NE(filter.find("function filterOptions"), std::string::npos);
  EXPECT_EQ(filter.find("%QUVLogging"), std::string::npos);
  FHandler->SetMode(ohmPlain);
  const std::string plain = Get("/");
  EXPECT_NE(plain.find("id=\"divResponse\""), std::string::npos);
  // The plain page asks for no table.
  EXPECT_NE(plain.find("connectLog(null, onPlainMessage)"), std::string::npos);
}

// The page is served only to a request that names the server: by one of its addresses,
// "localhost", the computer's name or a name the host allows. Any other name, such as a
// DNS-rebinding page's, gets 403, on the page as on the upgrade.
TEST_F(BrowserHandler, OnlyARequestThatNamesTheServerGetsThePage) {
  const rtti::TRttiMember* allowed = rtti::TypeInfoOf<TQUVLoggerBrowserOutputHandler>().FindProperty("AllowedHosts");
  ASSERT_NE(allowed, nullptr);
  EXPECT_EQ(allowed->Visibility(), rtti::mvPublished);
  FHandler->SetAllowedHosts("logs.example, Proxy.Example");
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
  const std::string port = ":" + std::to_string(Port());
  const struct {
    std::string Host;
    int Status;
  } cases[] = {
      {"127.0.0.1" + port, 200},
      {"127.0.0.1", 200},
      {"localhost" + port, 200},
      {"LOCALHOST" + port, 200},
      {name + port, 200},
      {"logs.example" + port, 200},
      {"proxy.example", 200},
      {"rebind.attacker.example" + port, 403},
      {"127.0.0.2" + port, 403},  // an address of the loopback net that no interface has
      {"localhost.attacker.example" + port, 403},
      {"", 403},
  };
  for (const auto& c : cases) {
    const std::string answer = Get("/", c.Host);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.Status) + " ")) << c.Host << ": " << answer.substr(0, 40);
  }
}

TEST_F(BrowserHandler, TheFirstTableEntryCarriesTheHeadAndTheNextOnlyItsRow) {
  TClient page(Port());
  page.Open();
  FHandler->Log(Entry("first"));
  FHandler->Log(Entry("second"));
  EXPECT_EQ(page.ReadMessage(), "#createtable");
  const std::string head = page.ReadMessage();
  EXPECT_TRUE(head.starts_with("<thead>\r\n<tr>\r\n<th></th>\r\n<th id=\"tblHeaderDT\">Date / Time</th>\r\n"
                               "<th id=\"tblHeaderLV\">Level</th>\r\n<th id=\"tblHeaderVL\">Value</th>\r\n"
                               "</tr>\r\n</thead>\r\n<tbody id=\"tblBody\">\r\n"))
      << head;
  EXPECT_TRUE(head.ends_with(TQUVLoggerUtils::GetHTMLFormattedMessage(Entry("first"), ohmTable, true, false, false) +
                             "</tbody>\r\n"))
      << head;
  // The second row is an even one.
  EXPECT_EQ(page.ReadMessage(), TQUVLoggerUtils::GetHTMLFormattedMessage(Entry("second"), ohmTable, true, false, true));
}

TEST_F(BrowserHandler, PlainModeNeverSendsATable) {
  Make(ohmPlain);
  TClient page(Port());
  page.Open(false);
  for (const char* value : {"one", "two", "three"}) FHandler->Log(Entry(value));
  bool even = false;
  for (const char* value : {"one", "two", "three"}) {
    EXPECT_EQ(page.ReadMessage(), TQUVLoggerUtils::GetHTMLFormattedMessage(Entry(value), ohmPlain, true, false, even));
    even = !even;
  }
}

TEST_F(BrowserHandler, APagesTableRequestRestartsTheTableInEveryPage) {
  TClient first(Port()), second(Port());
  first.Open();
  second.Open();
  FHandler->Log(Entry("a"));
  for (TClient* page : {&first, &second}) {
    EXPECT_EQ(page->ReadMessage(), "#createtable");
    EXPECT_TRUE(page->ReadMessage().starts_with("<thead>"));
  }
  second.Write(BrowserTest::TextFrame("table"));
  EXPECT_EQ(second.ReadMessage(), "#createtable");
  EXPECT_EQ(second.ReadMessage(), BrowserTest::FixedHeader);
  FHandler->Log(Entry("b"));
  for (TClient* page : {&first, &second}) {
    EXPECT_EQ(page->ReadMessage(), "#createtable");
    EXPECT_TRUE(page->ReadMessage().starts_with("<thead>"));
  }
}

TEST_F(BrowserHandler, ClearReachesOnlyPagesPastTheirHandshake) {
  TClient page(Port()), plainHTTP(Port());
  page.Open();
  FHandler->Clear();
  EXPECT_EQ(page.ReadMessage(), "#clear");
  // The other connection got nothing: its first bytes are the answer to its request.
  plainHTTP.Write("GET /QUVLoggingStyle.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_TRUE(plainHTTP.ReadResponse().starts_with("HTTP/1.1 200 OK\r\n"));
  // With no page connected an entry builds nothing, but the rows still alternate.
  TQUVLoggerBrowserOutputHandler handler(nullptr, 0, ohmPlain);
  handler.Log(Entry("unseen"));
  TClient late(handler.BoundPort());
  late.Open(false);
  handler.Log(Entry("seen"));
  EXPECT_EQ(late.ReadMessage(), TQUVLoggerUtils::GetHTMLFormattedMessage(Entry("seen"), ohmPlain, true, false, true));
}

TEST_F(BrowserHandler, LoggingGoesOnWhileEveryStalledPagesWriterIsBlockedAndAReadingPageGetsEveryEntry) {
  Make(ohmPlain);
  // Without a send time-out a stalled page's writer waits for as long as the page does not
  // read: only its queue filling up closes it.
  FHandler->SetSendTimeout(0);
  std::vector<std::unique_ptr<TClient>> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.push_back(std::make_unique<TClient>(Port()));
    // A small window (no autotuning) makes the writer block after a few bytes.
    const int window = 4096;
    ::setsockopt(stalled.back()->Socket().Descriptor(), SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
    stalled.back()->Open(false);
  }
  TClient reader(Port());
  reader.Open(false);
  // Entries until the stalled pages' queues have filled up and closed them, which their
  // socket buffers put off by a few MiB. The reader takes each entry before the next is
  // logged, so that its own queue never fills, however slowly it is scheduled.
  const std::string value(512 * 1024, 'v');
  auto logged = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200 && FHandler->PageCount() > 1; ++i) {
      const TQUVLoggerOutputInformation entry = Entry(value + std::to_string(i));
      FHandler->Log(entry);
      if (reader.ReadMessage() != TQUVLoggerUtils::GetHTMLFormattedMessage(entry, ohmPlain, true, false, i % 2 == 1))
        return false;
    }
    return true;
  });
  const bool returned = logged.wait_for(Bound) == std::future_status::ready;
  // Frees a logging call that waits on a page, so that a failure ends.
  if (!returned)
    for (auto& page : stalled) page->Socket().Shutdown();
  ASSERT_TRUE(returned) << "a logging call waited on a stalled page";
  EXPECT_TRUE(logged.get()) << "the reading page missed an entry";
  // The stalled pages have been closed and have left the list; the reader stays.
  EXPECT_TRUE(BrowserTest::Eventually([this] { return FHandler->PageCount() == 1; }));
}

// A page that reads nothing: a small window, and small buffers on the server's side, so that
// its writer blocks at once and what it is given stays in its queue.
std::unique_ptr<TClient> OpenStalledPage(TQUVLoggerBrowserOutputHandler& AHandler) {
  auto page = std::make_unique<TClient>(AHandler.BoundPort());
  const int buffer = 4096;
  ::setsockopt(page->Socket().Descriptor(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
  page->Open(false);
  for (net::TConnectionContext* context : AHandler.Server()->LockContexts())
    if (context->Connection().PeerPort() == page->Socket().LocalPort())
      ::setsockopt(context->Connection().Descriptor(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
  return page;
}

TEST_F(BrowserHandler, ThePagesQueuesTogetherStayWithinTheServersTotalWhilePagesStall) {
  constexpr size_t kTotal = 8 * 1024 * 1024;
  struct TCase {
    const char* Name;
    size_t Entry;
    size_t PagesLeft;  // after the first entry: as many as the total holds
  };
  const std::vector<TCase> cases = {
      {"entries a page's queue holds", 1000000, 8},
      {"entries above a page's queue, taken only into an empty one", 6000000, 1},
  };
  ASSERT_GT(cases[1].Entry, TQUVLoggerBrowserServer::PageQueueCapacity);
  for (const TCase& c : cases) {
    Make(ohmPlain);
    FHandler->SetSendTimeout(0);
    net::THTTPServer& server = *FHandler->Server();
    EXPECT_EQ(server.SendQueueTotalLimit(), size_t(256) << 20) << c.Name;
    server.SetSendQueueTotalLimit(kTotal);
    std::vector<std::unique_ptr<TClient>> stalled;
    for (int i = 0; i < 20; ++i) stalled.push_back(OpenStalledPage(*FHandler));
    const std::string value(c.Entry, 'v');
    for (int i = 0; i < 4; ++i) {
      FHandler->Log(Entry(value));
      // Pages closed for the bound let go of their bytes as their writers end.
      EXPECT_TRUE(BrowserTest::Eventually([&] { return server.SendQueueTotal() <= kTotal; }))
          << c.Name << ", entry " << i << ": " << server.SendQueueTotal();
      if (i == 0) {
        EXPECT_TRUE(BrowserTest::Eventually([&] { return FHandler->PageCount() == c.PagesLeft; }))
            << c.Name << ": " << FHandler->PageCount();
      }
    }
  }
}

TEST_F(BrowserHandler, PagesTakeHalfTheConnectionsAndRequestsAreAnsweredWhileTheyAreHeld) {
  const size_t cap = FHandler->Server()->MaxConnections();
  ASSERT_EQ(cap, 100u);
  const std::string origin = "Origin: http://127.0.0.1:" + std::to_string(Port()) + "\r\n";
  std::vector<std::unique_ptr<TClient>> pages;
  for (size_t i = 0; i < cap / 2; ++i) {
    pages.push_back(std::make_unique<TClient>(Port()));
    pages.back()->Open(false);
  }
  // One page more gets a clear answer, not a reset.
  TClient refused(Port());
  refused.Write(BrowserTest::UpgradeRequest(Port(), origin));
  const std::string answer = refused.ReadResponse();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n")) << answer;
  EXPECT_TRUE(refused.ClosedWithoutReply());
  EXPECT_EQ(FHandler->PageCount(), cap / 2);
  // Half-sent heads hold every other place; requests take theirs.
  std::vector<std::unique_ptr<TClient>> heads;
  for (size_t i = 0; i < cap; ++i) {
    heads.push_back(std::make_unique<TClient>(Port()));
    heads.back()->Write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  for (const char* target : {"/", "/QUVLoggingStyle.css"})
    EXPECT_TRUE(Get(target).starts_with("HTTP/1.1 200 OK\r\n")) << target;
  // A page that goes frees its place for the next.
  pages.erase(pages.begin());
  ASSERT_TRUE(BrowserTest::Eventually([&] { return FHandler->PageCount() == cap / 2 - 1; }));
  TClient next(Port());
  EXPECT_TRUE(next.Upgrade(origin).starts_with("HTTP/1.1 101 ")) << "no place for a page after one went";
}

TEST_F(BrowserHandler, PagesComeAndGoWhileTwoThreadsLogAndTheHandlerGoesWithPagesOpen) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 2; ++t)
    loggers.emplace_back([this, &stop] {
      while (!stop.load()) FHandler->Log(Entry("busy"));
    });
  for (int i = 0; i < 20; ++i) {
    TClient page(Port());
    page.Open(i % 2 == 0);
    if (i % 3 == 0) page.Write(BrowserTest::ClientFrame(0x88, ""));
  }
  std::vector<std::unique_ptr<TClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<TClient>(Port()));
    open.back()->Open();
  }
  stop = true;
  for (auto& thread : loggers) thread.join();
  // Each connection is freed once, after its last user (AddressSanitizer watches).
  FHandler.reset();
  for (auto& page : open) {
    EXPECT_TRUE([&page] {
      try {
        for (;;) page->ReadMessage();
      } catch (const net::EConnectionClosed&) {
        return true;
      } catch (...) {
        return false;
      }
    }());
  }
}

TEST_F(BrowserHandler, ANewPortMovesTheRunningServer) {
  const uint16_t port = TTestListener().Port();
  FHandler->SetPort(port);
  EXPECT_EQ(FHandler->BoundPort(), port);
  EXPECT_TRUE(Get("/").starts_with("HTTP/1.1 200 OK\r\n"));
  FHandler->SetActive(false);
  EXPECT_EQ(FHandler->BoundPort(), 0);
  FHandler->SetActive(true);
  EXPECT_EQ(FHandler->BoundPort(), port);
}

TEST_F(BrowserHandler, AnOwnerThatFreesTheServerFirstLeavesTheHandlerWhole) {
  auto owner = std::make_unique<rtl::TComponent>(nullptr);
  TQUVLoggerBrowserOutputHandler handler(owner.get(), 0);
  EXPECT_EQ(owner->ComponentCount(), 1);
  TClient page(handler.BoundPort());
  page.Open();
  owner.reset();
  EXPECT_TRUE(page.ClosedWithoutReply());
  handler.Log(Entry("nobody"));
  // A later use makes a server of the handler's own.
  EXPECT_FALSE(handler.Server()->Active());
  handler.SetActive(true);
  TClient again(handler.BoundPort());
  again.Open();
  handler.Log(Entry("again"));
  EXPECT_EQ(again.ReadMessage(), "#createtable");
}

TEST_F(BrowserHandler, TheConfigurationKeepsThePortAndTheStreamTheModeToo) {
  rtl::TMemIniFile ini("");
  FHandler->WriteValuesToFile(ini, "Browser");
  EXPECT_EQ(ini.ReadSectionValues("Browser"),
            (std::vector<std::string>{"Active=1", "ApplyOutputParameters=1", "Port=0"}));
  const uint16_t port = TTestListener().Port();
  ini.WriteInteger("Browser", "Port", port);
  FHandler->ReadValuesFromFile(ini, "Browser");
  EXPECT_EQ(FHandler->BoundPort(), port);

  FHandler->SetMode(ohmPlain);
  FHandler->SetActive(false);
  rtl::TMemoryStream stream;
  FHandler->SaveConfigurationToStream(stream);
  stream.SetPosition(0);
  TQUVLoggerBrowserOutputHandler loaded(nullptr, 0, ohmTable);
  loaded.LoadConfigurationFromStream(stream);
  EXPECT_EQ(loaded.Port(), port);
  EXPECT_EQ(loaded.Mode(), ohmPlain);
  EXPECT_FALSE(loaded.Active());
}

}  // namespace
