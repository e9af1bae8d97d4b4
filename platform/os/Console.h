#pragma once
// Lines to the console. Each line goes out in one write(2), so lines that several threads
// write at once never mix (on a pipe up to PIPE_BUF bytes, on a terminal or file in general).
#include <string_view>

namespace os {

// Writes AText and a line feed to the descriptor; gives up silently when it is closed or full
// beyond retry, since logging to the console must not fail the host.
void WriteLine(int AFileDescriptor, std::string_view AText);
// WriteLine to standard output.
void WriteConsoleLine(std::string_view AText);

}  // namespace os
