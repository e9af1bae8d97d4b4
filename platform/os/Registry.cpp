#include "platform/os/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/os/DocumentsFolder.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace os {

namespace {

struct TStoredValue {
  std::string Name;
  bool IsDword = false;
  uint32_t Dword = 0;
  std::string Text;
};

// A damaged or hostile store cannot make the reader build a key it cannot hold, and no write
// makes a key the reader would refuse.
constexpr size_t kMaxPathLength = 32 * 1024;
constexpr size_t kMaxDepth = 512;
constexpr size_t kNoKey = SIZE_MAX;

struct TStoredKey {
  std::string Name;        // its own name; its path joins its parents' names and this by "\"
  size_t Parent = kNoKey;  // the index of its parent, kNoKey for a key of the root
  std::vector<TStoredValue> Values;
};

// A name's hash under its owner (the parent of a key, the key of a value), ignoring ASCII case.
size_t NameHash(size_t AOwner, std::string_view AName) {
  uint64_t hash = 14695981039346656037ull ^ AOwner;  // FNV-1a
  for (const char c : AName) {
    hash ^= static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Calls AVisit with each name of a key path; empty names (doubled or outer "\") are passed over.
template <class F>
void ForEachName(std::string_view APath, F AVisit) {
  size_t start = 0;
  while (start <= APath.size()) {
    size_t end = APath.find('\\', start);
    if (end == std::string_view::npos) end = APath.size();
    if (end > start) AVisit(APath.substr(start, end - start));
    start = end + 1;
  }
}

// The cap a key path is over ("512 levels"), or empty when it is within both.
std::string OverCap(std::string_view APath) {
  if (APath.size() > kMaxPathLength) return std::to_string(kMaxPathLength) + " bytes";
  size_t depth = 0;
  ForEachName(APath, [&](std::string_view) { ++depth; });
  return depth > kMaxDepth ? std::to_string(kMaxDepth) + " levels" : std::string();
}

// The keys of one root's file, every parent before its subkeys. A key holds its own name only,
// so memory follows the file's size, however deep its keys.
struct TStore {
  std::vector<TStoredKey> Keys;
  // Every key's index by the NameHash of its parent and name.
  std::unordered_multimap<size_t, size_t> Children;

  size_t Child(size_t AParent, std::string_view AName) const {
    const auto [first, last] = Children.equal_range(NameHash(AParent, AName));
    for (auto it = first; it != last; ++it)
      if (Keys[it->second].Parent == AParent && rtl::SameText(Keys[it->second].Name, AName)) return it->second;
    return kNoKey;
  }
  // The key of a path of at least one name, or kNoKey.
  size_t Find(std::string_view APath) const {
    size_t key = kNoKey;
    bool missing = false;
    ForEachName(APath, [&](std::string_view AName) {
      if (!missing && (key = Child(key, AName)) == kNoKey) missing = true;
    });
    return missing ? kNoKey : key;
  }
  const TStoredKey* KeyAt(std::string_view APath) const {
    const size_t key = Find(APath);
    return key == kNoKey ? nullptr : &Keys[key];
  }
  // Finds or makes the key with its parents; kNoKey for a path of no name or over a cap.
  size_t Create(std::string_view APath) {
    if (!OverCap(APath).empty()) return kNoKey;
    size_t key = kNoKey;
    ForEachName(APath, [&](std::string_view AName) {
      size_t child = Child(key, AName);
      if (child == kNoKey) {
        child = Keys.size();
        Keys.push_back(TStoredKey{std::string(AName), key, {}});
        Children.emplace(NameHash(key, AName), child);
      }
      key = child;
    });
    return key;
  }
  std::string Path(size_t AKey) const {
    std::vector<size_t> chain;
    for (size_t key = AKey; key != kNoKey; key = Keys[key].Parent) chain.push_back(key);
    std::string path;
    for (size_t i = chain.size(); i-- > 0;) {
      path += Keys[chain[i]].Name;
      if (i > 0) path += '\\';
    }
    return path;
  }
  // Removes AKey and every key below it.
  void Delete(size_t AKey) {
    std::vector<size_t> moved(Keys.size(), kNoKey);
    std::vector<TStoredKey> kept;
    for (size_t i = 0; i < Keys.size(); ++i) {
      const size_t parent = Keys[i].Parent;
      if (i == AKey || (parent != kNoKey && moved[parent] == kNoKey)) continue;
      moved[i] = kept.size();
      kept.push_back(std::move(Keys[i]));
      kept.back().Parent = parent == kNoKey ? kNoKey : moved[parent];
    }
    Keys = std::move(kept);
    Children.clear();
    for (size_t i = 0; i < Keys.size(); ++i) Children.emplace(NameHash(Keys[i].Parent, Keys[i].Name), i);
  }
};

template <class TKey>
auto* FindValue(TKey& AKey, const std::string& AName) {
  for (auto& value : AKey.Values)
    if (rtl::SameText(value.Name, AName)) return &value;
  return decltype(&AKey.Values.front())(nullptr);
}

// A value replacing one of the same name keeps that one's spelling.
void StoreValue(TStoredValue& AExisting, TStoredValue AValue) {
  AValue.Name = std::move(AExisting.Name);
  AExisting = std::move(AValue);
}

void StoreValue(TStoredKey& AKey, TStoredValue AValue) {
  if (TStoredValue* existing = FindValue(AKey, AValue.Name))
    StoreValue(*existing, std::move(AValue));
  else
    AKey.Values.push_back(std::move(AValue));
}

// --- The file's text ---------------------------------------------------------------------------

std::string Quoted(const std::string& AText) {
  std::string result = "\"";
  for (char c : AText) {
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '"': result += "\\\""; break;
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      default: result += c;
    }
  }
  return result + "\"";
}

// Reads a quoted text at APosition; nullopt when the line holds none there.
std::optional<std::string> Unquoted(const std::string& ALine, size_t& APosition) {
  if (APosition >= ALine.size() || ALine[APosition] != '"') return std::nullopt;
  std::string result;
  for (size_t i = APosition + 1; i < ALine.size(); ++i) {
    const char c = ALine[i];
    if (c == '"') {
      APosition = i + 1;
      return result;
    }
    if (c == '\\' && i + 1 < ALine.size()) {
      const char next = ALine[++i];
      result += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      result += c;
    }
  }
  return std::nullopt;
}

// Key paths keep "\" as their separator, so line breaks (and "%") are written as %0D, %0A, %25.
std::string EncodedPath(const std::string& APath) {
  std::string result;
  for (char c : APath) {
    if (c == '%') result += "%25";
    else if (c == '\r') result += "%0D";
    else if (c == '\n') result += "%0A";
    else result += c;
  }
  return result;
}

std::string DecodedPath(std::string_view AText) {
  std::string result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const std::string_view code = AText[i] == '%' ? AText.substr(i, 3) : std::string_view();
    if (code == "%25") result += '%';
    else if (code == "%0D") result += '\r';
    else if (code == "%0A") result += '\n';
    else {
      result += AText[i];
      continue;
    }
    i += 2;
  }
  return result;
}

// A key is written with its values, or alone when it has neither values nor subkeys; a reader
// makes a key's parents with it, so the file repeats no parent's path.
std::string StoreText(const TStore& AStore) {
  std::vector<bool> hasSubkeys(AStore.Keys.size());
  for (const TStoredKey& key : AStore.Keys)
    if (key.Parent != kNoKey) hasSubkeys[key.Parent] = true;
  std::string text;
  for (size_t i = 0; i < AStore.Keys.size(); ++i) {
    const TStoredKey& key = AStore.Keys[i];
    if (key.Values.empty() && hasSubkeys[i]) continue;
    if (!text.empty()) text += "\n";
    text += '[';
    text += EncodedPath(AStore.Path(i));
    text += "]\n";
    for (const TStoredValue& value : key.Values) {
      text += Quoted(value.Name) + "=";
      if (value.IsDword) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", value.Dword);
        text += digits;
      } else {
        text += Quoted(value.Text);
      }
      text += "\n";
    }
  }
  return text;
}

[[noreturn]] void Damaged(const std::string& AFileName, size_t ALine, const std::string& AWhat) {
  throw ERegistryStoreDamaged("The registry store \"" + AFileName + "\" is damaged: line " + std::to_string(ALine) +
                              " holds a key path of more than " + AWhat);
}

// Lines that are neither a key nor a value are passed over; a key line over a cap ends the load.
TStore ParseStore(const std::string& AText, const std::string& AFileName) {
  TStore store;
  size_t current = kNoKey;
  // A position in its key's values by their NameHash, so that a key with many values is read in
  // time linear in them.
  std::unordered_multimap<size_t, size_t> values;
  size_t start = 0;
  for (size_t lineNumber = 1; start < AText.size(); ++lineNumber) {
    size_t end = AText.find('\n', start);
    if (end == std::string::npos) end = AText.size();
    std::string line = AText.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string path = DecodedPath(std::string_view(line).substr(1, line.size() - 2));
      if (const std::string over = OverCap(path); !over.empty()) Damaged(AFileName, lineNumber, over);
      // A path of no name (such as "[]") names no key: its values are passed over.
      current = store.Create(path);
      continue;
    }
    size_t position = 0;
    const std::optional<std::string> name = Unquoted(line, position);
    if (current == kNoKey || !name || position >= line.size() || line[position] != '=') continue;
    ++position;
    TStoredValue value;
    value.Name = *name;
    if (line.compare(position, 6, "dword:") == 0) {
      const std::string digits = line.substr(position + 6);
      if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
      value.IsDword = true;
      value.Dword = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    } else {
      const std::optional<std::string> text = Unquoted(line, position);
      if (!text) continue;
      value.Text = *text;
    }
    std::vector<TStoredValue>& keyValues = store.Keys[current].Values;
    const size_t hash = NameHash(current, value.Name);
    // An entry of another key whose hash is the same may point here too: a value of this key
    // with the same name is the one to replace all the same.
    const auto [first, last] = values.equal_range(hash);
    const auto same = std::find_if(first, last, [&](const auto& AEntry) {
      return AEntry.second < keyValues.size() && rtl::SameText(keyValues[AEntry.second].Name, value.Name);
    });
    if (same != last) {
      StoreValue(keyValues[same->second], std::move(value));
    } else {
      values.emplace(hash, keyValues.size());
      keyValues.push_back(std::move(value));
    }
  }
  return store;
}

// --- The file under its lock -------------------------------------------------------------------

// The last content read of each file, with the identity of the file it came from: a change
// replaces the file, so the same device, inode, size and time mean the same content.
struct TCachedStore {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = -1;
  timespec Modified{};
  std::shared_ptr<const TStore> Store;
};

std::mutex& CacheGuard() {
  static std::mutex guard;
  return guard;
}

std::map<std::string, TCachedStore>& Cache() {
  static auto* cache = new std::map<std::string, TCachedStore>;  // outlives static destruction
  return *cache;
}

class TLockedStore {
 public:
  // AExclusive for a change; ERegistryException when the lock file cannot be made (a change)
  // or the store cannot be read.
  TLockedStore(const std::string& AFileName, bool AExclusive) : FFileName(AFileName) {
    if (AExclusive) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(AFileName).parent_path(), ec);
    }
    const std::string lockName = AFileName + ".lock";
    FLock.Descriptor = ::open(lockName.c_str(), (AExclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
    if (FLock.Descriptor < 0 && AExclusive)
      throw ERegistryException("Cannot open the registry store \"" + AFileName + "\". " + std::strerror(errno));
    // A store nobody has written yet has no lock file: there is nothing to guard.
    if (FLock.Descriptor >= 0) {
      while (::flock(FLock.Descriptor, AExclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
    Load();
  }
  TLockedStore(const TLockedStore&) = delete;
  TLockedStore& operator=(const TLockedStore&) = delete;

  // Reads share the store with the cache; a change works on a copy, made once.
  const TStore& Store() const { return FChanged ? *FChanged : *FStore; }
  TStore& Change() {
    if (!FChanged) FChanged = std::make_unique<TStore>(*FStore);
    return *FChanged;
  }

  void Save() {
    try {
      rtl::ReplaceFile(FFileName, StoreText(Store()));
    } catch (const rtl::Exception& e) {
      throw ERegistryException("Cannot write the registry store: " + e.Message());
    }
    const std::lock_guard guard(CacheGuard());
    Cache().erase(FFileName);
  }

 private:
  void Load() {
    struct stat info {};
    if (::stat(FFileName.c_str(), &info) != 0) return;  // an empty store
    const std::lock_guard guard(CacheGuard());
    const auto cached = Cache().find(FFileName);
    if (cached != Cache().end() && cached->second.Device == info.st_dev && cached->second.Inode == info.st_ino &&
        cached->second.Size == info.st_size && cached->second.Modified.tv_sec == info.st_mtim.tv_sec &&
        cached->second.Modified.tv_nsec == info.st_mtim.tv_nsec) {
      FStore = cached->second.Store;
      return;
    }
    if (cached != Cache().end()) Cache().erase(cached);
    rtl::TStringStream data;
    try {
      data.LoadFromFile(FFileName);
    } catch (const rtl::Exception& e) {
      throw ERegistryException("Cannot read the registry store: " + e.Message());
    }
    FStore = std::make_shared<const TStore>(ParseStore(data.DataString(), FFileName));
    Cache().emplace(FFileName, TCachedStore{info.st_dev, info.st_ino, info.st_size, info.st_mtim, FStore});
  }

  // Closed, and so unlocked, also when the constructor fails after taking the lock.
  struct TLockFile {
    int Descriptor = -1;
    ~TLockFile() {
      if (Descriptor >= 0) ::close(Descriptor);
    }
  };

  std::string FFileName;
  TLockFile FLock;
  std::shared_ptr<const TStore> FStore = std::make_shared<const TStore>();
  std::unique_ptr<TStore> FChanged;
};

std::string RootName(TRegistryRoot ARoot) {
  return ARoot == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

[[noreturn]] void InvalidDataType(const std::string& AName) {
  throw ERegistryException("Invalid data type for '" + AName + "'");
}

}  // namespace

std::string TRegistry::FileName(TRegistryRoot ARoot) {
  const std::string file = RootName(ARoot) + ".reg";
  if (const char* folder = std::getenv("QUV_REGISTRY_DIR"); folder && *folder) return std::string(folder) + "/" + file;
  if (ARoot == HKEY_LOCAL_MACHINE) return "/etc/quv-registry/" + file;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = config && *config ? std::string(config) : GetHomeFolder() + "/.config";
  return base + "/quv-registry/" + file;
}

void TRegistry::SetRootKey(TRegistryRoot ARoot) {
  CloseKey();
  FRoot = ARoot;
}

std::string TRegistry::Resolve(const std::string& AKey) const {
  std::string path = AKey.starts_with('\\') || !FOpen ? std::string() : FPath;
  ForEachName(AKey, [&](std::string_view AName) {
    if (!path.empty()) path += '\\';
    path += AName;
  });
  return path;
}

bool TRegistry::OpenKey(const std::string& AKey, bool ACanCreate) {
  const std::string path = Resolve(AKey);
  try {
    if (path.empty()) {
      CloseKey();
    } else if (ACanCreate) {
      TLockedStore store(FileName(FRoot), true);
      if (store.Store().Find(path) == kNoKey) {
        if (store.Change().Create(path) == kNoKey) return false;
        store.Save();
      }
    } else {
      TLockedStore store(FileName(FRoot), false);
      if (store.Store().Find(path) == kNoKey) return false;
    }
  } catch (const ERegistryStoreDamaged&) {
    throw;
  } catch (const ERegistryException&) {
    return false;
  }
  FOpen = true;
  FReadOnly = false;
  FPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& AKey) {
  if (!OpenKey(AKey, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FPath.clear();
}

bool TRegistry::KeyExists(const std::string& AKey) {
  const std::string path = Resolve(AKey);
  if (path.empty()) return true;
  TLockedStore store(FileName(FRoot), false);
  return store.Store().Find(path) != kNoKey;
}

bool TRegistry::ValueExists(const std::string& AName) {
  if (!FOpen) return false;
  TLockedStore store(FileName(FRoot), false);
  const TStoredKey* key = store.Store().KeyAt(FPath);
  return key && FindValue(*key, AName);
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  TLockedStore store(FileName(FRoot), false);
  const size_t parent = FPath.empty() ? kNoKey : store.Store().Find(FPath);
  if (!FPath.empty() && parent == kNoKey) return names;
  for (const TStoredKey& key : store.Store().Keys)
    if (key.Parent == parent) names.push_back(key.Name);
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& A, const std::string& B) { return rtl::LowerCase(A) < rtl::LowerCase(B); });
  return names;
}

bool TRegistry::DeleteKey(const std::string& AKey) {
  RequireWritable();
  const std::string path = Resolve(AKey);
  if (path.empty()) return false;
  TLockedStore store(FileName(FRoot), true);
  const size_t key = store.Store().Find(path);
  if (key == kNoKey) return false;
  store.Change().Delete(key);
  store.Save();
  return true;
}

bool TRegistry::DeleteValue(const std::string& AName) {
  RequireWritable();
  TLockedStore store(FileName(FRoot), true);
  const size_t key = store.Store().Find(FPath);
  if (key == kNoKey || !FindValue(store.Store().Keys[key], AName)) return false;
  std::erase_if(store.Change().Keys[key].Values, [&](const TStoredValue& AValue) { return rtl::SameText(AValue.Name, AName); });
  store.Save();
  return true;
}

int32_t TRegistry::ReadInteger(const std::string& AName) {
  if (!FOpen) InvalidDataType(AName);
  TLockedStore store(FileName(FRoot), false);
  const TStoredKey* key = store.Store().KeyAt(FPath);
  const TStoredValue* value = key ? FindValue(*key, AName) : nullptr;
  if (!value || !value->IsDword) InvalidDataType(AName);
  return static_cast<int32_t>(value->Dword);
}

std::string TRegistry::ReadString(const std::string& AName) {
  if (!FOpen) return {};
  TLockedStore store(FileName(FRoot), false);
  const TStoredKey* key = store.Store().KeyAt(FPath);
  const TStoredValue* value = key ? FindValue(*key, AName) : nullptr;
  if (!value) return {};
  if (value->IsDword) InvalidDataType(AName);
  return value->Text;
}

void TRegistry::RequireWritable() const {
  if (!FOpen) throw ERegistryException("No registry key is open");
  if (FReadOnly) throw ERegistryException("The registry key \"" + FPath + "\" is open for reading only");
}

void TRegistry::WriteInteger(const std::string& AName, int32_t AValue) {
  RequireWritable();
  TLockedStore store(FileName(FRoot), true);
  TStore& changed = store.Change();
  StoreValue(changed.Keys[changed.Create(FPath)], TStoredValue{AName, true, static_cast<uint32_t>(AValue), {}});
  store.Save();
}

void TRegistry::WriteString(const std::string& AName, const std::string& AValue) {
  RequireWritable();
  TLockedStore store(FileName(FRoot), true);
  TStore& changed = store.Change();
  StoreValue(changed.Keys[changed.Create(FPath)], TStoredValue{AName, false, 0, AValue});
  store.Save();
}

}  // namespace os
