// Changes of a logger's handler lists while threads log flat out through a slow handler: every
// change returns while they go on, as none waits for entries that began after it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "tests/WaitBound.h"

namespace {

// Takes a fixed time an entry, as a handler that writes to a slow store does.
class TSlowHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TSlowHandler, TQUVLoggerBaseOutputHandler)
 public:
  explicit TSlowHandler(std::chrono::microseconds ATime) : FTime(ATime) {}

 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override { std::this_thread::sleep_for(FTime); }

 private:
  std::chrono::microseconds FTime;
};

class TQuietHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQuietHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {}
};

const bool QuietHandlerRegistered =
    (TQUVLoggerOutputHandlerClasses::Register<TQuietHandler>(TQUVLoggerConstructor<>{}), true);

}  // namespace

// Threads x time an entry, as the loads where a change used to wait until logging stopped.
class HandlerChangeStress : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(HandlerChangeStress, ChangesReturnWhileThreadsLogThroughASlowHandler) {
  const auto [threadCount, microseconds] = GetParam();
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TSlowHandler slow{std::chrono::microseconds(microseconds)};
  logger.RegisterOutputHandler(&slow);
  // The threads stop once the changes are done, or at the bound if they never are.
  const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
  std::atomic<bool> changed{false};
  std::atomic<int> logging{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([&] {
      ++logging;
      while (!changed && std::chrono::steady_clock::now() < until) logger.Info(1);
    });
  while (logging.load() < threadCount) std::this_thread::yield();
  TQuietHandler added;
  for (int change = 0; change < 20; ++change) {
    logger.RegisterOutputHandler(&added);
    logger.UnregisterOutputHandler(&added);
    // A managed one is freed once no entry holds it.
    logger.UnregisterOutputHandler(logger.RegisterOutputHandlerClass(TQuietHandler::StaticClass(), {}));
  }
  const bool beforeTheBound = std::chrono::steady_clock::now() < until;
  changed = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(beforeTheBound);
  EXPECT_EQ(logger.OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&slow});
}

INSTANTIATE_TEST_SUITE_P(Loads, HandlerChangeStress,
                         ::testing::Values(std::pair{2, 1000}, std::pair{3, 500}, std::pair{2, 2000},
                                           std::pair{3, 2000}, std::pair{4, 500}));
