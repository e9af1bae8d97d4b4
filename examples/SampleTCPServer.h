#pragma once
// The sample hosts' TCP server handler, so that a log viewer or any peer can connect and
// receive the entries.
#include <memory>

#include "logging/QUVLoggingTCPOutputHandler.h"

// On the port given as the first argument, else 8887; says on the console where it listens.
// None when the port cannot be listened on.
std::unique_ptr<TQUVLoggerTCPServerOutputHandler> StartSampleTCPServer(int argc, char** argv);
