/*
 * Checks TFileReplacement, which writes new content into a second file beside the target and puts
 * it in the target's place only on Commit. The tests count the files in the directory to see the
 * temporary file appear and go. They use the static BeforeWrite hook to force a failing write, and
 * fork a child to get a process id that no longer exists for the leftover cleanup.
 */
#include "platform/rtl/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

std::string ReadFile(const std::string& AName) {
  std::ifstream in(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& AName, const std::string& AText) {
  std::ofstream(AName, std::ios::binary) << AText;
}

// Sets the static BeforeWrite hook for one scope and clears it in the destructor, so a throwing
// hook cannot reach later tests.
struct TWriteHook {
  explicit TWriteHook(std::function<void(int64_t)> AHook) { TFileReplacement::BeforeWrite = std::move(AHook); }
  ~TWriteHook() { TFileReplacement::BeforeWrite = nullptr; }
};

}  // namespace

TEST(FileReplacement, OldFileStaysUntilCommitAndKeepsItsPermissions) {
  TempDir dir;
  const std::string name = dir.File("data.txt");
  WriteFile(name, "old content");
  ::chmod(name.c_str(), 0640);
  {
    TFileReplacement file(name);
    file.WriteBuffer("new");
    // Before Commit the target still holds the old bytes, and the new ones sit in a second file in
    // the same directory.
    EXPECT_EQ(ReadFile(name), "old content");
    EXPECT_EQ(dir.FileCount(), 2u);
    file.Commit();
  }
  EXPECT_EQ(ReadFile(name), "new");
  EXPECT_EQ(dir.FileCount(), 1u);
  // Only the permission bits are compared; the 0640 set above must survive the swap.
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // ReplaceFile writes and commits in a single call, and the mode must survive it too.
  ReplaceFile(name, "bytes at hand");
  EXPECT_EQ(ReadFile(name), "bytes at hand");
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A new file.
  {
    TFileReplacement file(dir.File("fresh.txt"));
    file.WriteBuffer("fresh");
    file.Commit();
  }
  EXPECT_EQ(ReadFile(dir.File("fresh.txt")), "fresh");
}

TEST(FileReplacement, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string name = dir.File("data.txt");
  WriteFile(name, "old content");

  {
    // The hook receives the number of bytes written so far. The first 4-byte write sees 0 and
    // passes; the second sees 4 and throws.
    TWriteHook hook([](int64_t AWritten) {
      if (AWritten >= 4) throw EWriteError("disk full");
    });
    TFileReplacement file(name);
    file.WriteBuffer("1234");
    EXPECT_THROW(file.WriteBuffer("5678"), EWriteError);
  }
  { TFileReplacement notCommitted(name); }
  // The failed write and the object released without Commit must both leave the old file and
  // remove their temporary files, so one file remains.
  EXPECT_EQ(ReadFile(name), "old content");
  EXPECT_EQ(dir.FileCount(), 1u);

  try {
    // The constructor itself fails when the folder does not exist, and the message quotes the
    // path.
    TFileReplacement file(dir.File("missing/data.txt"));
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \"" + dir.File("missing/data.txt") + "\"."), std::string::npos);
  }
}

TEST(FileReplacement, LeftoversOfProcessesThatAreGoneAreRemoved) {
  TempDir dir;
  const std::string name = dir.File("page.html");
  // A process id that is gone: a child that ended and was waited for.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string own = std::to_string(::getpid());
  // Only the first file must go: it has the name.pid.n.tmp form with a pid that is gone. The file
  // with this process's pid, the one with a non-numeric middle, and another file's leftover must
  // stay.
  for (const std::string& file : {name + "." + std::to_string(gone) + ".3.tmp", name + "." + own + ".0.tmp",
                                  name + ".notes.tmp", dir.File("other.html." + std::to_string(gone) + ".0.tmp")})
    WriteFile(file, "x");
  TFileReplacement::RemoveLeftovers(name);
  EXPECT_FALSE(std::filesystem::exists(name + "." + std::to_string(gone) + ".3.tmp"));
  EXPECT_TRUE(std::filesystem::exists(name + "." + own + ".0.tmp"));  // a replacement under way
  EXPECT_TRUE(std::filesystem::exists(name + ".notes.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("other.html." + std::to_string(gone) + ".0.tmp")));
}
