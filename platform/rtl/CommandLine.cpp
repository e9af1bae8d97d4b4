/*
 * Copies the arguments at load time through a function pointer placed in .init_array, before main
 * runs. ParamCount and ParamStr read that copy, and SetParams swaps in a new list and sets the
 * flag that stops ParamStr(0) from reading /proc/self/exe.
 */
#include "platform/rtl/CommandLine.h"

#include <unistd.h>

#include <climits>
#include <utility>
#include <vector>

namespace rtl {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

bool& Replaced() {
  static bool replaced = false;
  return replaced;
}

// glibc hands every init_array function the program's argc, argv and environment.
void CaptureArguments(int argc, char** argv, char**) {
  std::vector<std::string>& arguments = Arguments();
  arguments.clear();
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    arguments.emplace_back(argv[i]);
}

[[gnu::section(".init_array"), gnu::used]] void (*const kCaptureArguments)(int, char**, char**) =
    &CaptureArguments;

}  // namespace

int ParamCount() {
  const std::vector<std::string>& arguments = Arguments();
  // Element 0 is the program's name, so {"prog", "-v"} gives 1, and an empty list gives 0 rather
  // than -1.
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string ParamStr(int AIndex) {
  const std::vector<std::string>& arguments = Arguments();
  if (AIndex == 0 && !Replaced()) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path));
    // readlink does not terminate the path, so only n bytes are copied; a result that fills the
    // whole buffer may be cut short, so it falls back to argv[0].
    if (n > 0 && static_cast<size_t>(n) < sizeof(path)) return std::string(path, static_cast<size_t>(n));
    return arguments.empty() ? std::string() : arguments[0];
  }
  if (AIndex < 0 || AIndex > ParamCount() || arguments.empty()) return {};
  return arguments[static_cast<size_t>(AIndex)];
}

void SetParams(std::vector<std::string> AArguments) {
  Arguments() = std::move(AArguments);
  Replaced() = true;
}

}  // namespace rtl
