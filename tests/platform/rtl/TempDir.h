#pragma once
// A fresh folder under the system's temporary folder, removed with its content at the end.
#include <filesystem>
#include <iterator>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quv_rtl_XXXXXX").string();
    FPath = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& AName) const { return (FPath / AName).string(); }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FPath), {}));
  }

 private:
  std::filesystem::path FPath;
};
