#pragma once
// Memory for small objects that a program makes and frees by the million, such as a tree's
// rows: a block of a size class (16 bytes apart, up to 512) comes from a chunk of the thread
// (64 KiB, growing to 1 MiB) and goes back to a free list of the thread that frees it, so
// making or freeing one costs a few instructions, where the heap's allocator costs a hundred and
// more. The chunks stay until the program ends: freed blocks serve the next objects of their
// size, not the rest of the program.
// A larger object goes to the heap. Under AddressSanitizer a free block is poisoned, so a use
// after free is still caught; a pooled object never freed is not reported as a leak.
#include <cstddef>

namespace rtl {

class TSmallObjectPool {
 public:
  static void* Allocate(size_t ASize);
  static void Free(void* APointer, size_t ASize) noexcept;
};

}  // namespace rtl

// In a class: its objects, and those of derived classes, come from the pool.
#define QUV_POOLED_OBJECT                                                                         \
  static void* operator new(size_t ASize) { return rtl::TSmallObjectPool::Allocate(ASize); }     \
  static void operator delete(void* APointer, size_t ASize) noexcept {                           \
    rtl::TSmallObjectPool::Free(APointer, ASize);                                                 \
  }
