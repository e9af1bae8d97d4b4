// Readers, writers, threads that end and fork against read-copy-update and the critical section
// at once, for a bounded time. Every check holds whatever the scheduling. What the locks guard
// is plain data, so that ThreadSanitizer (./run test builds this suite under it too) reports
// any access they fail to order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/rtl/CriticalSection.h"
#include "platform/rtl/ProcessBarrier.h"
#include "platform/rtl/ReadCopyUpdate.h"
#include "tests/platform/rtl/ThreadStates.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime calls these on every allocation (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*AMalloc)(const volatile void*, size_t),
                                                         void (*AFree)(const volatile void*));
#define QUV_ALLOCATION_HOOKS 1
#endif

using namespace rtl;

namespace {

using TClock = std::chrono::steady_clock;

// How long the threads go on after their first few rounds.
constexpr auto kRunTime = std::chrono::milliseconds(1500);
// How long a thread may wait for another that the locks must let on.
constexpr auto kBound = std::chrono::seconds(20);

// More than a thread's slot holds: reads nested deeper are counted in their domain.
constexpr int kDomains = 6;

// Two counts a writer raises one after the other: a reader never sees them differ. A version
// freed is written over first, so that a reader still on it finds them differ, and the
// sanitizers see the race or the read of freed memory.
struct TGuarded {
  uint64_t First = 0, Second = 0;
};

// Static: threads read them while their thread-local objects go, and children of fork use them.
TReadCopyUpdate gDomains[kDomains];
std::atomic<TGuarded*> gPublished[kDomains];
// One writer per domain at a time.
std::mutex gWriters[kDomains];
std::atomic<int> gTorn{0};

uint32_t Next(uint32_t& ASeed) {
  ASeed ^= ASeed << 13;
  ASeed ^= ASeed >> 17;
  ASeed ^= ASeed << 5;
  return ASeed;
}

// Inside a read of each domain from AFrom to ATo.
void Check(int AFrom, int ATo) {
  for (int i = AFrom; i < ATo; ++i) {
    const TGuarded* const version = gPublished[i].load(std::memory_order_acquire);
    if (version->First != version->Second) ++gTorn;
  }
}

// Reads a run of the domains nested in order, then ends them innermost first, or outermost
// first (out of order), reading what the others publish again after each.
void NestedRead(uint32_t& ASeed) {
  const int first = int(Next(ASeed) % kDomains);
  const int last = first + int(Next(ASeed) % (kDomains - first));
  std::optional<TReadCopyUpdate::TRead> reads[kDomains];
  for (int i = first; i <= last; ++i) reads[i].emplace(gDomains[i]);
  Check(first, last + 1);
  if (Next(ASeed) % 2) {
    for (int i = first; i <= last; ++i) {
      reads[i].reset();
      Check(i + 1, last + 1);
    }
  } else {
    for (int i = last; i >= first; --i) {
      reads[i].reset();
      Check(first, i);
    }
  }
}

// Publishes ANext, the domain's version with both counts raised, and frees the old one once
// no reader holds it; under the domain's writer lock. Returns the old version, written over,
// with AKeep.
TGuarded* Publish(int ADomain, TGuarded* ANext, bool AYield, bool AKeep = false) {
  TGuarded* const old = gPublished[ADomain].load(std::memory_order_relaxed);
  ANext->First = old->First + 1;
  if (AYield) std::this_thread::yield();
  ANext->Second = old->Second + 1;
  gPublished[ADomain].store(ANext, std::memory_order_release);
  gDomains[ADomain].Synchronize();
  old->First = ~uint64_t(0);
  if (AKeep) return old;
  delete old;
  return nullptr;
}

void Write(int ADomain, bool AYield) {
  const std::lock_guard writer(gWriters[ADomain]);
  Publish(ADomain, new TGuarded, AYield);
}

[[maybe_unused]] const bool VersionsPublished = [] {
  for (std::atomic<TGuarded*>& version : gPublished) version = new TGuarded;
  return true;
}();

// Waits for ACondition within kBound.
bool Soon(const std::function<bool()>& ACondition) {
  const auto until = TClock::now() + kBound;
  while (!ACondition())
    if (TClock::now() >= until) return false;
    else std::this_thread::yield();
  return true;
}

// A thread that ends reads once more while its thread-local objects go, as a host that logs
// from a destructor does; its slot is gone by then, so the read is counted.
struct TReadAtExit {
  ~TReadAtExit() {
    const TReadCopyUpdate::TRead read(gDomains[kDomains - 1]);
    Check(kDomains - 1, kDomains);
  }
};

// Allocations made in a child of fork, counted where the sanitizer tells of them.
bool gInChild = false;
int gChildAllocations = 0;
#ifdef QUV_ALLOCATION_HOOKS
void CountChildAllocation(const volatile void*, size_t) {
  if (gInChild) ++gChildAllocations;
}
void IgnoreFree(const volatile void*) {}
[[maybe_unused]] const bool AllocationHooksInstalled =
    (__sanitizer_install_malloc_and_free_hooks(CountChildAllocation, IgnoreFree), true);
#endif

// In a child of fork, with the thread that forked holding domain 0's writer lock and ANext made
// for it: the domain serves readers and a writer. Nothing is allocated: the allocator's lock
// may be held by a thread the child does not have.
int InChild(TGuarded* ANext) {
  gInChild = true;
  int status = 0;
  {
    const TReadCopyUpdate::TRead read(gDomains[0]);
    Check(0, 1);
  }
  // Without the barrier readers count themselves, and a count a gone thread was taking stays.
  if (HasProcessBarrier()) Publish(0, ANext, false, true);
  if (gTorn != 0) status |= 1;
  if (gChildAllocations != 0) status |= 4;
  return status;
}

}  // namespace

TEST(LockStress, ReadersWritersEndingThreadsAndForkAtOnce) {
  const auto until = TClock::now() + kRunTime;
  std::atomic<bool> stop{false};  // a bounded wait failed: the others end too
  std::atomic<int> stuck{0}, forkFailures{0}, forks{0};
  // At least AMinimum rounds, then until the time is up.
  const auto going = [&](int ARound, int AMinimum) {
    return !stop && (ARound < AMinimum || TClock::now() < until);
  };
  const auto giveUp = [&] {
    ++stuck;
    stop = true;
  };
  std::atomic<uint64_t> writes[kDomains] = {};
  std::vector<std::thread> threads;

  for (uint32_t r = 1; r <= 2; ++r)
    threads.emplace_back([&, seed = r * 2654435761u]() mutable {
      for (int round = 0; going(round, 200); ++round) NestedRead(seed);
    });
  for (uint32_t w = 1; w <= 2; ++w)
    threads.emplace_back([&, seed = w * 40503u]() mutable {
      for (int round = 0; going(round, 100); ++round) {
        const int domain = int(Next(seed) % kDomains);
        Write(domain, Next(seed) % 4 == 0);
        ++writes[domain];
      }
    });

  // A reader that waits for another thread's reader of the same domain, while writers change it.
  std::atomic<int> stage{0};
  threads.emplace_back([&] {
    for (int round = 0; going(round, 20); ++round) {
      const TReadCopyUpdate::TRead read(gDomains[1]);
      stage = 2 * round + 1;
      if (!Soon([&] { return stage == 2 * round + 2; })) giveUp();
    }
    stage = -1;
  });
  threads.emplace_back([&] {
    for (int round = 0;; ++round) {
      if (!Soon([&] { return stage == 2 * round + 1 || stage == -1; })) giveUp();
      if (stage == -1 || stop) break;
      const TReadCopyUpdate::TRead read(gDomains[1]);
      stage = 2 * round + 2;
    }
  });

  // Threads that read and end, one after another, their slots going to the next.
  threads.emplace_back([&] {
    for (int round = 0; going(round, 10); ++round)
      std::thread([seed = uint32_t(round + 7)]() mutable {
        thread_local TReadAtExit atExit;
        (void)&atExit;
        for (int i = 0; i < 3; ++i) NestedRead(seed);
      }).join();
  });

  // Critical sections that one thread goes in and out of, each entered once by another
  // meanwhile: no entry is lost.
  constexpr int kSections = 16, kEnters = 5000;
  TCriticalSection sections[kSections];
  uint64_t entered[kSections] = {};
  std::atomic<int> current{-1};
  threads.emplace_back([&] {
    for (int s = 0; s < kSections; ++s) {
      current = s;
      for (int i = 0; i < kEnters; ++i) {
        const TCriticalSectionGuard guard(sections[s]);
        ++entered[s];
      }
    }
  });
  threads.emplace_back([&] {
    for (int s = 0; s < kSections; ++s) {
      if (!Soon([&] { return current >= s; })) return giveUp();
      const TCriticalSectionGuard guard(sections[s]);
      ++entered[s];
    }
  });

  // Fork while all that goes on.
  threads.emplace_back([&, seed = 99u]() mutable {
    // The child reads through this thread's slot, claimed here: under AddressSanitizer a child
    // of this many threads must not allocate, as the allocator's lock may stay held there.
    NestedRead(seed);
    for (; forks < 10 && going(forks, 3); ++forks) {
      auto* const next = new TGuarded;
      pid_t child;
      {
        const std::lock_guard writer(gWriters[0]);
        child = ::fork();
        if (child == 0) ::_exit(InChild(next));
      }
      delete next;
      if (child < 0 || ExitStatusSoon(child) != 0) ++forkFailures;
      for (int i = 0; i < 50; ++i) NestedRead(seed);
    }
  });

  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gTorn.load(), 0);
  EXPECT_EQ(stuck.load(), 0);
  EXPECT_EQ(forkFailures.load(), 0);
  EXPECT_GE(forks.load(), 3);
  for (int i = 0; i < kDomains; ++i) {
    const TReadCopyUpdate::TRead read(gDomains[i]);
    EXPECT_EQ(gPublished[i].load()->First, writes[i].load()) << i;
    EXPECT_EQ(gPublished[i].load()->Second, writes[i].load()) << i;
  }
  for (int s = 0; s < kSections; ++s) EXPECT_EQ(entered[s], uint64_t(kEnters) + 1) << s;
}
