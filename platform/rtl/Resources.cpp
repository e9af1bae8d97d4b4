/*
 * Keeps one process-wide list of resource blocks behind a shared_mutex. Registrations append or
 * erase whole blocks under the exclusive lock, while lookups and name listings walk the blocks
 * under the shared lock. Lookups scan the blocks in registration order, so the earliest block
 * holding a name wins. TResourceStream keeps a pointer to the entry that was found and rejects
 * every write.
 */
#include "platform/rtl/Resources.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

struct TResourceTable {
  std::shared_mutex Lock;
  std::vector<std::span<const TResourceEntry>> Blocks;  // in registration order
};

// Never freed: a library's registration may be withdrawn after this unit's statics are gone.
TResourceTable& Table() {
  static TResourceTable* table = new TResourceTable;
  return *table;
}

}  // namespace

TResourceRegistration::TResourceRegistration(const TResourceEntry* AEntries, size_t ACount)
    : FEntries(AEntries), FCount(ACount) {
  TResourceTable& t = Table();
  std::unique_lock lock(t.Lock);
  t.Blocks.emplace_back(AEntries, ACount);
}

TResourceRegistration::~TResourceRegistration() {
  TResourceTable& t = Table();
  std::unique_lock lock(t.Lock);
  // Removes every block with this start and length.
  std::erase_if(t.Blocks, [&](const auto& b) { return b.data() == FEntries && b.size() == FCount; });
}

const TResourceEntry* FindRCData(std::string_view AName) {
  // Upper-cased once, so each stored upper-case name needs only a plain equality test: "logo"
  // becomes "LOGO".
  const std::string name = UpperCase(AName);
  TResourceTable& t = Table();
  std::shared_lock lock(t.Lock);
  for (const auto& block : t.Blocks)
    for (const TResourceEntry& e : block)
      if (name == e.Name) return &e;
  return nullptr;
}

std::vector<std::string> ResourceNames() {
  std::vector<std::string> names;
  {
    TResourceTable& t = Table();
    std::shared_lock lock(t.Lock);
    for (const auto& block : t.Blocks)
      for (const TResourceEntry& e : block) names.emplace_back(e.Name);
  }
  // Sorting and dedup run after the shared lock is released.
  std::sort(names.begin(), names.end());
  // Drops names that more than one block registers.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::unique_ptr<TResourceStream> GetResourceStream(std::string_view AName) {
  if (!FindRCData(AName)) return nullptr;
  return std::make_unique<TResourceStream>(AName);
}

// FEntry points into a registered block and is used for the stream's bytes.
TResourceStream::TResourceStream(std::string_view AName) : FEntry(FindRCData(AName)) {
  if (!FEntry) throw EResNotFound("Resource " + std::string(AName) + " not found");
}

int64_t TResourceStream::Write(const void*, int64_t) {
  throw EStreamError("Can't write to a read-only resource stream");
}

void TResourceStream::SetSize(int64_t) { throw EStreamError("Can't write to a read-only resource stream"); }

}  // namespace rtl
