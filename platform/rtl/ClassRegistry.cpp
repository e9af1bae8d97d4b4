/*
 * Keeps one lazily created map from upper-cased class name to class and factory, guarded by a
 * shared mutex. Registering and withdrawing take the mutex exclusively, while lookups and factory
 * fetches share it. An entry counts only for the exact TClass object it was made for, so a class
 * with the same name can neither replace nor withdraw it.
 */
#include "platform/rtl/ClassRegistry.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

struct TEntry {
  const TClass* ClassType;
  TObjectFactory Factory;
};

struct TRegistry {
  std::shared_mutex Lock;
  std::map<std::string, TEntry> Entries;  // by upper-cased name
};

// Never freed: classes may be registered or withdrawn from other units' static objects.
TRegistry& Registry() {
  static TRegistry* registry = new TRegistry;
  return *registry;
}

}  // namespace

void RegisterClass(const TClass& AClass, TObjectFactory AFactory) {
  TRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  // Keys are upper-cased, so TFoo and TFOO collide; try_emplace leaves an existing entry
  // untouched.
  auto [it, added] = r.Entries.try_emplace(UpperCase(AClass.Name), TEntry{&AClass, std::move(AFactory)});
  if (!added && it->second.ClassType != &AClass)
    throw EFilerError("A class named " + std::string(AClass.Name) + " already exists");
}

void UnRegisterClass(const TClass& AClass) {
  TRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  auto it = r.Entries.find(UpperCase(AClass.Name));
  if (it != r.Entries.end() && it->second.ClassType == &AClass) r.Entries.erase(it);
}

const TClass* GetClass(std::string_view AClassName) {
  TRegistry& r = Registry();
  std::shared_lock lock(r.Lock);
  auto it = r.Entries.find(UpperCase(AClassName));
  return it == r.Entries.end() ? nullptr : it->second.ClassType;
}

const TClass& FindClass(std::string_view AClassName) {
  const TClass* c = GetClass(AClassName);
  if (!c) throw EClassNotFound("Class " + std::string(AClassName) + " not found");
  return *c;
}

std::unique_ptr<TObject> CreateRegisteredObject(const TClass& AClass) {
  TObjectFactory factory;
  {
    TRegistry& r = Registry();
    std::shared_lock lock(r.Lock);
    auto it = r.Entries.find(UpperCase(AClass.Name));
    // A different class that merely shares the registered name gets nullptr, not an object of the
    // registered class.
    if (it == r.Entries.end() || it->second.ClassType != &AClass) return nullptr;
    factory = it->second.Factory;
  }
  // The factory is copied and then called after the lock is released, so it may itself register
  // classes without blocking on this lock.
  return factory ? factory() : nullptr;
}

}  // namespace rtl
