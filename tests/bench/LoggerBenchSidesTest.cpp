// The logger benchmark compares like with like only while both sides build the same line.
#include "bench/LoggerBenchSides.h"
#include "tests/WaitBound.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace quvbench;

struct TEntryPair {
  const char* Name;
  void (*Logger)(TQUVCustomLogger&);
  void (*Spdlog)(spdlog::logger&);
};

TEST(LoggerBenchSides, BothSidesBuildTheSameLineBytes) {
  const TEntryPair pairs[] = {{"integer", LoggerInfoInteger, SpdlogInfoInteger},
                              {"string", LoggerInfoString, SpdlogInfoString}};
  for (const TEntryPair& pair : pairs) {
    SCOPED_TRACE(pair.Name);
    TLineBuildingHandler handler;
    auto logger = LoggerWith(handler);
    auto sink = std::make_shared<TLineBuildingSink>();
    auto spdlogger = SpdlogWith(sink);
    // The time stamp shows seconds: a pair is taken again when the second turned between them,
    // or while it is midnight, whose stamp the logger shows as the date alone.
    std::string ours, theirs;
    const auto giveUp = std::chrono::steady_clock::now() + quv::test::Bound;
    do {
      pair.Logger(*logger);
      ours = handler.LastLine();
      pair.Spdlog(*spdlogger);
      theirs = sink->LastLine();
      pair.Logger(*logger);
    } while ((handler.LastLine() != ours || ours.find(']') != 20) && std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.substr(ours.find(']')), std::string("][Info][Value: ") +
                                               (pair.Logger == LoggerInfoInteger ? "42][Type: Integer]\r\n"
                                                                                 : "short text][Type: string]\r\n"));
    logger->UnregisterAllOutputHandlers();
  }
}

}  // namespace
