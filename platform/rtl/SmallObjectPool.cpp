#include "platform/rtl/SmallObjectPool.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUV_POOL_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUV_POOL_POISONS 1
#endif

#if defined(QUV_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#define QUV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QUV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QUV_POISON(p, n) ((void)(p), (void)(n))
#define QUV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace rtl {

namespace {

constexpr size_t kGranule = 16, kLargest = 512, kClasses = kLargest / kGranule;
constexpr size_t kChunkBytes = 64 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

thread_local TFreeBlock* tFree[kClasses] = {};

// Every chunk, reachable until the program ends (leak checkers see the blocks as used).
std::mutex& ChunksLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<std::unique_ptr<char[]>>& Chunks() {
  static auto* chunks = new std::vector<std::unique_ptr<char[]>>;
  return *chunks;
}

size_t ClassOf(size_t ASize) { return (ASize - 1) / kGranule; }

// A new chunk carved into free blocks of the class.
void Refill(size_t AClass) {
  const size_t size = (AClass + 1) * kGranule;
  char* chunk;
  {
    std::lock_guard lock(ChunksLock());
    Chunks().push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
    chunk = Chunks().back().get();
  }
  TFreeBlock*& head = tFree[AClass];
  for (size_t at = kChunkBytes / size * size; at > 0; at -= size) {
    auto* block = reinterpret_cast<TFreeBlock*>(chunk + at - size);
    block->Next = head;
    head = block;
    QUV_POISON(block, size);
  }
}

}  // namespace

void* TSmallObjectPool::Allocate(size_t ASize) {
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) return ::operator new(ASize);
  const size_t c = ClassOf(ASize);
  if (!tFree[c]) Refill(c);
  TFreeBlock* block = tFree[c];
  QUV_UNPOISON(block, (c + 1) * kGranule);
  tFree[c] = block->Next;
  return block;
}

void TSmallObjectPool::Free(void* APointer, size_t ASize) noexcept {
  if (!APointer) return;
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) {
    ::operator delete(APointer);
    return;
  }
  const size_t c = ClassOf(ASize);
  auto* block = static_cast<TFreeBlock*>(APointer);
  block->Next = tFree[c];
  tFree[c] = block;
  QUV_POISON(block, (c + 1) * kGranule);
}

}  // namespace rtl
