#pragma once
// The records the log viewer's worker has read off the socket and the window has not shown yet.
// The worker adds each record as it arrives, so the host's queue for this peer stays short even
// while the window is busy; the list is bounded in bytes, and the worker waits while it is full.
// The main thread takes all waiting records at once, and is told (one queued closure) only when
// records arrive while it has none to take. It gives the records it has shown back, and the
// worker frees them: memory goes back on the thread that took it, so the window never waits for
// the heap's lock of the worker's arena while the worker reads.
//
// The list is open while a connection runs. Closing it keeps out whatever that connection still
// receives and wakes a worker that waits for room.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "logging/QUVLoggingUtils.h"

namespace viewer {

// What a row takes of a received record, its texts in one block: the worker copies a record
// with one allocation, so that it reads as fast as a host writes.
class TReceivedRecord {
 public:
  enum TText : uint8_t { TimeStamp, ProcessID, ThreadID, Name, Value, Type, Format, ID, TextCount };

  explicit TReceivedRecord(const TQUVLoggerOutputInformation& ARecord);
  std::string_view Text(TText AText) const {
    const uint32_t from = AText == 0 ? 0 : FEnds[AText - 1];
    return {FTexts.get() + from, FEnds[AText] - from};
  }
  // The memory the record holds.
  size_t Bytes() const { return sizeof(TReceivedRecord) + FEnds[TextCount - 1]; }

  TQUVLoggerLogLevel LogLevel;
  int32_t Indent;

 private:
  uint32_t FEnds[TextCount];
  std::unique_ptr<char[]> FTexts;
};

class TReceivedRecords {
 public:
  static constexpr size_t DefaultCapacity = size_t(256) * 1024 * 1024;

  // Opens the list to a new connection.
  void Open();
  // No record gets in from now on; a worker waiting for room goes on.
  void Close();
  bool IsOpen();

  // Worker: appends the record, waiting while the records held pass the capacity. False when
  // the record is dropped: the list is closed. ATell is set when the main thread is to be told,
  // once until it has settled.
  bool Add(TReceivedRecord&& ARecord, bool& ATell);
  // Main thread: every waiting record, in order, into the empty ABatch.
  void TakeAll(std::deque<TReceivedRecord>& ABatch);
  // Main thread: the records of AShown, now shown, go to the worker's next Add to be freed there
  // (or to a Settle that finds nothing waiting); while the last ones wait for it, these are
  // freed here. AShown is left empty.
  void GiveBack(std::deque<TReceivedRecord>& AShown);
  // Main thread, done with what it took: true when nothing waits, and the next record tells it
  // again; false when records wait, to be taken.
  bool Settle();
  // Drops the waiting records, and those given back.
  void Clear();

  size_t Count();
  size_t Bytes();
  void SetCapacity(size_t AValue);

 private:
  std::mutex FLock;
  std::condition_variable FRoom;
  std::deque<TReceivedRecord> FRecords;
  std::deque<TReceivedRecord> FShown;  // given back, freed by the worker
  size_t FBytes = 0;
  size_t FCapacity = DefaultCapacity;
  bool FOpen = false;
  bool FTold = false;     // the main thread has been told and has not settled
  bool FWaiting = false;  // a worker waits for room
};

}  // namespace viewer
