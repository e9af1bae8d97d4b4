#include "platform/net/SendQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "NetTestSupport.h"

namespace {

using net::TSendQueue;
using net::TSocket;

constexpr size_t Block = 64 * 1024;

std::vector<uint8_t> Numbered(int AIndex) { return std::vector<uint8_t>(Block, uint8_t(AIndex)); }

}  // namespace

// A peer that does not read: blocks are taken until the queue is full, then refused whole;
// once the peer reads, every taken block arrives whole and in order. The total the queue
// counts into holds what it has not sent, and nothing once it has gone.
TEST(SendQueue, FullQueueRefusesWholeBlocksAndTakenOnesArriveInOrder) {
  TTestListener listener;
  auto reader = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  auto writer = listener.Accept();
  writer->SetSendTimeout(0);  // the refusal, not a time-out, is what this shows
  int taken = 0;
  std::vector<uint8_t> got(Block);
  std::atomic<size_t> total{0};
  {
    TSendQueue queue(*writer, 4 * Block, &total);
    // The socket's buffers take some blocks first; far fewer than this many in all.
    while (taken < 2000 && queue.Push(Numbered(taken).data(), Block)) ++taken;
    ASSERT_LT(taken, 2000);
    EXPECT_GT(queue.Queued(), 3 * Block);
    EXPECT_EQ(total.load(), queue.Queued());
    for (int i = 0; i < taken; ++i) {
      ASSERT_TRUE(reader->WaitReadable(quv::test::BoundMs));
      reader->ReadExactly(got.data(), Block);
      ASSERT_EQ(got, Numbered(i)) << i;
    }
  }
  // Nothing but the taken blocks: the queue's end closes the connection.
  EXPECT_THROW(reader->ReadExactly(got.data(), 1), net::EConnectionClosed);
  EXPECT_EQ(total.load(), 0u);
}

TEST(SendQueue, BlockLargerThanTheCapacityGoesIntoAnEmptyQueue) {
  TTestListener listener;
  auto reader = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  auto writer = listener.Accept();
  TSendQueue queue(*writer, 16);
  const std::vector<uint8_t> big(1000, 'b');
  ASSERT_TRUE(queue.Push(big.data(), big.size()));
  std::vector<uint8_t> got(big.size());
  ASSERT_TRUE(reader->WaitReadable(quv::test::BoundMs));
  reader->ReadExactly(got.data(), got.size());
  EXPECT_EQ(got, big);
}

// Blocks of sizes that fall across the queue's chunks, one longer than several of them, pushed
// while the thread sends and pushed again after it has handed its chunks back: the reader gets
// every byte once, in order.
TEST(SendQueue, BlocksAcrossChunksArriveWholeAndInOrder) {
  TTestListener listener;
  auto reader = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  auto writer = listener.Accept();
  std::vector<uint8_t> expected;
  std::vector<uint8_t> got;
  TSendQueue queue(*writer, 64 * 1024 * 1024);
  for (const int count : {3000, 1}) {
    const size_t from = expected.size();
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> block(i == count / 2 ? 200 * 1024 + 7 : 333 + i % 17);
      for (uint8_t& byte : block) byte = uint8_t(expected.size() * 31 + (&byte - block.data()));
      expected.insert(expected.end(), block.begin(), block.end());
      ASSERT_TRUE(queue.Push(block.data(), block.size()));
    }
    got.resize(expected.size());
    ASSERT_TRUE(reader->WaitReadable(quv::test::BoundMs));
    reader->ReadExactly(got.data() + from, expected.size() - from);
  }
  EXPECT_EQ(got, expected);
}
