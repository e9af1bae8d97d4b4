/*
 * Tests os::WriteLine. Eight threads each write 400 lines of 200 copies of their own letter into
 * one pipe, and the read side must hold only whole, unmixed lines, 400 of each letter. A second
 * test checks that an empty text becomes a bare line end and non-ASCII UTF-8 bytes pass through
 * unchanged.
 */
#include "platform/os/Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads until read returns 0 (end of file, once every write end is closed) or fails.
std::string ReadAll(int AFd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(AFd, buffer, sizeof(buffer))) > 0;) text.append(buffer, n);
  return text;
}

TEST(Console, LinesFromManyThreadsNeverMix) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The reader drains the pipe while the writers run, as a terminal or a log collector would.
  auto reader = std::async(std::launch::async, ReadAll, pipeEnds[0]);
  constexpr int threads = 8, lines = 400;
  {
    // std::jthread joins at the end of this scope, so the write end is closed only after every
    // writer has finished.
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t)
      writers.emplace_back([fd = pipeEnds[1], t] {
        const std::string body(200, static_cast<char>('a' + t));
        for (int i = 0; i < lines; ++i) os::WriteLine(fd, body);
      });
  }
  // Closing the last write end lets the reader see end of file.
  close(pipeEnds[1]);
  const std::string text = reader.get();
  close(pipeEnds[0]);

  std::map<char, int> counts;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    // A mixed line would differ from 200 copies of its first byte in length or content.
    ASSERT_EQ(line, std::string(200, line[0])) << "mixed line";
    ++counts[line[0]];
  }
  // No partial line may follow the last line end.
  EXPECT_EQ(start, text.size());
  ASSERT_EQ(counts.size(), static_cast<size_t>(threads));
  for (const auto& [letter, count] : counts) EXPECT_EQ(count, lines) << letter;
}

TEST(Console, EmptyAndNonAsciiTextsKeepTheirBytes) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  os::WriteLine(pipeEnds[1], "");
  os::WriteLine(pipeEnds[1], "Grüße, 世界 🙂");
  close(pipeEnds[1]);
  // The empty text contributes just "\n".
  EXPECT_EQ(ReadAll(pipeEnds[0]), "\nGrüße, 世界 🙂\n");
  close(pipeEnds[0]);
}

}  // namespace
