// The pool of small objects: blocks of every size are apart and keep what is written into
// them, a freed block serves the next object of its size, also one freed by another thread,
// and a pooled class's objects (and its derived classes') go through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/rtl/SmallObjectPool.h"

namespace rtl {
namespace {

TEST(SmallObjectPoolTest, BlocksOfEverySizeAreApartAndKeepTheirBytes) {
  struct TBlock {
    uint8_t* Bytes;
    size_t Size;
  };
  std::vector<TBlock> blocks;
  for (int round = 0; round < 3; ++round)
    for (size_t size : {1, 8, 15, 16, 17, 72, 120, 511, 512, 513, 4096})
      for (int i = 0; i < 2000; ++i) {  // chunks of every size, up to the largest, in the larger classes
        auto* bytes = static_cast<uint8_t*>(TSmallObjectPool::Allocate(size));
        std::memset(bytes, int(blocks.size() & 0xFF), size);
        blocks.push_back({bytes, size});
      }
  for (size_t b = 0; b < blocks.size(); ++b)
    for (size_t i = 0; i < blocks[b].Size; ++i) ASSERT_EQ(blocks[b].Bytes[i], uint8_t(b & 0xFF)) << blocks[b].Size;
  for (const TBlock& block : blocks) TSmallObjectPool::Free(block.Bytes, block.Size);
}

TEST(SmallObjectPoolTest, AFreedBlockServesTheNextOfItsSizeAlsoFromAnotherThread) {
  void* freed = TSmallObjectPool::Allocate(40);
  TSmallObjectPool::Free(freed, 40);
  EXPECT_EQ(TSmallObjectPool::Allocate(33), freed) << "the same size class";
  void* elsewhere = nullptr;
  std::thread([&] { elsewhere = TSmallObjectPool::Allocate(40); }).join();
  TSmallObjectPool::Free(elsewhere, 40);
  EXPECT_EQ(TSmallObjectPool::Allocate(48), elsewhere);
  TSmallObjectPool::Free(freed, 40);
  TSmallObjectPool::Free(elsewhere, 40);
}

struct TPooled {
  QUV_POOLED_OBJECT
  virtual ~TPooled() = default;
  int64_t Value = 1;
};
struct TLarger : TPooled {
  char More[200] = {};
};

TEST(SmallObjectPoolTest, APooledClassAndItsDerivedClassesComeFromThePool) {
  void* block = TSmallObjectPool::Allocate(sizeof(TLarger));
  TSmallObjectPool::Free(block, sizeof(TLarger));
  TPooled* larger = new TLarger;
  EXPECT_EQ(static_cast<void*>(larger), block) << "its own size's class";
  delete larger;  // the derived size goes back
  EXPECT_EQ(TSmallObjectPool::Allocate(sizeof(TLarger)), block);
  TSmallObjectPool::Free(block, sizeof(TLarger));
}

}  // namespace
}  // namespace rtl
