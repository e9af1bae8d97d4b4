/*
 * Each name's value is saved only on its first Set or Clear. The destructor therefore puts back
 * what the variable held before the object's first change, however many changes followed.
 */
#pragma once
// Sets or clears environment variables for one test and puts the old values back afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : FSaved)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }
  void Set(const std::string& AName, const std::string& AValue) {
    Save(AName);
    setenv(AName.c_str(), AValue.c_str(), 1);
  }
  void Clear(const std::string& AName) {
    Save(AName);
    unsetenv(AName.c_str());
  }

 private:
  void Save(const std::string& AName) {
    // Skipping names already saved keeps the earliest value: after Set("A", "1") and then Set("A",
    // "2"), the destructor still restores A's value from before both calls.
    if (FSaved.count(AName)) return;
    const char* value = getenv(AName.c_str());
    // An unset variable is recorded as nullopt, so the destructor unsets it again instead of
    // leaving it set to an empty string.
    FSaved[AName] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> FSaved;
};
