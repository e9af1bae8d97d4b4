#pragma once
// A registry store that behaves like the Windows registry for what configurations need: keys
// of a root holding subkeys and named DWORD or string values, names compared ignoring ASCII
// case. Each root is one text file, $QUV_REGISTRY_DIR/<root>.reg when that variable is set, else
// HKEY_CURRENT_USER in the user's config folder ($XDG_CONFIG_HOME or ~/.config, "quv-registry")
// and HKEY_LOCAL_MACHINE in /etc/quv-registry, which only root may write:
//
//   [SOFTWARE\Vendor\Program]
//   "Active"=dword:00000001
//   "Name"="text with \\ \" \r \n escaped"
//
// Every change goes to the file at once: read, changed and replaced whole by a rename, under an
// exclusive lock of "<file>.lock"; reads take the lock shared and reread the file only when it
// was replaced. A key path starting with "\" is taken from the root, any other from the open key.
// A key path holds at most 32 KiB and 512 levels: a file with a longer one is refused with
// ERegistryStoreDamaged, naming the file and line, and no key beyond them can be created.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace os {

QUV_EXCEPTION(ERegistryException, rtl::Exception)
// Raised by every operation, OpenKey too, while the store's file holds a key over the caps.
QUV_EXCEPTION(ERegistryStoreDamaged, ERegistryException)

enum TRegistryRoot : uint8_t { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

class TRegistry {
 public:
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRegistryRoot RootKey() const { return FRoot; }
  // Closes the open key.
  void SetRootKey(TRegistryRoot ARoot);
  // The store's file of a root.
  static std::string FileName(TRegistryRoot ARoot);

  // Opens AKey; with ACanCreate a missing key is created (with its parents). False when the
  // key is missing and may not be created, or cannot be created (over the caps, or the store
  // cannot be written).
  bool OpenKey(const std::string& AKey, bool ACanCreate);
  // Opens an existing key for reading; writes then raise ERegistryException.
  bool OpenKeyReadOnly(const std::string& AKey);
  void CloseKey();
  // The open key's path from the root, without leading "\"; empty when none is open.
  const std::string& CurrentPath() const { return FPath; }

  bool KeyExists(const std::string& AKey);
  bool ValueExists(const std::string& AName);
  // The names of the open key's subkeys, sorted ignoring case, as Windows lists them.
  std::vector<std::string> GetKeyNames();
  // Removes AKey with all its subkeys and values; false when it does not exist.
  bool DeleteKey(const std::string& AKey);
  bool DeleteValue(const std::string& AName);

  // A missing value or one of the other type raises ERegistryException "Invalid data type for
  // '<name>'"; a missing string reads empty.
  int32_t ReadInteger(const std::string& AName);
  bool ReadBool(const std::string& AName) { return ReadInteger(AName) != 0; }
  std::string ReadString(const std::string& AName);
  // ERegistryException when no key is open, the key is read-only or the file cannot be written.
  void WriteInteger(const std::string& AName, int32_t AValue);
  void WriteBool(const std::string& AName, bool AValue) { WriteInteger(AName, AValue ? 1 : 0); }
  void WriteString(const std::string& AName, const std::string& AValue);

 private:
  std::string Resolve(const std::string& AKey) const;
  void RequireWritable() const;

  TRegistryRoot FRoot = HKEY_CURRENT_USER;
  bool FOpen = false;
  bool FReadOnly = false;
  std::string FPath;
};

}  // namespace os
