// The file handler keeps its file open between entries; whatever happens to the file between
// two entries, each entry is in the file the name leads to when the logging call returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LoggingTestHandlers.h"
#include "logging/QUVLoggingCore.h"

namespace {

std::string ReadFile(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

  std::filesystem::path folder;
  std::filesystem::path file;
  TLineFileHandler handler;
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
  logger.Info(2);
  EXPECT_EQ(ReadFile(file), "[Value: 2]\r\n");
}

TEST_F(OpenFileTest, FileRenamedOrReplacedByOthersLeavesTheOldFileAlone) {
  logger.Info(1);
  std::filesystem::rename(file, folder / "moved.log");
  logger.Info(2);
  EXPECT_EQ(ReadFile(file), "[Value: 2]\r\n");
  std::filesystem::rename(folder / "moved.log", folder / "other.log");
  std::ofstream(folder / "replacement.log") << "new\r\n";
  std::filesystem::rename(folder / "replacement.log", file);
  logger.Info(3);
  EXPECT_EQ(ReadFile(file), "new\r\n[Value: 3]\r\n");
  EXPECT_EQ(ReadFile(folder / "other.log"), "[Value: 1]\r\n");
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
  EXPECT_EQ(ReadFile(file), "[Value: 1]\r\n");
  EXPECT_EQ(ReadFile(folder / "second.log"), "[Value: 2]\r\n");
}

}  // namespace
