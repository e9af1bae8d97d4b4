#include "viewer/ULogViewerRecords.h"

#include <utility>

namespace viewer {

namespace {
// Heap bytes of a text beyond the object itself: none while it fits in place.
size_t HeapBytes(const std::string& AText) {
  return AText.capacity() > std::string().capacity() ? AText.capacity() + 1 : 0;
}
}  // namespace

TReceivedRecord::TReceivedRecord(const TQUVLoggerOutputInformation& ARecord)
    : LogLevel(ARecord.LogLevel),
      Indent(ARecord.Indent),
      TimeStampOutput(ARecord.TimeStampOutput),
      ProcessIDOutput(ARecord.ProcessIDOutput),
      ThreadIDOutput(ARecord.ThreadIDOutput),
      NameOutput(ARecord.NameOutput),
      ValueOutput(ARecord.ValueOutput),
      TypeOutput(ARecord.TypeOutput),
      Format(ARecord.Format),
      ID(ARecord.ID) {}

size_t TReceivedRecord::Bytes() const {
  size_t bytes = sizeof(TReceivedRecord);
  for (const std::string* text :
       {&TimeStampOutput, &ProcessIDOutput, &ThreadIDOutput, &NameOutput, &ValueOutput, &TypeOutput, &Format, &ID})
    bytes += HeapBytes(*text);
  return bytes;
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
  std::unique_lock lock(FLock);
  // A record larger than the capacity still goes into an empty list.
  FRoom.wait(lock, [&] {
    FWaiting = FOpen && !FRecords.empty() && FBytes + bytes > FCapacity;
    return !FWaiting;
  });
  if (!FOpen) return false;
  FRecords.push_back(std::move(ARecord));
  FBytes += bytes;
  ATell = !FTold;
  FTold = true;
  return true;
}

void TReceivedRecords::TakeAll(std::vector<TReceivedRecord>& ABatch) {
  bool wake;
  {
    const std::lock_guard lock(FLock);
    ABatch.swap(FRecords);  // the batch's room serves the next records
    FBytes = 0;
    wake = FWaiting;
  }
  if (wake) FRoom.notify_all();
}

bool TReceivedRecords::Settle() {
  const std::lock_guard lock(FLock);
  FTold = !FRecords.empty();
  return !FTold;
}

void TReceivedRecords::Clear() {
  bool wake;
  {
    const std::lock_guard lock(FLock);
    FRecords.clear();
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
