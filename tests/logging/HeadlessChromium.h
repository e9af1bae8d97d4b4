#pragma once
// Headless Chromium for the page tests and the page benchmark: a harness page in a test folder
// loads viewer pages in frames, acts on them when everything has loaded, and writes what it
// sees as "key=value" lines into its <pre id="out">, which the dumped DOM carries back.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/rtl/Strings.h"

namespace HeadlessChromium {

// The harness page: AFrames are the pages (file names in the same folder) loaded as frames
// f0, f1, ...; AScript runs when all have loaded, with frame(i) giving a frame's document and
// out(key, value) noting a result.
inline std::string HarnessPage(const std::vector<std::string>& AFrames, const std::string& AScript) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><pre id=\"out\"></pre>\n";
  for (size_t i = 0; i < AFrames.size(); ++i)
    page += "<iframe id=\"f" + std::to_string(i) + "\" src=\"" + AFrames[i] + "\" width=\"800\" height=\"600\"></iframe>\n";
  page += "<script>\nfunction frame(i) { return document.getElementById('f' + i).contentDocument; }\n"
          "function out(k, v) { document.getElementById('out').textContent += k + '=' + v + '\\n'; }\n"
          "window.onload = function () { try {\n" + AScript + "\n} catch (e) { out('error', e); } };\n</script></body></html>\n";
  return page;
}

// Loads APage with a fresh profile in AProfile and returns the DOM after the load, or what
// there is after ATimeout seconds; inside a network namespace where the machine allows one, as
// Chromium reaches out on its own.
inline std::string DumpDom(const std::filesystem::path& APage, const std::filesystem::path& AProfile,
                           int ATimeout = 180) {
  static const bool isolated = std::system("unshare -rn true >/dev/null 2>&1") == 0;
  std::string command = "timeout " + std::to_string(ATimeout) + " " + (isolated ? "unshare -rn " : "") +
                        "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                        "--disable-background-networking --disable-component-update --disable-sync "
                        "--allow-file-access-from-files --user-data-dir='" + AProfile.string() +
                        "' --dump-dom 'file://" + APage.string() + "' 2>/dev/null";
  std::string dom;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) dom.append(buffer, n);
    ::pclose(pipe);
  }
  return dom;
}

// The harness's results from its dumped DOM.
inline std::map<std::string, std::string> Results(const std::string& ADom) {
  std::map<std::string, std::string> results;
  const size_t start = ADom.find("<pre id=\"out\">");
  if (start == std::string::npos) return results;
  const size_t from = start + 14;
  std::string text = ADom.substr(from, ADom.find("</pre>", from) - from);
  text = rtl::ReplaceStr(rtl::ReplaceStr(rtl::ReplaceStr(text, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
  for (const std::string& line : rtl::Split(text, "\n")) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) results[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return results;
}

}  // namespace HeadlessChromium
