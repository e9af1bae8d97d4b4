/*
 * Serves the log to browser pages and sends every entry to them over WebSocket. The handler owns
 * the server object and hands it the port, message handler and activity through ConfigureServer.
 * The server object makes the HTTP server on first use and routes its connect, GET and disconnect
 * events to itself. A GET either upgrades the connection into a page through BecomePage and then
 * reads its frames until it drops, or it serves the page or the style sheet. LogOutput builds an
 * entry's mark-up once and Broadcast frames it once for all pages. FHTTPServer and FOwner are
 * shared under FServerGuard; FConnections, FPages and FFrames are shared under FConnectionsGuard.
 */
#include "logging/QUVLoggingBrowserOutputHandler.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/os/LocalAddress.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Strings.h"

namespace {

// Runs once during static initialisation; the bool only forces the lambda to run, and registers
// the published properties and the four constructor shapes defined below.
const bool ClassRegistered = [] {
  using H = TQUVLoggerBrowserOutputHandler;
  rtti::RegisterClass<H>()
      .Property("Port", &H::Port, &H::SetPort, rtti::mvPublished)
      .Property("Mode", &H::Mode, &H::SetMode, rtti::mvPublished)
      .Property("AllowedHosts", &H::AllowedHosts, &H::SetAllowedHosts, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<H>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<rtl::TComponent*>{},
      TQUVLoggerConstructor<rtl::TComponent*, int32_t>{},
      TQUVLoggerConstructor<rtl::TComponent*, int32_t, TQUVLoggerHTMLOutputHandlerMode>{});
  return true;
}();

// The page of each mode, by ordinal.
constexpr std::array<const char*, 3> kPages = {"QUVLOGGINGVIEWBROWSER_PLAIN", "QUVLOGGINGVIEWBROWSER_TABLE",
                                               "QUVLOGGINGVIEWBROWSER_TABLE_FILTER"};
constexpr const char* kStyleSheet = "QUVLOGGINGSTYLEBROWSER";
// A rare long broadcast does not keep its memory.
constexpr size_t kKeptFramesCapacity = 1024 * 1024;

// The page of a mode, with the scripts it embeds, so that it loads nothing from elsewhere.
const std::string& Page(TQUVLoggerHTMLOutputHandlerMode AMode) {
  // Built once, on the first call, by a function-local static. The socket script goes in first, so
  // the placeholders of the page-script loop are also replaced inside the socket script's text.
  static const std::array<std::string, 3> pages = [] {
    std::array<std::string, 3> texts;
    for (size_t mode = 0; mode < texts.size(); ++mode) {
      texts[mode] = rtl::ReplaceStr(QUVLoggingHTMLMarkUp::ResourceText(kPages[mode]), "%QUVLoggingSocketScript%",
                                    QUVLoggingHTMLMarkUp::ResourceText("QUVLOGGINGBROWSERSOCKET"));
      for (const QUVLoggingHTMLMarkUp::TPageScript& script : QUVLoggingHTMLMarkUp::PageScripts)
        texts[mode] = rtl::ReplaceStr(texts[mode], script.Placeholder, QUVLoggingHTMLMarkUp::ResourceText(script.Resource));
    }
    return texts;
  }();
  // A mode ordinal of 3 or more gets the ohmTable page rather than reading past the array.
  return pages[AMode < pages.size() ? AMode : ohmTable];
}

}  // namespace

// --- HTTP server component ------------------------------------------------------------------------

TQUVLoggerHTTPServer::TQUVLoggerHTTPServer(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TQUVLoggerHTTPServer::~TQUVLoggerHTTPServer() {
  // Fired before Stop, so the server object releases its pointer to this server
  // (DestroyHTTPServer) and does not delete it a second time.
  if (OnDestroyNotification) OnDestroyNotification(this);
  // Stopped here, while the request handling still exists for the connection threads.
  Stop();
}

// --- Server object ----------------------------------------------------------------------------------

TQUVLoggerBrowserServer::TQUVLoggerBrowserServer(rtl::TComponent* AOwner,
                                                 TQUVLoggerBrowserOutputHandler* ALoggerOutputHandler,
                                                 int32_t ADefaultPort)
    : FLoggerOutputHandler(ALoggerOutputHandler), FDefaultPort(ADefaultPort), FOwner(AOwner) {}

TQUVLoggerBrowserServer::~TQUVLoggerBrowserServer() {
  std::unique_ptr<TQUVLoggerHTTPServer> server;
  {
    const std::lock_guard lock(FServerGuard);
    // Taken out under the lock, so no other thread can reach the server through FHTTPServer; Stop
    // then runs with FServerGuard no longer held.
    server = std::move(FHTTPServer);
  }
  if (server) {
    // Cleared so that this server's destructor does not call back into an object being destroyed.
    server->OnDestroyNotification = nullptr;
    // Ends every connection; each end removes its connection from the list.
    server->Stop();
  }
}

// The caller holds FServerGuard. The handlers capture this, so they call into this object for as
// long as the server lives.
TQUVLoggerHTTPServer* TQUVLoggerBrowserServer::GetHTTPServer() {
  if (FHTTPServer) return FHTTPServer.get();
  auto server = std::make_unique<TQUVLoggerHTTPServer>(FOwner);
  server->OnDestroyNotification = [this](rtl::TObject* Sender) { DestroyHTTPServer(Sender); };
  // Only the low 16 bits are kept: for example 70000 becomes 4464.
  server->SetDefaultPort(static_cast<uint16_t>(FDefaultPort.load()));
  // Bounds each connection's send queue to PageQueueCapacity bytes.
  server->SetSendQueueLimit(PageQueueCapacity);
  server->OnConnect = [this](net::TConnectionContext& AContext) { HTTPServerConnect(AContext); };
  server->OnDisconnect = [this](net::TConnectionContext& AContext) { HTTPServerDisconnect(AContext); };
  server->OnCommandGet = [this](net::TConnectionContext& AContext, net::THTTPRequestInfo& ARequest,
                                net::THTTPResponseInfo& AResponse) { HTTPServerCommandGet(AContext, ARequest, AResponse); };
  FHTTPServer = std::move(server);
  return FHTTPServer.get();
}

TQUVLoggerHTTPServer* TQUVLoggerBrowserServer::HTTPServer() {
  const std::lock_guard lock(FServerGuard);
  return GetHTTPServer();
}

bool TQUVLoggerBrowserServer::Active() { return HTTPServer()->Active(); }

void TQUVLoggerBrowserServer::SetActive(bool AValue) {
  const std::lock_guard lock(FServerGuard);
  GetHTTPServer()->SetActive(AValue);
}

void TQUVLoggerBrowserServer::SetDefaultPort(int32_t AValue) {
  const std::lock_guard lock(FServerGuard);
  // Stored even with no server yet, so that GetHTTPServer later starts from the new port.
  FDefaultPort.store(AValue);
  if (!FHTTPServer) return;
  const auto port = static_cast<uint16_t>(AValue);
  // The same port leaves a running server untouched; otherwise it stops, takes the port, and
  // restarts only if it was running before.
  if (FHTTPServer->DefaultPort() == port) return;
  const bool active = FHTTPServer->Active();
  FHTTPServer->Stop();
  FHTTPServer->SetDefaultPort(port);
  if (active) FHTTPServer->Start();
}

void TQUVLoggerBrowserServer::DestroyHTTPServer(rtl::TObject* Sender) {
  const std::lock_guard lock(FServerGuard);
  // The owner frees it, and may be going too: a later use makes one that this object owns.
  if (FHTTPServer && static_cast<rtl::TObject*>(FHTTPServer.get()) == Sender) {
    static_cast<void>(FHTTPServer.release());
    // With no owner, the next GetHTTPServer makes a server that FHTTPServer alone owns.
    FOwner = nullptr;
  }
}

void TQUVLoggerBrowserServer::HTTPServerConnect(net::TConnectionContext& AContext) {
  // The time-out is read once, here, which is why a later SetSendTimeout reaches only later
  // connections.
  AContext.Connection().SetSendTimeout(FSendTimeout.load());
  auto owned = std::make_unique<TQUVLoggerBrowserConnection>(FLoggerOutputHandler, &AContext);
  TQUVLoggerBrowserConnection* connection = owned.get();
  connection->OnMessageReceived = [this](TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage) {
    MessageReceived(AConnection, AMessage);
  };
  {
    const std::lock_guard lock(FConnectionsGuard);
    // FConnections owns the connection; the context keeps only a plain pointer to it, which
    // HTTPServerDisconnect and HTTPServerCommandGet read back.
    FConnections.push_back(std::move(owned));
  }
  AContext.SetData(connection);
  if (OnConnect) OnConnect(connection);
}

void TQUVLoggerBrowserServer::HTTPServerDisconnect(net::TConnectionContext& AContext) {
  auto* connection = static_cast<TQUVLoggerBrowserConnection*>(AContext.Data());
  if (!connection) return;
  if (OnDisconnect) OnDisconnect(connection);
  AContext.SetData(nullptr);
  // No write of the connection's own reaches the context after this.
  connection->Detach();
  // Waits for a broadcast in progress: none reaches the context after this either.
  const std::lock_guard lock(FConnectionsGuard);
  // A context that never became a page is not in FPages, and this erase does nothing. The
  // connection is freed by the erase_if, after it has left FPages.
  std::erase(FPages, &AContext);
  std::erase_if(FConnections, [connection](const auto& AItem) { return AItem.get() == connection; });
}

bool TQUVLoggerBrowserServer::BecomePage(net::TConnectionContext& AContext, TQUVLoggerBrowserConnection& AConnection,
                                         net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo) {
  // Under the list's lock, so that no broadcast comes between the response and the page's
  // place in the list, and two pages cannot take the last place.
  const std::lock_guard lock(FConnectionsGuard);
  // A cap of 0 means no page limit. With a cap of 100, a page arriving when 50 pages exist gets
  // 503.
  const size_t cap = AContext.Server().MaxConnections();
  // Pages are of one server: a page of a new one is refused until the old one's have gone.
  const bool otherServer = !FPages.empty() && &FPages.front()->Server() != &AContext.Server();
  if ((cap != 0 && FPages.size() >= cap / 2) || otherServer) {
    AResponseInfo.SetError(503);
    AResponseInfo.CloseConnection = true;
    return false;
  }
  // First Receive call on the connection, so it performs the handshake rather than reading frames.
  AConnection.Receive(ARequestInfo, AResponseInfo);  // the handshake
  if (!AConnection.HandshakeCompleted()) return false;  // refused: the response says why
  // Added only once the 101 response is queued, so any broadcast that follows comes after it on
  // the wire.
  FPages.push_back(&AContext);
  return true;
}

void TQUVLoggerBrowserServer::HTTPServerCommandGet(net::TConnectionContext& AContext,
                                                   net::THTTPRequestInfo& ARequestInfo,
                                                   net::THTTPResponseInfo& AResponseInfo) {
  // Checked before anything else, so both plain requests and upgrades from an unknown Host get
  // 403.
  if (!FLoggerOutputHandler->IsOwnHost(ARequestInfo.Header("Host"), AContext.Connection())) {
    AResponseInfo.SetError(403);
    AResponseInfo.CloseConnection = true;
    return;
  }
  if (ARequestInfo.HeaderHasToken("Connection", "upgrade")) {
    // Set in HTTPServerConnect for every connection of this server.
    auto* connection = static_cast<TQUVLoggerBrowserConnection*>(AContext.Data());
    net::TSocket& socket = AContext.Connection();
    if (!BecomePage(AContext, *connection, ARequestInfo, AResponseInfo)) return;
    // A page stays while it is connected: only its queue, its writer's send time-out or the
    // total over all pages close it.
    while (socket.Connected()) {
      // A bounded wait, so the loop sees the socket drop even when the page sends nothing; later
      // Receive calls read frames.
      socket.WaitReadable(50);
      connection->Receive(ARequestInfo, AResponseInfo);
    }
    return;
  }
  const std::string& document = ARequestInfo.Document;
  if (document.empty()) {
    // An empty document is redirected to the root.
    AResponseInfo.Redirect("/");
  } else if (document == "/") {
    AResponseInfo.ContentType = "text/html";
    AResponseInfo.CharSet = "UTF-8";
    AResponseInfo.ContentText = Page(FLoggerOutputHandler->Mode());
  } else if (document == "/QUVLoggingStyle.css") {
    AResponseInfo.ContentType = "text/css";
    AResponseInfo.ContentStream = TQUVLoggerUtils::GetResourceStream(kStyleSheet);
  } else {
    AResponseInfo.SetError(404);
  }
}

void TQUVLoggerBrowserServer::MessageReceived(TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage) {
  // Messages from a connection whose handshake is not done are dropped.
  if (OnMessageReceived && AConnection->HandshakeCompleted()) OnMessageReceived(AConnection, AMessage);
}

size_t TQUVLoggerBrowserServer::PageCount() const {
  const std::lock_guard lock(FConnectionsGuard);
  return FPages.size();
}

void TQUVLoggerBrowserServer::Broadcast(TQUVLoggerBrowserFrameOpcode AOpcode,
                                        std::initializer_list<std::string_view> APayloads) {
  const std::lock_guard lock(FConnectionsGuard);
  // With no page, nothing is framed.
  if (FPages.empty()) return;
  FFrames.clear();
  // Each payload is one FIN frame, appended to the reused buffer, so the pages get all the frames
  // as one block and back to back.
  for (std::string_view payload : APayloads) TQUVLoggerBrowserFrame::AppendToBuffer(FFrames, AOpcode, payload, true);
  // The pages' queues and their total are bounded as the TCP server bounds its peers'.
  FPages.front()->Server().QueueForPeers(FPages, FFrames.data(), FFrames.size());
  // A buffer grown past 1 MiB is released: after a 3 MiB broadcast the memory goes, after a 100
  // KiB one it is kept for the next.
  if (FFrames.capacity() > kKeptFramesCapacity) rtl::TBytes().swap(FFrames);
}

void TQUVLoggerBrowserServer::BroadcastMessage(const std::string& AMessage) { Broadcast(fopText, {AMessage}); }

void TQUVLoggerBrowserServer::BroadcastData(const rtl::TBytes& AData) {
  // Views the bytes in place as characters, with no copy before framing.
  Broadcast(fopBinary, {std::string_view(reinterpret_cast<const char*>(AData.data()), AData.size())});
}

void TQUVLoggerBrowserServer::BroadcastMessages(std::initializer_list<std::string_view> AMessages) {
  Broadcast(fopText, AMessages);
}

// --- Handler --------------------------------------------------------------------------------------------

TQUVLoggerBrowserOutputHandler::TQUVLoggerBrowserOutputHandler()
    : TQUVLoggerBrowserOutputHandler(nullptr, DefaultPort, ohmTable) {}

TQUVLoggerBrowserOutputHandler::TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner)
    : TQUVLoggerBrowserOutputHandler(AOwner, DefaultPort, ohmTable) {}

TQUVLoggerBrowserOutputHandler::TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner, int32_t APort)
    : TQUVLoggerBrowserOutputHandler(AOwner, APort, ohmTable) {}

TQUVLoggerBrowserOutputHandler::TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner, int32_t APort,
                                                               TQUVLoggerHTMLOutputHandlerMode AMode)
    : FPort(APort), FBrowserServer(std::make_unique<TQUVLoggerBrowserServer>(AOwner, this, APort)), FMode(AMode) {
  // During loading, Loaded does this once the stored values are in.
  if (!Loading()) ConfigureServer();
}

// Reset first, because members declared after FBrowserServer would otherwise be destroyed before
// it, while connection threads may still read FMode and the allowed hosts.
TQUVLoggerBrowserOutputHandler::~TQUVLoggerBrowserOutputHandler() { FBrowserServer.reset(); }

void TQUVLoggerBrowserOutputHandler::ConfigureServer() {
  if (!FBrowserServer) return;
  // The port goes first, so a server started below listens on it at once.
  FBrowserServer->SetDefaultPort(FPort.load());
  // Set once, before the server first starts: connection threads read it from then on.
  if (!FBrowserServer->OnMessageReceived)
    FBrowserServer->OnMessageReceived = [this](TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage) {
      DoGetMessageReceived(AConnection, AMessage);
    };
  // Only starts a server; a running one is never stopped from here.
  if (!FBrowserServer->Active()) FBrowserServer->SetActive(Active());
}

void TQUVLoggerBrowserOutputHandler::SetPort(int32_t AValue) {
  FPort.store(AValue);
  if (!Loading()) ConfigureServer();
}

int TQUVLoggerBrowserOutputHandler::SendTimeout() const { return FBrowserServer->SendTimeout(); }

void TQUVLoggerBrowserOutputHandler::SetSendTimeout(int AValue) { FBrowserServer->SetSendTimeout(AValue); }

TQUVLoggerHTTPServer* TQUVLoggerBrowserOutputHandler::Server() const { return FBrowserServer->HTTPServer(); }

uint16_t TQUVLoggerBrowserOutputHandler::BoundPort() const { return Server()->BoundPort(); }

size_t TQUVLoggerBrowserOutputHandler::PageCount() const { return FBrowserServer->PageCount(); }

std::string TQUVLoggerBrowserOutputHandler::AllowedHosts() const {
  const std::lock_guard lock(FAllowedHostsGuard);
  return FAllowedHosts;
}

void TQUVLoggerBrowserOutputHandler::SetAllowedHosts(std::string AValue) {
  const std::lock_guard lock(FAllowedHostsGuard);
  FAllowedHosts = std::move(AValue);
}

bool TQUVLoggerBrowserOutputHandler::IsOwnHost(std::string_view AHost, const net::TSocket& AConnection) const {
  net::TAuthority authority;
  // A Host with no port counts as port 80; a Host that does not parse gets no match.
  if (!net::ParseAuthority(AHost, 80, authority)) return false;
  const std::string& name = authority.Host;
  if (name == "localhost" || name == AConnection.LocalAddress()) return true;
  for (const std::string& allowed : rtl::Split(AllowedHosts(), ","))
    if (rtl::LowerCase(rtl::Trim(allowed)) == name) return true;
  char host[256] = {};
  // One byte is held back, so the buffer keeps a terminating zero even when the name is cut short.
  if (::gethostname(host, sizeof(host) - 1) == 0 && rtl::LowerCase(host) == name) return true;
  // Any address of this computer's, as the server listens on every one.
  const std::vector<std::string> addresses = os::GetLocalIPv4Addresses();
  return std::find(addresses.begin(), addresses.end(), name) != addresses.end();
}

void TQUVLoggerBrowserOutputHandler::Clear() {
  TQUVLoggerBaseOutputHandler::Clear();
  FBrowserServer->BroadcastMessage("#clear");
}

void TQUVLoggerBrowserOutputHandler::SetActive(bool AValue) {
  TQUVLoggerBaseOutputHandler::SetActive(AValue);
  // The base class records the value in every case; while loading, the server is left alone until
  // Loaded.
  if (!Loading()) FBrowserServer->SetActive(AValue);
}

void TQUVLoggerBrowserOutputHandler::Loaded() {
  TQUVLoggerBaseOutputHandler::Loaded();
  // A port in use at Loaded is caught here, so loading goes on with the server inactive.
  try {
    ConfigureServer();
  } catch (const net::ESocketError&) {
    // As after SetActive: the server stays inactive until Active is set again.
  }
}

void TQUVLoggerBrowserOutputHandler::CreateTable() { FBrowserServer->BroadcastMessage("#createtable"); }

void TQUVLoggerBrowserOutputHandler::DoGetMessageReceived(TQUVLoggerBrowserConnection*, const std::string&) {}

void TQUVLoggerBrowserOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  const TQUVLoggerHTMLOutputHandlerMode mode = FMode.load();
  const bool even = FEven;
  // Toggled for every entry, including those that reach no page.
  FEven = !FEven;
  // Taken at once, so that a page's "TABLE" arriving meanwhile restarts the next entry's table.
  const bool createTable = FCreateTable.exchange(false) && mode != ohmPlain;
  // With no page, no mark-up is built.
  if (FBrowserServer->PageCount() == 0) return;
  FText.clear();
  if (createTable) {
    FText += "<thead>\r\n<tr>\r\n<th></th>\r\n";
    for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts) {
      // Only columns that the entry outputs get a header cell; the caption passes through
      // AppendAllowed.
      if (!AOutputInformation.Outputs.Contains(column)) continue;
      const QUVLoggingHTMLMarkUp::THeaderCell& cell = QUVLoggingHTMLMarkUp::HeaderCells[column];
      FText += "<th id=\"";
      FText += cell.ID;
      FText += "\">";
      QUVLoggingHTMLMarkUp::AppendAllowed(FText, *cell.Caption);
      FText += "</th>\r\n";
    }
    FText += "</tr>\r\n</thead>\r\n<tbody id=\"tblBody\">\r\n";
  }
  // even makes consecutive entries alternate.
  TQUVLoggerUtils::AppendHTMLFormattedMessage(FText, AOutputInformation, mode, ApplyOutputParameters(), false, even);
  if (createTable) {
    FText += "</tbody>\r\n";
    // The page empties its table and takes the next message as the new head: nothing between.
    FBrowserServer->BroadcastMessages({"#createtable", FText});
  } else {
    FBrowserServer->BroadcastMessage(FText);
  }
}

void TQUVLoggerBrowserOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteInteger(ASection, "Port", Port());
}

void TQUVLoggerBrowserOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  // The current port is the default, so a missing key keeps it.
  SetPort(AIniFile.ReadInteger(ASection, "Port", Port()));
}

void TQUVLoggerBrowserOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteInteger("Port", Port());
}

void TQUVLoggerBrowserOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(ARegistry);
  SetPort(ARegistry.ReadInteger("Port"));
}
