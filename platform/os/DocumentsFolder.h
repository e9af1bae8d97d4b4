#pragma once
// The user's documents folder, where the default log and configuration files go.
#include <string>

namespace os {

// The user's home folder: $HOME, else the password database's entry.
std::string GetHomeFolder();
// $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config by default), else ~/Documents; created when missing. No trailing slash.
std::string GetDocumentsFolder();

}  // namespace os
