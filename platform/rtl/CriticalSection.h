#pragma once
// TCriticalSection: a re-entrant lock; the thread that holds it may enter again and must leave
// as often as it entered. TCriticalSectionGuard holds it for a scope, also when an exception
// passes.
#include <mutex>

#include "platform/rtl/Object.h"

namespace rtl {

class TCriticalSection : public TObject {
  QUV_CLASS(TCriticalSection, TObject)
 public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }

 private:
  std::recursive_mutex FMutex;
};

class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& ASection) : FSection(ASection) { FSection.Enter(); }
  ~TCriticalSectionGuard() { FSection.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& FSection;
};

}  // namespace rtl
