/*
 * Builds a one-line system description from os-release text and uname(). The text is split into a
 * key map with quoting removed, a distribution name is picked from it, and the nonempty kernel
 * fields follow after a comma. DescribeSystem takes plain strings, so any text can be fed to it,
 * while GetSystemInformation reads the real files.
 */
#include "platform/os/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/rtl/Strings.h"

namespace os {
namespace {

// os-release values are shell-like: optionally quoted, with backslash escapes inside quotes.
std::string Unquote(std::string_view AValue) {
  // Only a value with the same quote at both ends is unquoted; anything else is kept verbatim,
  // including a lone quote character.
  if (AValue.size() < 2 || (AValue.front() != '"' && AValue.front() != '\'') ||
      AValue.back() != AValue.front())
    return std::string(AValue);
  std::string result;
  const std::string_view inner = AValue.substr(1, AValue.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    // A backslash is dropped and the character after it is kept, so a quoted a\"b yields a"b; a
    // trailing backslash has nothing after it and stays.
    if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
    result += inner[i];
  }
  return result;
}

std::map<std::string, std::string> ParseOsRelease(std::string_view AText) {
  std::map<std::string, std::string> values;
  for (const std::string& line : rtl::Split(AText, "\n")) {
    const std::string trimmed = rtl::Trim(line);
    const size_t equals = trimmed.find('=');
    // Blank lines, comments and lines without '=' are skipped; a key that repeats keeps its last
    // value.
    if (trimmed.empty() || trimmed[0] == '#' || equals == std::string::npos) continue;
    values[trimmed.substr(0, equals)] = Unquote(std::string_view(trimmed).substr(equals + 1));
  }
  return values;
}

std::string DistributionName(std::string_view AOsRelease) {
  auto values = ParseOsRelease(AOsRelease);
  // PRETTY_NAME wins; otherwise NAME and VERSION are joined, so NAME=Foo and VERSION=2 give "Foo
  // 2".
  if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
  if (!values["NAME"].empty())
    return values["VERSION"].empty() ? values["NAME"] : values["NAME"] + " " + values["VERSION"];
  return "Linux";
}

std::string ReadFile(const char* APath) {
  std::ifstream file(APath);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::string DescribeSystem(std::string_view AOsRelease, std::string_view AKernelName,
                           std::string_view AKernelRelease, std::string_view AMachine) {
  std::string kernel;
  for (const std::string_view part : {AKernelName, AKernelRelease, AMachine}) {
    if (part.empty()) continue;
    if (!kernel.empty()) kernel += ' ';
    kernel += part;
  }
  const std::string distribution = DistributionName(AOsRelease);
  return kernel.empty() ? distribution : distribution + ", " + kernel;
}

std::string GetSystemInformation() {
  std::string osRelease = ReadFile("/etc/os-release");
  // /usr/lib/os-release is read only when /etc/os-release yields empty text.
  if (osRelease.empty()) osRelease = ReadFile("/usr/lib/os-release");
  utsname names{};
  if (::uname(&names) != 0) return DescribeSystem(osRelease, "", "", "");
  return DescribeSystem(osRelease, names.sysname, names.release, names.machine);
}

}  // namespace os
