/*
 * Starts the sample's TCP server output handler on the port from the first argument, else the
 * handler's default, and says on the console where it listens or why it did not start, returning
 * null then.
 */
#include "examples/SampleTCPServer.h"

#include <cstdio>

#include "platform/rtl/Strings.h"

std::unique_ptr<TQUVLoggerTCPServerOutputHandler> StartSampleTCPServer(int argc, char** argv) {
  const auto port = argc > 1 ? rtl::TryStrToInt(argv[1]) : TQUVLoggerTCPOutputHandler::DefaultPort;
  if (!port || *port < 0 || *port > 65535) {
    std::printf("Not a port number: %s; the TCP server handler is not started.\n", argv[1]);
    return nullptr;
  }
  try {
    auto server = std::make_unique<TQUVLoggerTCPServerOutputHandler>(nullptr, *port);
    std::printf("TCP server handler listening on port %d: connect a log viewer to receive the entries.\n",
                static_cast<int>(server->Server()->BoundPort()));
    std::fflush(stdout);  // before the console lines of the entries
    return server;
  } catch (const net::ESocketError& e) {
    // Only socket errors are caught; other exceptions from the constructor reach the caller.
    std::printf("The TCP server handler is not started: %s\n", e.what());
    return nullptr;
  }
}
