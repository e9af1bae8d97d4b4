#include "platform/os/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/platform/os/ScopedEnvironment.h"

namespace {

using os::ERegistryException;
using os::ERegistryStoreDamaged;
using os::TRegistry;

std::string ReadFile(const std::string& AName) {
  std::ifstream file(AName, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string Repeated(const std::string& AText, size_t ACount) {
  std::string result;
  for (size_t i = 0; i < ACount; ++i) result += AText;
  return result;
}

// How far the process's resident memory rose above where it stood while ACall ran, from the
// kernel's high-water mark (reset first).
size_t ResidentPeakGrowth(const std::function<void()>& ACall) {
  const auto status = [](const char* AField) {
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);)
      if (line.starts_with(AField)) return size_t(std::stoull(line.substr(std::strlen(AField)))) * 1024;
    return size_t(0);
  };
  std::ofstream("/proc/self/clear_refs") << "5";
  const size_t before = status("VmRSS:");
  ACall();
  const size_t peak = status("VmHWM:");
  return peak > before ? peak - before : 0;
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

  std::string File() const { return FFolder + "/HKEY_CURRENT_USER.reg"; }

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
            "[SOFTWARE\\Vendor\\App]\n"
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

// A key path over a cap ends the load with an error naming the file and line, read in memory
// that follows the line, not its depth: every operation raises it and the file stays as it is.
TEST_F(Registry, AKeyPathOverACapEndsTheLoadWithTheFileAndLine) {
  const struct {
    std::string Text;
    std::string Error;
  } cases[] = {
      {"[" + std::string(100 * 1000, '\\') + "]\n", "line 1 holds a key path of more than 32768 bytes"},
      {"[K]\n\"V\"=\"x\"\n[" + std::string(1 << 20, '\\') + "]\n", "line 3 holds a key path of more than 32768 bytes"},
      {"[" + std::string(32 * 1024 + 1, 'k') + "]", "line 1 holds a key path of more than 32768 bytes"},
      {"[A]\r\n[" + Repeated("a\\", 513) + "]\r\n", "line 2 holds a key path of more than 512 levels"},
  };
  for (const auto& c : cases) {
    std::ofstream(File(), std::ios::binary) << c.Text;
    const size_t growth = ResidentPeakGrowth([&] {
      TRegistry registry;
      try {
        registry.OpenKeyReadOnly("\\K");
        ADD_FAILURE() << c.Error;
      } catch (const ERegistryStoreDamaged& e) {
        EXPECT_EQ(e.Message(), "The registry store \"" + File() + "\" is damaged: " + c.Error);
      }
      EXPECT_THROW(registry.OpenKey("\\New", true), ERegistryStoreDamaged);
      EXPECT_THROW(registry.GetKeyNames(), ERegistryStoreDamaged);
    });
    EXPECT_LT(growth, size_t(64) << 20) << c.Error;
    EXPECT_EQ(ReadFile(File()), c.Text);
  }
}

// Keys at both caps load, deep and many, in memory linear in the file; lines the reader does
// not know are passed over, and no key beyond a cap can be created.
TEST_F(Registry, KeysWithinTheCapsLoadAndNoWriteGoesBeyondThem) {
  const std::string deepest = Repeated("ab\\", 510) + "z";  // 511 levels, 512 below a top key
  std::string text = "garbage\n[unclosed\n[]\n\"lost\"=dword:00000001\n[Top]\n\"bad\"=dword:1\n\"ok\"=\"1\"\n";
  size_t tops = 0;
  for (; text.size() < (256u << 10); ++tops) text += "[t" + std::to_string(tops) + "\\" + deepest + "]\n";
  const std::string widest(32 * 1024, 'k');
  text += "[" + widest + "]\n";
  std::ofstream(File(), std::ios::binary) << text;
  const size_t growth = ResidentPeakGrowth([&] {
    TRegistry registry;
    EXPECT_TRUE(registry.KeyExists("\\T0\\" + deepest));
    EXPECT_TRUE(registry.KeyExists(widest));
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\top"));
    EXPECT_EQ(registry.ReadString("ok"), "1");
    EXPECT_FALSE(registry.ValueExists("bad"));
  });
  EXPECT_LT(growth, size_t(64) << 20);

  TRegistry registry;
  EXPECT_EQ(registry.GetKeyNames().size(), tops + 2);  // "[]" named none
  EXPECT_FALSE(registry.OpenKey("\\T0\\" + deepest + "\\more", true));
  EXPECT_FALSE(registry.OpenKey(widest + "k", true));
  const std::string added = "\\New\\" + deepest;
  ASSERT_TRUE(registry.OpenKey(added, true));
  registry.WriteInteger("V", 1);
  // Each path is written once, with its values or as a leaf; with every parent on a line of its
  // own the file would grow some 250 times.
  EXPECT_LT(ReadFile(File()).size(), 2 * text.size());
  TRegistry other;
  EXPECT_TRUE(other.KeyExists("\\t" + std::to_string(tops - 1) + "\\" + deepest));
  EXPECT_TRUE(other.KeyExists(widest));
  ASSERT_TRUE(other.OpenKeyReadOnly(added));
  EXPECT_EQ(other.ReadInteger("V"), 1);
}

TEST_F(Registry, WithoutTheVariableTheUserRootLivesInTheConfigFolder) {
  FEnvironment.Clear("QUV_REGISTRY_DIR");
  FEnvironment.Set("XDG_CONFIG_HOME", FFolder);
  EXPECT_EQ(TRegistry::FileName(os::HKEY_CURRENT_USER), FFolder + "/quv-registry/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(TRegistry::FileName(os::HKEY_LOCAL_MACHINE), "/etc/quv-registry/HKEY_LOCAL_MACHINE.reg");
}

}  // namespace
