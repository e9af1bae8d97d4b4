// The file handler keeps its file open between entries. Each entry is in the file when the
// logging call returns; a file emptied by others gets the next entry at its start; a file
// deleted, renamed or replaced by others is followed by entries in the file the name leads to
// from at most a millisecond later. The handler's own Clear and a new FileName take effect with
// the very next entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <fstream>
#include <functional>
#include <sstream>

#include "LoggingTestHandlers.h"
#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Exceptions.h"
#include "tests/WaitBound.h"

namespace {

std::string ReadFile(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the entries AFirst to ALast.
std::string Entries(int AFirst, int ALast) {
  std::string text;
  for (int value = AFirst; value <= ALast; ++value) text += "[Value: " + std::to_string(value) + "]\r\n";
  return text;
}

// The value of the first entry in AText; 0 when it starts with none.
int FirstValue(const std::string& AText) {
  int value = 0;
  return std::sscanf(AText.c_str(), "[Value: %d]", &value) == 1 ? value : 0;
}

class OpenFileTest : public testing::Test {
 protected:
  OpenFileTest()
      : folder(std::filesystem::temp_directory_path() /
               ("quv_open_file_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name())),
        file(folder / "entries.log"),
        handler(file.string()) {
    std::filesystem::create_directories(folder);
    logger.UnregisterAllOutputHandlers();
    logger.RegisterOutputHandler(&handler);
    logger.SetOutputs({loValue});
  }
  ~OpenFileTest() override {
    logger.UnregisterAllOutputHandlers();
    std::filesystem::remove_all(folder);
  }

  // Logs AFirst, AFirst + 1, ... until AArrived holds after an entry, within the bound;
  // returns the last value logged.
  int LogUntil(int AFirst, const std::function<bool()>& AArrived) {
    const auto deadline = std::chrono::steady_clock::now() + quv::test::Bound;
    for (int value = AFirst;; ++value) {
      logger.Info(value);
      if (AArrived()) return value;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the entries never reached the file the name leads to";
        return value;
      }
    }
  }

  std::filesystem::path folder;
  std::filesystem::path file;
  TQUVLoggerTextOutputHandler handler;
  TQUVCustomLogger logger;
};

TEST_F(OpenFileTest, EveryEntryIsInTheFileWhenTheCallReturns) {
  logger.Info(1);
  EXPECT_EQ(ReadFile(file), "[Value: 1]\r\n");
  logger.Info(2);
  EXPECT_EQ(ReadFile(file), "[Value: 1]\r\n[Value: 2]\r\n");
}

TEST_F(OpenFileTest, FileDeletedByOthersIsCreatedAgain) {
  logger.Info(1);
  std::filesystem::remove(file);
  const int last = LogUntil(2, [&] { return std::filesystem::exists(file); });
  // Entries between the deletion and the next look-up went with the deleted file.
  const std::string text = ReadFile(file);
  const int first = FirstValue(text);
  EXPECT_GE(first, 2);
  EXPECT_EQ(text, Entries(first, last));
}

TEST_F(OpenFileTest, FileRenamedByOthersKeepsTheEntriesBeforeTheLookUp) {
  logger.Info(1);
  std::filesystem::rename(file, folder / "moved.log");
  const int last = LogUntil(2, [&] { return std::filesystem::exists(file); });
  const std::string moved = ReadFile(folder / "moved.log");
  const std::string text = ReadFile(file);
  EXPECT_GE(FirstValue(text), 2);
  EXPECT_EQ(moved + text, Entries(1, last));
}

TEST_F(OpenFileTest, FileReplacedByOthersGetsTheEntriesAfterItsOwnText) {
  logger.Info(1);
  std::filesystem::rename(file, folder / "other.log");
  std::ofstream(folder / "replacement.log") << "new\r\n";
  std::filesystem::rename(folder / "replacement.log", file);
  const int last = LogUntil(2, [&] { return ReadFile(file) != "new\r\n"; });
  const std::string other = ReadFile(folder / "other.log");
  const std::string text = ReadFile(file);
  ASSERT_EQ(text.substr(0, 5), "new\r\n");
  EXPECT_GE(FirstValue(text.substr(5)), 2);
  EXPECT_EQ(other + text.substr(5), Entries(1, last));
}

TEST_F(OpenFileTest, FileEmptiedByOthersGetsTheNextEntryAtItsStart) {
  logger.Info(1);
  std::ofstream(file, std::ios::trunc).close();
  logger.Info(2);
  EXPECT_EQ(ReadFile(file), "[Value: 2]\r\n");
}

TEST_F(OpenFileTest, NewFileNameTakesEffectWithTheNextEntry) {
  logger.Info(1);
  handler.SetFileName((folder / "second.log").string());
  logger.Info(2);
  handler.SetFileName("");
  logger.Info(3);  // dropped, and so is every entry until the handler has a name again
  logger.Info(3);
  handler.SetFileName(file.string());
  logger.Info(4);
  EXPECT_EQ(ReadFile(file), Entries(1, 1) + Entries(4, 4));
  EXPECT_EQ(ReadFile(folder / "second.log"), Entries(2, 2));
}

// Records handed over again, from a peer or a replay, may all carry one time stamp; the
// handler still notices a deleted file.
TEST_F(OpenFileTest, RecordsOfOneTimeStampStillFindTheFileTheNameLeadsTo) {
  TQUVLoggerOutputInformation record = TQUVLoggerOutputInformation::Default();
  record.Outputs = {loValue};
  record.LogLevel = TQUVLoggerLogLevel::Info;
  record.ValueOutput = "[Value: 1]";
  handler.Log(record);
  std::filesystem::remove(file);
  const auto deadline = std::chrono::steady_clock::now() + quv::test::Bound;
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) handler.Log(record);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A handler whose output file is its own setting besides FileName; asking for it can fail.
class TSwitchingFileHandler : public TQUVLoggerTextOutputHandler {
 public:
  using TQUVLoggerTextOutputHandler::TQUVLoggerTextOutputHandler;
  void SetTarget(std::string AValue) {
    FTarget = std::move(AValue);
    OutputFileChanged();
  }
  mutable bool FailNextAsk = false;

 protected:
  std::string GetOutputFile() const override {
    if (std::exchange(FailNextAsk, false)) throw rtl::EFOpenError("no target now");
    return FTarget.empty() ? FileName() : FTarget;
  }

 private:
  std::string FTarget;
};

TEST_F(OpenFileTest, DerivedOutputFileTakesEffectWithTheNextEntry) {
  TSwitchingFileHandler switching(file.string());
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&switching);
  logger.Info(1);
  switching.SetTarget((folder / "data.js").string());
  logger.Info(2);
  EXPECT_EQ(ReadFile(file), Entries(1, 1));
  EXPECT_EQ(ReadFile(folder / "data.js"), Entries(2, 2));
  // A change whose look-up fails is looked up again by the next entry.
  switching.SetTarget((folder / "other.js").string());
  switching.FailNextAsk = true;
  EXPECT_THROW(logger.Info(3), rtl::EFOpenError);
  logger.Info(4);
  EXPECT_EQ(ReadFile(folder / "data.js"), Entries(2, 2));
  EXPECT_EQ(ReadFile(folder / "other.js"), Entries(4, 4));
  logger.UnregisterAllOutputHandlers();
}

}  // namespace
