// The registry store's reader on a damaged file: the load ends with the error that names a
// line, or the store is read, and then a write saves a file that reads back with the same keys
// and saves the same text again. Runs use a 1 MiB limit (registry_store.options), so that deep
// and long key paths are reached.
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Strings.h"

namespace {

// The store's file, in a folder of its own in memory: every write of the store is synced.
const std::string& StoreFile() {
  static const std::string file = [] {
    char folder[] = "/dev/shm/quv_fuzz_registry_XXXXXX";
    FUZZ_CHECK(::mkdtemp(folder));
    ::setenv("QUV_REGISTRY_DIR", folder, 1);
    return os::TRegistry::FileName(os::HKEY_CURRENT_USER);
  }();
  return file;
}

std::string ReadStore() {
  std::ifstream in(StoreFile(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kProbe = "Fuzz Probe";

// The subkey names of the root and of keys below it, breadth first, as far as AKeys keys; the
// probe's key is left out.
std::map<std::string, std::vector<std::string>> KeyNames(size_t AKeys) {
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> paths{""};
  os::TRegistry registry;
  for (size_t i = 0; i < paths.size() && i < AKeys; ++i) {
    if (!paths[i].empty()) FUZZ_CHECK(registry.OpenKeyReadOnly("\\" + paths[i]));
    std::vector<std::string>& below = names[paths[i]] = registry.GetKeyNames();
    if (paths[i].empty()) std::erase_if(below, [](const std::string& AName) { return rtl::SameText(AName, kProbe); });
    for (const std::string& name : below) paths.push_back(paths[i].empty() ? name : paths[i] + "\\" + name);
  }
  return names;
}

void WriteProbe() {
  os::TRegistry registry;
  FUZZ_CHECK(registry.OpenKey(std::string("\\") + kProbe, true));
  registry.WriteString("Probe", "1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // Replaced as the store replaces it, so that the reader's cache sees a new file.
  const std::string written = StoreFile() + ".new";
  std::ofstream(written, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(AData), ASize);
  FUZZ_CHECK(std::rename(written.c_str(), StoreFile().c_str()) == 0);
  std::map<std::string, std::vector<std::string>> before;
  try {
    before = KeyNames(16);
  } catch (const os::ERegistryStoreDamaged& e) {
    FUZZ_CHECK(e.Message().find("\" is damaged: line ") != std::string::npos);
    return 0;
  }
  WriteProbe();
  const std::string saved = ReadStore();
  FUZZ_CHECK(KeyNames(16) == before);
  WriteProbe();
  FUZZ_CHECK(ReadStore() == saved);
  return 0;
}
