#pragma once
// A child program started with popen, read by the tests that run the project's programs.
#include <cstdio>
#include <memory>
#include <string>

namespace quv::test {

// Reads what the child still writes, so that it never writes into a closed pipe, and waits
// for its end; its wait status.
inline int Finish(FILE* AOutput) {
  char buffer[4096];
  while (std::fread(buffer, 1, sizeof buffer, AOutput) > 0) {
  }
  return ::pclose(AOutput);
}

struct TPipeCloser {
  void operator()(FILE* AFile) const { Finish(AFile); }
};
using TChild = std::unique_ptr<FILE, TPipeCloser>;

// The next line the child writes, with its line end; empty at its end.
inline std::string ReadLine(FILE* AOutput) {
  char line[512] = {};
  return std::fgets(line, sizeof line, AOutput) ? line : "";
}

}  // namespace quv::test
