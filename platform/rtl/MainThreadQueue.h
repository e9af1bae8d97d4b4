#pragma once
// Handing closures to the main thread (the process's first thread, which runs the event loop).
// - TThread::Queue from another thread appends the closure to the main thread's queue and
//   returns at once; called on the main thread it runs the closure at once.
// - TThread::Synchronize does the same but waits until the closure has run; an exception the
//   closure raises passes to the caller of Synchronize.
// - The main thread runs what is queued, in queue order, with CheckSynchronize. Whoever runs
//   the event loop sets a wake callback, which a hand-over calls (on the handing thread) when
//   no wake is outstanding, so that the loop can schedule a CheckSynchronize: one wake at a
//   time, answered by the next CheckSynchronize.
#include <cstdint>
#include <functional>

namespace rtl {

using TThreadProcedure = std::function<void()>;

class TThread {
 public:
  // ATag marks the closure for RemoveQueuedEvents (for example the object it uses).
  static void Queue(TThreadProcedure AProc, const void* ATag = nullptr);
  // Like Queue, but also on the main thread the closure waits in the queue, so the event loop
  // turns (paints, input) before it runs.
  static void ForceQueue(TThreadProcedure AProc, const void* ATag = nullptr);
  static void Synchronize(TThreadProcedure AProc);
  // Drops the queued closures marked with ATag that have not run yet (closures of Synchronize
  // calls are never dropped). An object that queued work on itself calls it before it goes.
  static void RemoveQueuedEvents(const void* ATag);
};

// On the main thread: waits up to ATimeoutMs (0: not at all) for queued work, then runs every
// closure queued so far. Returns whether any ran. An exception from a queued closure passes to
// the caller; the closures after it stay queued. Elsewhere: does nothing, returns false.
bool CheckSynchronize(int ATimeoutMs = 0);

// Called after a hand-over, on the handing thread, unless a wake is outstanding (asked for and
// not yet answered by a CheckSynchronize, or by a closure raising with more queued), and at
// once when work is already waiting. Empty: none.
void SetWakeMainThread(std::function<void()> AWake);

// The kernel thread id of the main thread, and whether the caller is it.
uint32_t MainThreadID();
bool IsMainThread();

}  // namespace rtl
