#include "platform/os/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/os/ScopedEnvironment.h"

namespace {

using os::ERegistryException;
using os::TRegistry;

std::string ReadFile(const std::string& AName) {
  std::ifstream file(AName, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The store in a temporary folder.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quv_registry_XXXXXX").string();
    FFolder = ::mkdtemp(pattern.data());
    FEnvironment.Set("QUV_REGISTRY_DIR", FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  std::string FFolder;
  ScopedEnvironment FEnvironment;
};

TEST_F(Registry, ValuesAreWrittenAtOnceInTheFilesLayoutAndReadBackIgnoringCase) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Vendor\\App\\", true));
  EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\Vendor\\App");
  registry.WriteInteger("Count", 10);
  registry.WriteBool("On", true);
  registry.WriteString("Text", "a\\b \"q\"\r\n%5D]");
  registry.WriteInteger("count", -1);  // replaces, keeping the first spelling
  EXPECT_EQ(ReadFile(FFolder + "/HKEY_CURRENT_USER.reg"),
            "[SOFTWARE]\n\n[SOFTWARE\\Vendor]\n\n[SOFTWARE\\Vendor\\App]\n"
            "\"Count\"=dword:ffffffff\n\"On\"=dword:00000001\n\"Text\"=\"a\\\\b \\\"q\\\"\\r\\n%5D]\"\n");

  TRegistry other;  // a second object sees the store as written
  ASSERT_TRUE(other.OpenKeyReadOnly("software\\VENDOR\\app"));
  EXPECT_EQ(other.ReadInteger("COUNT"), -1);
  EXPECT_TRUE(other.ReadBool("on"));
  EXPECT_EQ(other.ReadString("text"), "a\\b \"q\"\r\n%5D]");
  EXPECT_TRUE(other.ValueExists("Text"));
  EXPECT_THROW(other.WriteInteger("Count", 1), ERegistryException);
  EXPECT_FALSE(std::filesystem::exists(FFolder + "/HKEY_LOCAL_MACHINE.reg"));
}

TEST_F(Registry, MissingOrWrongTypedIntegersRaiseAndMissingStringsReadEmpty) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\K", true));
  registry.WriteString("S", "1");
  registry.WriteInteger("I", 1);
  EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(registry.ReadBool("S"), ERegistryException);
  EXPECT_THROW(registry.ReadString("I"), ERegistryException);
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_FALSE(registry.OpenKey("\\Missing", false));
  EXPECT_FALSE(registry.KeyExists("\\Missing"));
}

TEST_F(Registry, KeyNamesAreSortedIgnoringCaseAndDeletingAKeyTakesItsSubkeys) {
  TRegistry registry;
  for (const char* key : {"Managed.2.X", "managed.10.X", "Managed.1.X\\Deep", "B"})
    ASSERT_TRUE(registry.OpenKey(std::string("\\Root\\") + key, true));
  ASSERT_TRUE(registry.OpenKey("\\Root", false));
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"B", "Managed.1.X", "managed.10.X", "Managed.2.X"}));
  EXPECT_TRUE(registry.DeleteKey("Managed.1.X"));
  EXPECT_FALSE(registry.KeyExists("\\Root\\Managed.1.X\\Deep"));
  EXPECT_FALSE(registry.DeleteKey("Managed.1.X"));
  ASSERT_TRUE(registry.OpenKey("B", false));  // relative to the open key
  registry.WriteString("V", "x");
  EXPECT_TRUE(registry.DeleteValue("v"));
  EXPECT_FALSE(registry.ValueExists("V"));
}

TEST_F(Registry, KeyNamesWithLineBreaksSurviveTheFile) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\A\r\nB%0A", true));
  registry.WriteInteger("V", 3);
  TRegistry other;  // no key open: the root's keys
  EXPECT_EQ(other.GetKeyNames(), std::vector<std::string>{"A\r\nB%0A"});
}

TEST_F(Registry, AStoreThatCannotBeWrittenOpensNoNewKey) {
  std::ofstream(FFolder + "/file") << "x";
  FEnvironment.Set("QUV_REGISTRY_DIR", FFolder + "/file");
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey("\\K", true));
}

TEST_F(Registry, WithoutTheVariableTheUserRootLivesInTheConfigFolder) {
  FEnvironment.Clear("QUV_REGISTRY_DIR");
  FEnvironment.Set("XDG_CONFIG_HOME", FFolder);
  EXPECT_EQ(TRegistry::FileName(os::HKEY_CURRENT_USER), FFolder + "/quv-registry/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(TRegistry::FileName(os::HKEY_LOCAL_MACHINE), "/etc/quv-registry/HKEY_LOCAL_MACHINE.reg");
}

}  // namespace
