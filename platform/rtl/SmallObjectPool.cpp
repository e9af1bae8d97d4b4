#include "platform/rtl/SmallObjectPool.h"

#include <algorithm>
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
// A thread's chunks of a class grow from 64 KiB to 1 MiB: a few rows cost little, and a
// million come in chunks that the heap maps on their own, apart from its small blocks.
constexpr size_t kFirstChunkBytes = 64 * 1024, kLargestChunkBytes = 1024 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

// Per class: the blocks freed on this thread, then the untouched rest of its latest chunk,
// handed out in address order.
struct TClassBlocks {
  TFreeBlock* Free = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  size_t ChunkBytes = kFirstChunkBytes;
};

thread_local TClassBlocks tClasses[kClasses] = {};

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

void NewChunk(TClassBlocks& ABlocks) {
  const size_t bytes = ABlocks.ChunkBytes;
  char* chunk;
  {
    std::lock_guard lock(ChunksLock());
    Chunks().push_back(std::make_unique_for_overwrite<char[]>(bytes));
    chunk = Chunks().back().get();
  }
  QUV_POISON(chunk, bytes);
  ABlocks.Next = chunk;
  ABlocks.End = chunk + bytes;
  ABlocks.ChunkBytes = std::min(bytes * 2, kLargestChunkBytes);
}

}  // namespace

void* TSmallObjectPool::Allocate(size_t ASize) {
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) return ::operator new(ASize);
  const size_t c = ClassOf(ASize), size = (c + 1) * kGranule;
  TClassBlocks& blocks = tClasses[c];
  if (TFreeBlock* block = blocks.Free) {
    QUV_UNPOISON(block, size);
    blocks.Free = block->Next;
    return block;
  }
  if (static_cast<size_t>(blocks.End - blocks.Next) < size) NewChunk(blocks);
  void* block = blocks.Next;
  blocks.Next += size;
  QUV_UNPOISON(block, size);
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
  block->Next = tClasses[c].Free;
  tClasses[c].Free = block;
  QUV_POISON(block, (c + 1) * kGranule);
}

}  // namespace rtl
