/*
 * Keeps registry keys and named values in one text file per root, in a sectioned format with
 * quoted names and values and "dword:" hex integers. Each TRegistry call opens a TLockedStore,
 * which takes a shared or exclusive flock on a sibling ".lock" file and loads the parsed store,
 * reusing a process-wide cache while the file's identity, size and modification time match. A
 * change writes the whole text back with rtl::ReplaceFile and drops the cache entry. TRegistry
 * itself keeps only the root, the open key's path and a read-only flag, and key and value names
 * compare case-insensitively.
 */
#include "platform/os/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/os/DocumentsFolder.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace os {

namespace {

// A value is either a DWORD (IsDword and Dword) or text; Text is ignored when IsDword is set.
struct TStoredValue {
  std::string Name;
  bool IsDword = false;
  uint32_t Dword = 0;
  std::string Text;
};

struct TStoredKey {
  std::string Path;  // from the root, components joined by "\", as first created
  std::vector<TStoredValue> Values;
};

// The keys of one root's file; every key is listed, its parents too.
struct TStore {
  // Keys stay in creation order, which is also the order StoreText writes them in.
  std::vector<TStoredKey> Keys;

  // Linear, case-insensitive search: "A\B" finds a key stored as "a\b".
  TStoredKey* Find(const std::string& APath) {
    for (TStoredKey& key : Keys)
      if (rtl::SameText(key.Path, APath)) return &key;
    return nullptr;
  }
  TStoredKey& Create(const std::string& APath) {
    if (TStoredKey* key = Find(APath)) return *key;
    const size_t parent = APath.rfind('\\');
    // Parents are made first, so Create("A\B\C") on an empty store appends "A", then "A\B", then
    // "A\B\C", keeping every key's parents listed.
    if (parent != std::string::npos) Create(APath.substr(0, parent));
    return Keys.emplace_back(TStoredKey{APath, {}});
  }
};

// True only for strict descendants. "A\B" is below "a", but "A" is not below "A", and "AB" is not
// below "A", because the character after the parent must be "\".
bool IsBelow(const std::string& APath, const std::string& AParent) {
  return APath.size() > AParent.size() + 1 && APath[AParent.size()] == '\\' &&
         rtl::SameText(std::string_view(APath).substr(0, AParent.size()), AParent);
}

TStoredValue* FindValue(TStoredKey& AKey, const std::string& AName) {
  for (TStoredValue& value : AKey.Values)
    if (rtl::SameText(value.Name, AName)) return &value;
  return nullptr;
}

// A value replacing one of the same name keeps that one's spelling.
void StoreValue(TStoredKey& AKey, TStoredValue AValue) {
  if (TStoredValue* existing = FindValue(AKey, AValue.Name)) {
    AValue.Name = std::move(existing->Name);
    *existing = std::move(AValue);
  } else {
    AKey.Values.push_back(std::move(AValue));
  }
}

// --- The file's text ---------------------------------------------------------------------------

std::string Quoted(const std::string& AText) {
  std::string result = "\"";
  for (char c : AText) {
    switch (c) {
      // Escaping the backslash, the quote and line breaks keeps a value on one line that Unquoted
      // can read back.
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
    // Any other escaped character stands for itself. A backslash as the last character is kept,
    // but then no closing quote follows and the text is rejected.
    if (c == '\\' && i + 1 < ALine.size()) {
      const char next = ALine[++i];
      result += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      result += c;
    }
  }
  // An unterminated quote gives nullopt, so ParseStore skips the line.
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
  for (size_t i = 0; i < AText.size(); ++i) {
    // Only the three codes EncodedPath writes are decoded; any other "%" passes through, so "%41"
    // stays "%41".
    const std::string_view code = AText.substr(i, 3);
    if (code == "%25") result += '%';
    else if (code == "%0D") result += '\r';
    else if (code == "%0A") result += '\n';
    else {
      result += AText[i];
      continue;
    }
    // Steps over the two characters of the code after the "%".
    i += 2;
  }
  return result;
}

std::string StoreText(const TStore& AStore) {
  std::string text;
  for (const TStoredKey& key : AStore.Keys) {
    // A blank line separates one key from the next.
    if (!text.empty()) text += "\n";
    text += '[';
    text += EncodedPath(key.Path);
    text += "]\n";
    for (const TStoredValue& value : key.Values) {
      text += Quoted(value.Name) + "=";
      if (value.IsDword) {
        char digits[16];
        // Eight lowercase hex digits, so 255 becomes "dword:000000ff", the exact form ParseStore
        // requires.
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

// Lines that are neither a key nor a value are passed over.
TStore ParseStore(const std::string& AText) {
  TStore store;
  TStoredKey* current = nullptr;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find('\n', start);
    if (end == std::string::npos) end = AText.size();
    std::string line = AText.substr(start, end - start);
    start = end + 1;
    // Accepts CRLF line endings as well as LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // A header creates the key and its parents even when no values follow; a repeated header
      // merges into the existing key.
      current = &store.Create(DecodedPath(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    size_t position = 0;
    const std::optional<std::string> name = Unquoted(line, position);
    // Values before the first header are dropped, and so are lines that lack a quoted name
    // followed by "=".
    if (!current || !name || position >= line.size() || line[position] != '=') continue;
    ++position;
    TStoredValue value;
    value.Name = *name;
    if (line.compare(position, 6, "dword:") == 0) {
      const std::string digits = line.substr(position + 6);
      // Anything but exactly eight hex digits drops the value rather than misreading it.
      if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
      value.IsDword = true;
      value.Dword = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    } else {
      const std::optional<std::string> text = Unquoted(line, position);
      if (!text) continue;
      value.Text = *text;
    }
    // A later duplicate name replaces the earlier value and keeps the first spelling.
    StoreValue(*current, std::move(value));
  }
  return store;
}

// --- The file under its lock -------------------------------------------------------------------

// The last content read of each file, with the identity of the file it came from: a change
// replaces the file, so the same device, inode, size and time mean the same content.
struct TCachedStore {
  dev_t Device = 0;
  ino_t Inode = 0;
  // -1 matches no real file, so a freshly inserted entry always loads.
  off_t Size = -1;
  timespec Modified{};
  TStore Store;
};

std::mutex& CacheGuard() {
  static std::mutex guard;
  return guard;
}

std::map<std::string, TCachedStore>& Cache() {
  static auto* cache = new std::map<std::string, TCachedStore>;  // outlives static destruction
  return *cache;
}

// Holds the flock for its whole lifetime and works on its own copy of the store; every read and
// Save must happen within that scope.
class TLockedStore {
 public:
  // AExclusive for a change; ERegistryException when the lock file cannot be made (a change)
  // or the store cannot be read.
  TLockedStore(const std::string& AFileName, bool AExclusive) : FFileName(AFileName) {
    if (AExclusive) {
      std::error_code ec;
      // Errors are ignored here; the open below reports a folder that could not be made.
      std::filesystem::create_directories(std::filesystem::path(AFileName).parent_path(), ec);
    }
    const std::string lockName = AFileName + ".lock";
    // Readers open without O_CREAT, so reading a store that nobody has written makes no lock file.
    FLock = ::open(lockName.c_str(), (AExclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
    if (FLock < 0 && AExclusive)
      throw ERegistryException("Cannot open the registry store \"" + AFileName + "\". " + std::strerror(errno));
    // A store nobody has written yet has no lock file: there is nothing to guard.
    if (FLock >= 0) {
      // Retries only on EINTR; any other flock failure goes on without the lock.
      while (::flock(FLock, AExclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
    Load();
  }
  ~TLockedStore() {
    if (FLock >= 0) ::close(FLock);
  }
  TLockedStore(const TLockedStore&) = delete;
  TLockedStore& operator=(const TLockedStore&) = delete;

  TStore& Store() { return FStore; }

  void Save() {
    try {
      rtl::ReplaceFile(FFileName, StoreText(FStore));
    } catch (const rtl::Exception& e) {
      throw ERegistryException("Cannot write the registry store: " + e.Message());
    }
    const std::lock_guard guard(CacheGuard());
    // Erasing the entry rather than updating it makes the next Load read the file just written.
    Cache().erase(FFileName);
  }

 private:
  void Load() {
    struct stat info {};
    // A missing file leaves FStore empty and does not touch the cache.
    if (::stat(FFileName.c_str(), &info) != 0) return;  // an empty store
    const std::lock_guard guard(CacheGuard());
    // operator[] inserts an entry whose Size is -1, which fails the comparison below and forces a
    // load.
    TCachedStore& cached = Cache()[FFileName];
    if (cached.Device != info.st_dev || cached.Inode != info.st_ino || cached.Size != info.st_size ||
        cached.Modified.tv_sec != info.st_mtim.tv_sec || cached.Modified.tv_nsec != info.st_mtim.tv_nsec) {
      rtl::TStringStream data;
      try {
        data.LoadFromFile(FFileName);
      } catch (const rtl::Exception& e) {
        // Removes the entry inserted above, so a failed read is not remembered.
        Cache().erase(FFileName);
        throw ERegistryException("Cannot read the registry store: " + e.Message());
      }
      cached = TCachedStore{info.st_dev, info.st_ino, info.st_size, info.st_mtim, ParseStore(data.DataString())};
    }
    // A copy, so changes made under this lock leave the cache alone until Save.
    FStore = cached.Store;
  }

  std::string FFileName;
  int FLock = -1;
  TStore FStore;
};

std::string RootName(TRegistryRoot ARoot) {
  // Any root other than HKEY_LOCAL_MACHINE maps to HKEY_CURRENT_USER.
  return ARoot == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

[[noreturn]] void InvalidDataType(const std::string& AName) {
  throw ERegistryException("Invalid data type for '" + AName + "'");
}

}  // namespace

std::string TRegistry::FileName(TRegistryRoot ARoot) {
  const std::string file = RootName(ARoot) + ".reg";
  // QUV_REGISTRY_DIR overrides both roots; "/tmp/r" gives "/tmp/r/HKEY_CURRENT_USER.reg".
  if (const char* folder = std::getenv("QUV_REGISTRY_DIR"); folder && *folder) return std::string(folder) + "/" + file;
  if (ARoot == HKEY_LOCAL_MACHINE) return "/etc/quv-registry/" + file;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is used as given here.
  const std::string base = config && *config ? std::string(config) : GetHomeFolder() + "/.config";
  return base + "/quv-registry/" + file;
}

void TRegistry::SetRootKey(TRegistryRoot ARoot) {
  CloseKey();
  FRoot = ARoot;
}

// Joins the open key's path with AKey and drops empty components. With "Soft" open, "A\\B\"
// resolves to "Soft\A\B"; a leading "\" starts from the root instead.
std::string TRegistry::Resolve(const std::string& AKey) const {
  std::string path = AKey.starts_with('\\') || !FOpen ? std::string() : FPath;
  size_t start = 0;
  // The "<=" lets the last component, the one after the final "\", be appended.
  while (start <= AKey.size()) {
    size_t end = AKey.find('\\', start);
    if (end == std::string::npos) end = AKey.size();
    if (end > start) {
      if (!path.empty()) path += '\\';
      path += AKey.substr(start, end - start);
    }
    start = end + 1;
  }
  return path;
}

bool TRegistry::OpenKey(const std::string& AKey, bool ACanCreate) {
  const std::string path = Resolve(AKey);
  try {
    if (path.empty()) {
      // An empty path, such as "\", opens the root: the key is closed here and then marked open
      // below with an empty path.
      CloseKey();
    } else if (ACanCreate) {
      TLockedStore store(FileName(FRoot), true);
      // Saving only when the key is new avoids rewriting the file for a key that already exists.
      if (!store.Store().Find(path)) {
        store.Store().Create(path);
        store.Save();
      }
    } else {
      TLockedStore store(FileName(FRoot), false);
      if (!store.Store().Find(path)) return false;
    }
  } catch (const ERegistryException&) {
    // Lock and read failures become false, and the key that was open before stays open.
    return false;
  }
  FOpen = true;
  // Reopening clears the read-only mark left by an earlier OpenKeyReadOnly.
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
  // The root always exists.
  if (path.empty()) return true;
  TLockedStore store(FileName(FRoot), false);
  return store.Store().Find(path) != nullptr;
}

bool TRegistry::ValueExists(const std::string& AName) {
  if (!FOpen) return false;
  TLockedStore store(FileName(FRoot), false);
  TStoredKey* key = store.Store().Find(FPath);
  return key && FindValue(*key, AName);
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  TLockedStore store(FileName(FRoot), false);
  for (const TStoredKey& key : store.Store().Keys) {
    // Counts immediate children only: with "A" open, "A\B" counts but "A\B\C" does not; at the
    // root, only paths without a "\" count.
    const bool child = FPath.empty() ? key.Path.find('\\') == std::string::npos
                                     : IsBelow(key.Path, FPath) && key.Path.find('\\', FPath.size() + 1) == std::string::npos;
    if (child) names.push_back(FPath.empty() ? key.Path : key.Path.substr(FPath.size() + 1));
  }
  // Names sort case-insensitively, and stable_sort keeps file order among names that are equal
  // ignoring case.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& A, const std::string& B) { return rtl::LowerCase(A) < rtl::LowerCase(B); });
  return names;
}

bool TRegistry::DeleteKey(const std::string& AKey) {
  RequireWritable();
  const std::string path = Resolve(AKey);
  if (path.empty()) return false;
  TLockedStore store(FileName(FRoot), true);
  auto& keys = store.Store().Keys;
  if (!store.Store().Find(path)) return false;
  // Removes the key and all of its descendants in one pass.
  std::erase_if(keys, [&](const TStoredKey& AStored) {
    return rtl::SameText(AStored.Path, path) || IsBelow(AStored.Path, path);
  });
  store.Save();
  return true;
}

bool TRegistry::DeleteValue(const std::string& AName) {
  RequireWritable();
  TLockedStore store(FileName(FRoot), true);
  TStoredKey* key = store.Store().Find(FPath);
  if (!key || !FindValue(*key, AName)) return false;
  // Removes every value whose name matches ignoring case.
  std::erase_if(key->Values, [&](const TStoredValue& AValue) { return rtl::SameText(AValue.Name, AName); });
  store.Save();
  return true;
}

int32_t TRegistry::ReadInteger(const std::string& AName) {
  if (!FOpen) InvalidDataType(AName);
  TLockedStore store(FileName(FRoot), false);
  TStoredKey* key = store.Store().Find(FPath);
  const TStoredValue* value = key ? FindValue(*key, AName) : nullptr;
  // A missing value and a text value throw the same exception.
  if (!value || !value->IsDword) InvalidDataType(AName);
  // The value is stored unsigned, so 0xffffffff reads back as -1.
  return static_cast<int32_t>(value->Dword);
}

std::string TRegistry::ReadString(const std::string& AName) {
  // A closed key or a missing value gives empty here instead of throwing; only a DWORD value
  // throws.
  if (!FOpen) return {};
  TLockedStore store(FileName(FRoot), false);
  TStoredKey* key = store.Store().Find(FPath);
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
  // Create also restores the open key and its parents when they are no longer in the store.
  StoreValue(store.Store().Create(FPath), TStoredValue{AName, true, static_cast<uint32_t>(AValue), {}});
  store.Save();
}

void TRegistry::WriteString(const std::string& AName, const std::string& AValue) {
  RequireWritable();
  TLockedStore store(FileName(FRoot), true);
  StoreValue(store.Store().Create(FPath), TStoredValue{AName, false, 0, AValue});
  store.Save();
}

}  // namespace os
