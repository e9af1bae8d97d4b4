#include "logging/QUVLoggingTCPOutputHandler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/os/Registry.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;

// Bytes of record buffer a server keeps between records.
constexpr size_t KeptRecordCapacity = 64 * 1024;

// Configurations re-create the handlers by class name; a logger creates them by class through
// these constructors.
template <class T>
void RegisterHandlerClass() {
  TQUVLoggerOutputHandlerClasses::Register<T>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<rtl::TComponent*>{},
      TQUVLoggerConstructor<rtl::TComponent*, int32_t>{},
      TQUVLoggerConstructor<rtl::TComponent*, std::string, int32_t>{});
}

const bool ClassesRegistered = [] {
  rtti::RegisterEnum<TQUVLoggerTCPOutputHandlerMode>("TQUVLoggerTCPOutputHandlerMode", {"tcpohmServer", "tcpohmClient"});
  using H = TQUVLoggerTCPOutputHandler;
  using S = TQUVLoggerTCPServer;
  rtti::RegisterClass<S>().Property("MaxConnections", &S::MaxConnections, &S::SetMaxConnections, rtti::mvPublished,
                                    rtti::Default(S::DefaultMaxConnections));
  rtti::RegisterClass<H>()
      .Property("Port", &H::Port, &H::SetPort, rtti::mvPublished)
      .Property("Host", &H::Host, &H::SetHost, rtti::mvPublished)
      .Property("Mode", &H::Mode, &H::SetMode, rtti::mvPublished, rtti::Default(tcpohmServer));
  RegisterHandlerClass<TQUVLoggerTCPOutputHandler>();
  RegisterHandlerClass<TQUVLoggerTCPServerOutputHandler>();
  RegisterHandlerClass<TQUVLoggerTCPClientOutputHandler>();
  return true;
}();

}  // namespace

// --- Server component ---------------------------------------------------------------------------

TQUVLoggerTCPServer::TQUVLoggerTCPServer(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  SetSendQueueLimit(DefaultSendQueueLimit);
}

TQUVLoggerTCPServer::~TQUVLoggerTCPServer() {
  if (OnDestroyNotification) OnDestroyNotification(this);
  // Stopped here, while DoExecute still exists for the peer threads.
  Stop();
}

void TQUVLoggerTCPServer::DoConnect(net::TConnectionContext& AContext) {
  AContext.Connection().SetSendTimeout(FSendTimeout.load());
  net::TTCPServer::DoConnect(AContext);
}

// Weighs one peer's record being read against the other peers' while it lives.
class TQUVLoggerTCPServer::TPeerBudget : public TQUVLoggerTCPRecordBudget {
 public:
  TPeerBudget(TQUVLoggerTCPServer& AServer, const net::TConnectionContext& AContext)
      : FServer(AServer), FContext(AContext) {}
  ~TPeerBudget() override { FServer.Release(FContext); }
  void Hold(size_t ABytes) override { FServer.Hold(FContext, ABytes); }

 private:
  TQUVLoggerTCPServer& FServer;
  const net::TConnectionContext& FContext;
};

bool TQUVLoggerTCPServer::DoExecute(net::TConnectionContext& AContext) {
  if (OnExecute) OnExecute(AContext);
  net::TSocket& connection = AContext.Connection();
  const bool connected = connection.Connected();
  // Waits in poll for the next record, not inside a read: a read blocked on the socket is woken
  // each time acknowledgements free room for a write that found none, and then competes with
  // the logging thread's next write for the socket's lock.
  connection.WaitReadable(-1);
  const int timeout = FRecordTimeout.load();
  if (timeout > 0) connection.SetReadDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout));
  try {
    // Without an event nobody uses the texts, so the peer cannot make the host keep them.
    if (!OnReceivedOutputInformation) {
      TCodec::SkipOutputInformation(connection);
    } else {
      TQUVLoggerOutputInformation record;
      {
        TPeerBudget budget(*this, AContext);
        TCodec::ReadOutputInformation(connection, record, &budget);
      }
      DoReceivedOutputInformation(record);
    }
  } catch (const net::ESocketTimeout&) {
    throw net::ESocketTimeout("A peer's TCP record was not complete within " + std::to_string(timeout) + " ms.",
                              ETIMEDOUT);
  }
  connection.SetReadDeadline(std::nullopt);
  return connected;
}

void TQUVLoggerTCPServer::Hold(const net::TConnectionContext& AContext, size_t ABytes) {
  const std::lock_guard lock(FHeldMutex);
  FHeld[&AContext] += ABytes;
  // A peer shut down lets go of its bytes as its thread ends: only the open ones are weighed.
  for (;;) {
    size_t total = 0, most = 0;
    const net::TConnectionContext* largest = nullptr;
    for (const auto& [peer, held] : FHeld) {
      if (peer->Connection().IsShutDown()) continue;
      total += held;
      if (held > most) most = held, largest = peer;
    }
    if (total <= FHeldRecordsLimit.load() || !largest) return;
    largest->Connection().Shutdown();
  }
}

void TQUVLoggerTCPServer::Release(const net::TConnectionContext& AContext) {
  const std::lock_guard lock(FHeldMutex);
  FHeld.erase(&AContext);
}

size_t TQUVLoggerTCPServer::HeldRecords() const {
  const std::lock_guard lock(FHeldMutex);
  size_t total = 0;
  for (const auto& [peer, held] : FHeld) total += held;
  return total;
}

size_t TQUVLoggerTCPServer::MaxConnectionsPerAddress() const {
  const size_t cap = MaxConnections();
  return cap == 0 ? 0 : std::max<size_t>(1, cap / 4);
}

void TQUVLoggerTCPServer::DoReceivedOutputInformation(
    const TQUVLoggerOutputInformation& AOutputInformation) {
  if (OnReceivedOutputInformation) OnReceivedOutputInformation(this, AOutputInformation);
}

void TQUVLoggerTCPServer::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  const TLockedContexts peers = LockContexts();
  if (peers.size() == 0) return;
  // Encoded once for all peers.
  FRecord.clear();
  TCodec::WriteOutputInformation(FRecord, AOutputInformation);
  // A peer that does not keep up is closed, which ends its thread; it leaves the list once the
  // list is unlocked.
  QueueForPeers(peers, FRecord.data(), FRecord.size());
  // A rare long record does not keep its memory.
  if (FRecord.capacity() > KeptRecordCapacity) rtl::TBytes().swap(FRecord);
}

// --- Client component ---------------------------------------------------------------------------

TQUVLoggerTCPClient::TQUVLoggerTCPClient(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TQUVLoggerTCPClient::~TQUVLoggerTCPClient() {
  if (OnDestroyNotification) OnDestroyNotification(this);
}

void TQUVLoggerTCPClient::DoOnConnected() {
  net::TTCPClient::DoOnConnected();
  if (Mode() == tcpSend) return;
  // The socket's own test: a Disconnect shuts it down, and it asks the system only when no
  // byte is waiting.
  const std::shared_ptr<net::TSocket> connection = Connection();
  // One record for all: its texts keep their room from one record to the next.
  TQUVLoggerOutputInformation record;
  while (connection->Connected()) {
    TCodec::ReadOutputInformation(*connection, record);
    DoReceivedOutputInformation(record);
  }
  // The end found between records is reported as a read would have found it, so that a close
  // at a record boundary raises the same error however the timing falls.
  connection->RaiseClosed();
}

void TQUVLoggerTCPClient::DoReceivedOutputInformation(
    const TQUVLoggerOutputInformation& AOutputInformation) {
  if (OnReceivedOutputInformation) OnReceivedOutputInformation(this, AOutputInformation);
}

void TQUVLoggerTCPClient::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  if (!Connected()) return;
  try {
    TCodec::WriteOutputInformation(*Connection(), AOutputInformation);
  } catch (const net::ESocketError&) {
    Disconnect();
  }
}

// --- Handler ------------------------------------------------------------------------------------

TQUVLoggerTCPOutputHandler::TQUVLoggerTCPOutputHandler()
    : TQUVLoggerTCPOutputHandler(tcpohmServer, nullptr, "127.0.0.1", DefaultPort) {}

TQUVLoggerTCPOutputHandler::TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, "127.0.0.1", DefaultPort) {}

TQUVLoggerTCPOutputHandler::TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner, int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, "127.0.0.1", APort) {}

TQUVLoggerTCPOutputHandler::TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner, std::string AHost,
                                                       int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, std::move(AHost), APort) {}

TQUVLoggerTCPOutputHandler::TQUVLoggerTCPOutputHandler(TQUVLoggerTCPOutputHandlerMode AMode,
                                                       rtl::TComponent* AOwner, std::string AHost,
                                                       int32_t APort)
    : FOwner(AOwner), FPort(APort), FMode(AMode), FHost(std::move(AHost)) {
  if (Loading()) return;
  const std::lock_guard config(FConfigGuard);
  try {
    ConfigureServer(FOwner.load());
  } catch (...) {
    DestroyInstances();
    throw;
  }
}

TQUVLoggerTCPOutputHandler::~TQUVLoggerTCPOutputHandler() {
  const std::lock_guard config(FConfigGuard);
  DestroyInstances();
}

std::string TQUVLoggerTCPOutputHandler::Host() const {
  const std::lock_guard lock(FHostGuard);
  return FHost;
}

void TQUVLoggerTCPOutputHandler::SetPort(int32_t AValue) {
  const std::lock_guard config(FConfigGuard);
  FPort.store(AValue);
  if (!Loading()) ConfigureServer(FOwner.load());
}

void TQUVLoggerTCPOutputHandler::SetHost(std::string AValue) {
  const std::lock_guard config(FConfigGuard);
  {
    const std::lock_guard lock(FHostGuard);
    FHost = std::move(AValue);
  }
  if (!Loading()) ConfigureServer(FOwner.load());
}

void TQUVLoggerTCPOutputHandler::SetMode(TQUVLoggerTCPOutputHandlerMode AValue) {
  const std::lock_guard config(FConfigGuard);
  FMode.store(AValue);
  if (!Loading()) ConfigureServer(FOwner.load());
}

TQUVLoggerTCPServer* TQUVLoggerTCPOutputHandler::Server() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FTCPServer.get();
}

TQUVLoggerTCPClient* TQUVLoggerTCPOutputHandler::Client() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FTCPClient.get();
}

void TQUVLoggerTCPOutputHandler::SetActive(bool AValue) {
  const std::lock_guard config(FConfigGuard);
  TQUVLoggerBaseOutputHandler::SetActive(AValue);
  // Only this thread replaces the components (under FConfigGuard), so they stay valid here.
  if (TQUVLoggerTCPServer* server = Server()) server->SetActive(AValue);
  if (TQUVLoggerTCPClient* client = Client()) {
    if (!AValue)
      client->Disconnect();
    else if (!client->Connected())
      client->Connect();
  }
}

void TQUVLoggerTCPOutputHandler::Loaded() {
  TQUVLoggerBaseOutputHandler::Loaded();
  const std::lock_guard config(FConfigGuard);
  try {
    ConfigureServer(FOwner.load());
  } catch (const net::ESocketError&) {
    // As after a setter: the server stays inactive, the client unconnected and dropping
    // records, until Active is set again; the loaded handler is kept.
  }
}

void TQUVLoggerTCPOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile,
                                                   const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteInteger(ASection, "Port", Port());
  AIniFile.WriteString(ASection, "Host", Host());
  AIniFile.WriteInteger(ASection, "Mode", Mode());
}

void TQUVLoggerTCPOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile,
                                                    const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  SetPort(AIniFile.ReadInteger(ASection, "Port", Port()));
  SetHost(AIniFile.ReadString(ASection, "Host", Host()));
  const int32_t mode = AIniFile.ReadInteger(ASection, "Mode", Mode());
  SetMode(mode == tcpohmServer || mode == tcpohmClient ? static_cast<TQUVLoggerTCPOutputHandlerMode>(mode) : Mode());
}

void TQUVLoggerTCPOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteInteger("Port", Port());
  ARegistry.WriteString("Host", Host());
  ARegistry.WriteInteger("Mode", Mode());
}

void TQUVLoggerTCPOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(ARegistry);
  SetPort(ARegistry.ReadInteger("Port"));
  SetHost(ARegistry.ReadString("Host"));
  const int32_t mode = ARegistry.ReadInteger("Mode");
  if (mode != tcpohmServer && mode != tcpohmClient) throw os::ERegistryException("Invalid data type for 'Mode'");
  SetMode(static_cast<TQUVLoggerTCPOutputHandlerMode>(mode));
}

void TQUVLoggerTCPOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  if (FTCPServer) FTCPServer->LogOutput(AOutputInformation);
  if (FTCPClient) FTCPClient->LogOutput(AOutputInformation);
}

void TQUVLoggerTCPOutputHandler::DestroyInstances() {
  std::unique_ptr<TQUVLoggerTCPServer> server;
  std::unique_ptr<TQUVLoggerTCPClient> client;
  {
    // Waits for a record being sent; later records find no component.
    const rtl::TCriticalSectionGuard lock(*FCriticalSection);
    server = std::move(FTCPServer);
    client = std::move(FTCPClient);
  }
  // Torn down outside the lock: stopping joins the peer threads, whose events may log.
  if (client) {
    client->OnDestroyNotification = nullptr;
    client->Disconnect();
  }
  if (server) {
    server->OnDestroyNotification = nullptr;
    server->SetActive(false);
  }
}

void TQUVLoggerTCPOutputHandler::ConfigureServer(rtl::TComponent* AOwner) {
  DestroyInstances();
  const auto port = static_cast<uint16_t>(FPort.load());
  if (Mode() == tcpohmServer) {
    auto server = std::make_unique<TQUVLoggerTCPServer>(AOwner);
    server->OnDestroyNotification = [this](rtl::TObject* Sender) { DestroyInstance(Sender); };
    server->SetDefaultPort(port);
    TQUVLoggerTCPServer* built = server.get();
    {
      const rtl::TCriticalSectionGuard lock(*FCriticalSection);
      FTCPServer = std::move(server);
    }
    if (!built->Active()) built->SetActive(Active());
  } else if (Mode() == tcpohmClient) {
    auto client = std::make_unique<TQUVLoggerTCPClient>(AOwner);
    client->OnDestroyNotification = [this](rtl::TObject* Sender) { DestroyInstance(Sender); };
    client->SetHost(Host());
    client->SetPort(port);
    client->SetMode(tcpSend);
    TQUVLoggerTCPClient* built = client.get();
    {
      const rtl::TCriticalSectionGuard lock(*FCriticalSection);
      FTCPClient = std::move(client);
    }
    if (Active()) built->Connect();
  }
}

void TQUVLoggerTCPOutputHandler::DestroyInstance(rtl::TObject* Sender) {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  // The owner is freeing it: the reference goes without freeing it again. The owner may be
  // going too, so a later rebuild makes a component that the handler owns alone.
  bool released = false;
  if (FTCPServer && static_cast<rtl::TObject*>(FTCPServer.get()) == Sender) {
    FTCPServer.release();
    released = true;
  }
  if (FTCPClient && static_cast<rtl::TObject*>(FTCPClient.get()) == Sender) {
    FTCPClient.release();
    released = true;
  }
  if (released) FOwner.store(nullptr);
}

// --- Handlers named by mode ---------------------------------------------------------------------

TQUVLoggerTCPServerOutputHandler::TQUVLoggerTCPServerOutputHandler()
    : TQUVLoggerTCPOutputHandler(tcpohmServer, nullptr, "127.0.0.1", DefaultPort) {}
TQUVLoggerTCPServerOutputHandler::TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, "127.0.0.1", DefaultPort) {}
TQUVLoggerTCPServerOutputHandler::TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner,
                                                                   int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, "127.0.0.1", APort) {}
TQUVLoggerTCPServerOutputHandler::TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner,
                                                                   std::string AHost,
                                                                   int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmServer, AOwner, std::move(AHost), APort) {}

TQUVLoggerTCPClientOutputHandler::TQUVLoggerTCPClientOutputHandler()
    : TQUVLoggerTCPOutputHandler(tcpohmClient, nullptr, "127.0.0.1", DefaultPort) {}
TQUVLoggerTCPClientOutputHandler::TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner)
    : TQUVLoggerTCPOutputHandler(tcpohmClient, AOwner, "127.0.0.1", DefaultPort) {}
TQUVLoggerTCPClientOutputHandler::TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner,
                                                                   int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmClient, AOwner, "127.0.0.1", APort) {}
TQUVLoggerTCPClientOutputHandler::TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner,
                                                                   std::string AHost,
                                                                   int32_t APort)
    : TQUVLoggerTCPOutputHandler(tcpohmClient, AOwner, std::move(AHost), APort) {}
