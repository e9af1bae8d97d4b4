#pragma once
// TThreadBias: something that one thread uses far more than the others, such as a handler's
// lock or a logger's entry number, is claimed by the first thread that uses it. That thread goes
// in and out with plain stores (In, Out), inline: a locked instruction costs more here than the
// rest of a short critical section. Another thread ends the claim for good (End) with one
// process-wide barrier once the first thread is out; from then on every thread uses the thing's
// shared form (an atomic instruction). Where the system has no such barrier, nothing is claimed.
//
// Memory order (H the claiming thread, E a thread ending the bias):
// 1. H stores FInside = 1, then loads FEnding; E stores FEnding, then loads FInside. E's
//    ProcessBarrier between the two makes H pass a full fence: H's load after it sees FEnding
//    (H steps aside before it touches what the bias guards), and H's store before it is seen by
//    E (E waits). H's signal fences only keep the compiler from moving its loads above its
//    stores.
// 2. H leaves with a release store of FInside = 0 (Out, StepAside) that E's acquire load reads
//    before E ends the bias: what H did inside happens before what E does after.
// 3. E then stores kEnded with release; a thread that reads it with acquire (End) is ordered
//    after H's last time inside, and from then on the shared form orders every thread.
// 4. No wake-up is lost: E sleeps only while FInside still holds the 1 it read; H's Out after
//    E's barrier sees FEnding (as in 1) and wakes it.
// 5. In a child of fork a claim of an earlier generation has no thread to leave, unless its
//    holder is the thread that forked: E clears FInside itself.
#include <atomic>
#include <cstdint>

namespace rtl {

// The address of this variable tells the calling thread from every other running thread.
extern thread_local constinit char tCurrentThreadMark;

class TThreadBias {
 public:
  // Whether the calling thread goes in through the bias; then it calls Out when done. The first
  // thread that asks claims it.
  bool In() {
    const char* const holder = FHolder.load(std::memory_order_relaxed);
    // A claim made before a fork is not taken up in the child, whose thread may have the mark of
    // a thread that is gone.
    if (holder != &tCurrentThreadMark || FGeneration.load(std::memory_order_relaxed) !=
                                             ForkGeneration.load(std::memory_order_relaxed)) [[unlikely]]
      return !holder && Claim();
    return GoIn();
  }
  void Out() {
    FInside.store(0, std::memory_order_release);
    // The store is seen before the load by the barrier of a thread ending the bias.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (FEnding.load(std::memory_order_relaxed)) [[unlikely]]
      WakeEnder();
  }
  // Ends the bias for good once its thread is out: until then it waits, or with AWait false gives
  // up. Whether the bias has ended. Not while the caller is in through it.
  bool End(bool AWait = true) { return FHolder.load(std::memory_order_acquire) == &kEnded || EndSlowly(AWait); }
  // APlain() where the caller goes in through the bias, else AShared() once the bias has ended.
  template <class TPlain, class TShared>
  decltype(auto) Either(TPlain&& APlain, TShared&& AShared) {
    if (!In()) {
      End();
      return AShared();
    }
    struct TGoOut {
      TThreadBias& Bias;
      ~TGoOut() { Bias.Out(); }
    } goOut{*this};
    return APlain();
  }

 private:
  bool GoIn() {
    FInside.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!FEnding.load(std::memory_order_acquire)) [[likely]]
      return true;
    StepAside();
    return false;
  }
  bool Claim();
  bool EndSlowly(bool AWait);
  void StepAside();
  void WakeEnder();

  static const char kEnded;
  // Counts the forks that made this process, in the child.
  static std::atomic<uint32_t> ForkGeneration;
  static const bool ForkHandlerRegistered;
  // The claiming thread's mark; null before any thread asked; kEnded once none has it.
  std::atomic<const char*> FHolder{nullptr};
  // 1 while the claiming thread is in; a thread ending the bias sleeps on it (a futex).
  std::atomic<uint32_t> FInside{0};
  // Set for good once a thread ends the bias.
  std::atomic<bool> FEnding{false};
  // ForkGeneration when the bias was claimed.
  std::atomic<uint32_t> FGeneration{0};
};

}  // namespace rtl
