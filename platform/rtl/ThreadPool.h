#pragma once
// Tasks on the default thread pool: TTask::Run hands a closure to a pool of a bounded number of
// worker threads and returns a handle to wait for it, ask for its status or cancel it. The pool
// is made on first use; at exit it drops the tasks that have not started (they end Canceled)
// and joins its workers, so a task that never returns keeps the process from ending.
#include <functional>
#include <memory>

namespace rtl {

enum class TTaskStatus : uint8_t { Created, WaitingToRun, Running, Completed, WaitingForChildren, Canceled, Exception };

class ITask {
 public:
  virtual ~ITask() = default;
  virtual TTaskStatus Status() const = 0;
  // Waits until the task has ended (Completed, Canceled or Exception) or ATimeoutMs passed
  // (negative: no limit); returns whether it has ended. A task that ended with an exception
  // raises that exception here.
  virtual bool Wait(int ATimeoutMs = -1) = 0;
  // A task that has not started never runs and ends Canceled; a running one runs to its end and
  // then reports Canceled.
  virtual void Cancel() = 0;
};

class TTask {
 public:
  static std::shared_ptr<ITask> Run(std::function<void()> AProc);
  // Workers of the default pool: the number of processors, at least 2.
  static int MaxWorkers();
};

}  // namespace rtl
