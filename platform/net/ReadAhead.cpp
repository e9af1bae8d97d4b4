#include "platform/net/ReadAhead.h"

#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace net {
namespace {

// Read blocks kept for reuse: a reader that keeps up needs one, and the second serves a reader
// a block behind.
constexpr size_t KeptSpares = 2;

}  // namespace

// BlockSize bytes mapped with their pages in place; [Begin, End) is unread, from End on is
// room. Only the reader moves Begin and only the thread moves End, both under the lock; the
// reader gives a block up only once it is full and read, so never while the thread fills it,
// and empties it (Begin and End) when it keeps it for reuse.
class TReadAhead::TBlock {
 public:
  TBlock()
      : FMapped(::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)) {}
  ~TBlock() {
    if (Mapped()) ::munmap(FMapped, BlockSize);
  }
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;

  bool Mapped() const { return FMapped != MAP_FAILED; }
  uint8_t* Data() const { return static_cast<uint8_t*>(FMapped); }

  size_t Begin = 0, End = 0;

 private:
  void* FMapped;
};

TReadAhead::TReadAhead(int ADescriptor, size_t ALimit)
    : FDescriptor(ADescriptor), FLimit(ALimit), FThread([this] { Run(); }) {}

TReadAhead::~TReadAhead() {
  Stop();
  ::shutdown(FDescriptor, SHUT_RD);
  FThread.join();
}

TReadAhead::TBlock* TReadAhead::BlockWithRoom() {
  {
    std::unique_lock lock(FLock);
    FRoom.wait(lock, [&] { return FStopped || FHeld < FLimit; });
    if (FStopped) return nullptr;
    if (!FBlocks.empty() && FBlocks.back()->End < BlockSize) return FBlocks.back().get();
    if (!FSpare.empty()) {
      FBlocks.push_back(std::move(FSpare.back()));
      FSpare.pop_back();
      return FBlocks.back().get();
    }
  }
  auto block = std::make_unique<TBlock>();  // its pages are put in place without the lock
  const std::lock_guard lock(FLock);
  if (!block->Mapped()) {
    FEnded = true;
    FError = ENOMEM;
    return nullptr;
  }
  FBlocks.push_back(std::move(block));
  return FBlocks.back().get();
}

void TReadAhead::Run() {
  for (;;) {
    TBlock* block = BlockWithRoom();
    if (!block) break;
    const ssize_t n = ::recv(FDescriptor, block->Data() + block->End, BlockSize - block->End, 0);
    const int error = n < 0 ? errno : 0;
    if (n < 0 && error == EINTR) continue;
    {
      const std::lock_guard lock(FLock);
      if (n > 0) {
        block->End += size_t(n);
        FHeld += size_t(n);
      } else {
        FEnded = true;
        FError = error;
      }
    }
    FArrived.notify_all();
    if (n <= 0) return;
  }
  FArrived.notify_all();
}

ssize_t TReadAhead::Receive(void* ABuffer, size_t ACount) {
  size_t count = 0;
  std::unique_ptr<TBlock> givenUp;  // unmapped without the lock
  {
    std::unique_lock lock(FLock);
    FArrived.wait(lock, [&] { return Ready(); });
    if (FHeld == 0) {
      if (FError == 0 || FStopped) return 0;
      errno = std::exchange(FError, 0);
      return -1;
    }
    TBlock& front = *FBlocks.front();
    count = std::min(ACount, front.End - front.Begin);
    std::memcpy(ABuffer, front.Data() + front.Begin, count);
    front.Begin += count;
    FHeld -= count;
    if (front.Begin == BlockSize) {
      std::unique_ptr<TBlock> read = std::move(FBlocks.front());
      FBlocks.pop_front();
      if (FSpare.size() < KeptSpares) {
        read->Begin = read->End = 0;
        FSpare.push_back(std::move(read));
      } else {
        givenUp = std::move(read);
      }
    }
  }
  FRoom.notify_all();
  return ssize_t(count);
}

bool TReadAhead::WaitReadable(const std::optional<std::chrono::steady_clock::time_point>& ADeadline) {
  std::unique_lock lock(FLock);
  const auto ready = [&] { return Ready(); };
  if (!ADeadline) {
    FArrived.wait(lock, ready);
    return true;
  }
  return FArrived.wait_until(lock, *ADeadline, ready);
}

bool TReadAhead::HasMore() {
  const std::lock_guard lock(FLock);
  return FHeld > 0 || !(FEnded || FStopped);
}

size_t TReadAhead::Held() {
  const std::lock_guard lock(FLock);
  return FHeld;
}

void TReadAhead::Stop() {
  {
    const std::lock_guard lock(FLock);
    FStopped = true;
  }
  FRoom.notify_all();
  FArrived.notify_all();
}

}  // namespace net
