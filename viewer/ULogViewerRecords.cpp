/*
 * Implements the byte-bounded hand-off between the socket worker and the main thread. The worker
 * Adds records and blocks while the list is open and full; the main thread swaps all of them out
 * with TakeAll, later calls GiveBack and then Settle. Every member takes FLock, and Add and Settle
 * move given-back records into a local declared before the lock, so they are destroyed once it is
 * released.
 */
#include "viewer/ULogViewerRecords.h"

#include <algorithm>
#include <utility>

namespace viewer {

TReceivedRecord::TReceivedRecord(const TQUVLoggerOutputInformation& ARecord)
    : LogLevel(ARecord.LogLevel), Indent(ARecord.Indent) {
  const std::string* texts[TextCount] = {&ARecord.TimeStampOutput, &ARecord.ProcessIDOutput, &ARecord.ThreadIDOutput,
                                         &ARecord.NameOutput,      &ARecord.ValueOutput,     &ARecord.TypeOutput,
                                         &ARecord.Format,          &ARecord.ID};
  uint32_t end = 0;
  // FEnds holds cumulative end offsets: texts of 3, 0 and 5 bytes give ends 3, 3 and 8, and Text
  // slices each one from the previous end.
  for (int i = 0; i < TextCount; ++i) FEnds[i] = end += uint32_t(texts[i]->size());
  FTexts = std::make_unique_for_overwrite<char[]>(end);
  char* at = FTexts.get();
  for (const std::string* text : texts) at = std::copy(text->begin(), text->end(), at);
}

void TReceivedRecords::Open() {
  const std::lock_guard lock(FLock);
  FOpen = true;
}

void TReceivedRecords::Close() {
  {
    const std::lock_guard lock(FLock);
    FOpen = false;
  }
  FRoom.notify_all();
}

bool TReceivedRecords::IsOpen() {
  const std::lock_guard lock(FLock);
  return FOpen;
}

bool TReceivedRecords::Add(TReceivedRecord&& ARecord, bool& ATell) {
  ATell = false;
  const size_t bytes = ARecord.Bytes();
  std::deque<TReceivedRecord> shown;  // freed here, after the lock
  std::unique_lock lock(FLock);
  shown.swap(FShown);
  // A record larger than the capacity still goes into an empty list.
  FRoom.wait(lock, [&] {
    // Waits only while the list is open, holds records and would pass the capacity; Close ends the
    // wait and the record is then dropped.
    FWaiting = FOpen && !FRecords.empty() && FBytes + bytes > FCapacity;
    return !FWaiting;
  });
  if (!FOpen) return false;
  FRecords.push_back(std::move(ARecord));
  FBytes += bytes;
  // Tells only when no tell is outstanding; FTold stays set until a Settle finds the list empty.
  ATell = !FTold;
  FTold = true;
  return true;
}

void TReceivedRecords::TakeAll(std::deque<TReceivedRecord>& ABatch) {
  bool wake;
  {
    const std::lock_guard lock(FLock);
    // ABatch comes in empty, so FRecords is left empty and the byte count restarts at 0.
    ABatch.swap(FRecords);  // the batch's room serves the next records
    FBytes = 0;
    wake = FWaiting;
  }
  if (wake) FRoom.notify_all();
}

void TReceivedRecords::GiveBack(std::deque<TReceivedRecord>& AShown) {
  {
    const std::lock_guard lock(FLock);
    // The last ones not taken yet: the worker has added nothing since, so the heap is free.
    if (FShown.empty()) FShown.swap(AShown);
  }
  AShown.clear();
}

bool TReceivedRecords::Settle() {
  std::deque<TReceivedRecord> shown;  // nothing waits: the worker is not reading hard, freed here
  const std::lock_guard lock(FLock);
  // When records wait, FTold stays set, so no new tell is raised and the main thread takes them
  // itself.
  FTold = !FRecords.empty();
  if (!FTold) shown.swap(FShown);
  return !FTold;
}

void TReceivedRecords::Clear() {
  bool wake;
  {
    const std::lock_guard lock(FLock);
    FRecords.clear();
    FShown.clear();
    FBytes = 0;
    wake = FWaiting;
  }
  if (wake) FRoom.notify_all();
}

size_t TReceivedRecords::Count() {
  const std::lock_guard lock(FLock);
  return FRecords.size();
}

size_t TReceivedRecords::Bytes() {
  const std::lock_guard lock(FLock);
  return FBytes;
}

void TReceivedRecords::SetCapacity(size_t AValue) {
  {
    const std::lock_guard lock(FLock);
    FCapacity = AValue;
  }
  FRoom.notify_all();
}

}  // namespace viewer
