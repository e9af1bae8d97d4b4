/*
 * Finds the user's home and documents folders from the environment, the password database and the
 * XDG user-dirs file, falling back step by step to fixed defaults. GetDocumentsFolder calls
 * GetHomeFolder first, because both the "$HOME" expansion and the last fallback build on the home
 * path.
 */
#include "platform/os/DocumentsFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Strings.h"

namespace os {
namespace {

std::string Environment(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? value : "";
}

// A user-dirs.dirs value is "$HOME/..." or an absolute path, in double quotes.
std::string ExpandUserDir(std::string AValue, const std::string& AHome) {
  if (AValue.size() >= 2 && AValue.front() == '"' && AValue.back() == '"')
    AValue = AValue.substr(1, AValue.size() - 2);
  // With home "/home/u", "$HOME/Docs" gives "/home/u/Docs", since substr(5) keeps the slash; a
  // bare "$HOME" gives the home itself. A relative value gives empty, so the caller falls back.
  if (AValue == "$HOME" || AValue.rfind("$HOME/", 0) == 0) return AHome + AValue.substr(5);
  return AValue.starts_with('/') ? AValue : "";
}

std::string FromUserDirsFile(const std::string& AHome) {
  std::string config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
  if (config.empty() || config[0] != '/') config = AHome + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    const std::string trimmed = rtl::Trim(line);
    const std::string_view key = "XDG_DOCUMENTS_DIR=";
    // The first XDG_DOCUMENTS_DIR line wins, even when it expands to empty. A missing file reads
    // no lines and also yields empty.
    if (trimmed.rfind(key, 0) == 0) return ExpandUserDir(trimmed.substr(key.size()), AHome);
  }
  return {};
}

std::string WithoutTrailingSlash(std::string APath) {
  while (APath.size() > 1 && APath.back() == '/') APath.pop_back();
  return APath;
}

}  // namespace

std::string GetHomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found &&
      found->pw_dir)
    return WithoutTrailingSlash(found->pw_dir);
  // "/" when neither the environment nor the password database gives a home.
  return "/";
}

std::string GetDocumentsFolder() {
  const std::string home = GetHomeFolder();
  std::string folder = Environment("XDG_DOCUMENTS_DIR");
  if (folder.empty()) folder = FromUserDirsFile(home);
  if (folder.empty()) folder = home + "/Documents";
  folder = WithoutTrailingSlash(folder);
  // A folder that cannot be made is still the answer: the file operation on it will report.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace os
