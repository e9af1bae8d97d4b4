/*
 * Tests os::GetDocumentsFolder inside a fresh temporary HOME, with XDG_DOCUMENTS_DIR and
 * XDG_CONFIG_HOME cleared through ScopedEnvironment so the machine's user settings do not leak in.
 * It covers the fallback to HOME/Documents, and the user-dirs.dirs file under .config or under
 * XDG_CONFIG_HOME. It also checks that the environment variable overrides the file. Each test
 * checks that the returned folder has been created.
 */
#include "platform/os/DocumentsFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A temporary HOME with no XDG settings of the machine's user.
class DocumentsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (fs::temp_directory_path() / "osnet-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FHome = pattern;
    FEnvironment.Set("HOME", FHome.string());
    FEnvironment.Clear("XDG_DOCUMENTS_DIR");
    FEnvironment.Clear("XDG_CONFIG_HOME");
  }
  void TearDown() override { fs::remove_all(FHome); }

  void WriteUserDirs(const fs::path& AConfigFolder, const std::string& AText) {
    fs::create_directories(AConfigFolder);
    // The ofstream truncates, so each call replaces the whole file.
    std::ofstream(AConfigFolder / "user-dirs.dirs") << AText;
  }

  ScopedEnvironment FEnvironment;
  fs::path FHome;
};

TEST_F(DocumentsFolder, FallsBackToDocumentsInHomeAndCreatesIt) {
  EXPECT_EQ(os::GetDocumentsFolder(), (FHome / "Documents").string());
  EXPECT_TRUE(fs::is_directory(FHome / "Documents"));
}

TEST_F(DocumentsFolder, ReadsUserDirsFile) {
  const struct {
    const char* Line;
    fs::path Expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", FHome / "Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Eigene Dateien/\"", FHome / "Eigene Dateien"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", FHome},
      {"XDG_DOCUMENTS_DIR=\"relative/path\"", FHome / "Documents"},  // invalid: ignored
  };
  // Each case rewrites the file, and the comment line and XDG_DESKTOP_DIR line before it must be
  // passed over.
  for (const auto& c : cases) {
    WriteUserDirs(FHome / ".config",
                  std::string("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/D\"\n") +
                      c.Line + "\n");
    // A trailing slash is dropped ("Eigene Dateien/"), and a relative path falls back to
    // HOME/Documents.
    EXPECT_EQ(os::GetDocumentsFolder(), c.Expected.string()) << c.Line;
    EXPECT_TRUE(fs::is_directory(c.Expected)) << c.Line;
  }
}

TEST_F(DocumentsFolder, HonoursXdgConfigHomeAndAbsolutePaths) {
  const fs::path config = FHome / "elsewhere";
  const fs::path documents = FHome / "absolute" / "docs";
  WriteUserDirs(config, "XDG_DOCUMENTS_DIR=\"" + documents.string() + "\"\n");
  FEnvironment.Set("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ(os::GetDocumentsFolder(), documents.string());
  EXPECT_TRUE(fs::is_directory(documents));
}

TEST_F(DocumentsFolder, EnvironmentOverridesTheFile) {
  WriteUserDirs(FHome / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n");
  // The trailing "/" on the variable is dropped in the result, as for the file.
  FEnvironment.Set("XDG_DOCUMENTS_DIR", (FHome / "FromEnv").string() + "/");
  EXPECT_EQ(os::GetDocumentsFolder(), (FHome / "FromEnv").string());
  EXPECT_TRUE(fs::is_directory(FHome / "FromEnv"));
}

}  // namespace
