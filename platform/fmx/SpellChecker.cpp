/*
 * Spell checks through one shared Hunspell instance loaded from fixed en_US affix and dictionary
 * files. The service is created only when both files exist.
 */
#include "platform/fmx/SpellChecker.h"

#include <hunspell.hxx>

#include <filesystem>
#include <mutex>

namespace fmx {

namespace {

constexpr const char* kAffix = "/usr/share/hunspell/en_US.aff";
constexpr const char* kDictionary = "/usr/share/hunspell/en_US.dic";

class THunspellService : public IFMXSpellCheckerService {
 public:
  THunspellService() : FHunspell(kAffix, kDictionary) {}
  std::vector<std::string> CheckSpelling(const std::string& AWord) override {
    std::lock_guard lock(FLock);
    // An empty list means the word is empty or correct, but a misspelled word with no suggestions
    // also gives an empty list.
    if (AWord.empty() || FHunspell.spell(AWord)) return {};
    return FHunspell.suggest(AWord);
  }

 private:
  std::mutex FLock;
  Hunspell FHunspell;
};

}  // namespace

std::shared_ptr<IFMXSpellCheckerService> CreateHunspellService() {
  std::error_code ec;
  // The error_code overload does not throw, and an error counts as a missing file.
  if (!std::filesystem::exists(kAffix, ec) || !std::filesystem::exists(kDictionary, ec)) return nullptr;
  return std::make_shared<THunspellService>();
}

}  // namespace fmx
