/*
 * Checks that a logger's configuration survives a round trip through the registry, read back
 * directly with TRegistry. The logger's values go in one key under \SOFTWARE, and each managed
 * handler gets a subkey named Managed.<index>.<class>, with .<name> when it has one. Unlike the
 * INI file, a missing or out-of-range value fails the load, while a name with a line break comes
 * back whole. The store is the file HKEY_CURRENT_USER.reg in the fixture's folder, which the
 * refusal and damage tests compare byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/Registry.h"
#include "tests/logging/ConfigurationTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using os::ERegistryException;
using os::TRegistry;

using RegistryConfiguration = ConfigurationTest;

TEST_F(RegistryConfiguration, KeysFollowTheProgramOrTheGivenKey) {
  TQUVCustomLogger logger;
  // An empty key saves under a fixed path ending in the program's file name, a given key under
  // \SOFTWARE\<key>; sets are stored as strings and the mode as an integer.
  logger.SaveConfigurationToRegistry("");
  logger.SaveConfigurationToRegistry("K");
  TRegistry registry;
  const std::string program = std::filesystem::path(os::GetProgramFileName()).filename().string();
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\SOFTWARE\\halvoria\\quvlogging\\" + program + "\\"));
  EXPECT_EQ(registry.ReadString("Outputs"), "0;4;5;6;7");
  EXPECT_EQ(registry.ReadInteger("TimeStampOutputMode"), 0);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\SOFTWARE\\K\\Managed.0.TQUVLoggerConsoleOutputHandler"));
  EXPECT_TRUE(registry.ReadBool("Active"));
  EXPECT_TRUE(registry.ReadBool("ApplyOutputParameters"));

  // The logger's own console plus the saved one make two; loading from a key that does not exist
  // changes nothing and raises nothing.
  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromRegistry(nullptr, "K");
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);
  loaded.LoadConfigurationFromRegistry(nullptr, "Missing");  // nothing to load, no error
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);
}

// Twelve handlers push the index to two digits, so the load has to follow index order: sorted as
// text, Managed.10 would come before Managed.2.
TEST_F(RegistryConfiguration, TwelveHandlersAndTheSettingsComeBackInSavedOrder) {
  TQUVCustomLogger logger;
  logger.SetFilters({});
  logger.SetExceptionHandling(false);
  logger.SetTimeStampOutputMode(tsomTicksDelta);
  // Line breaks, which the INI file refuses, along with quotes and backslashes, must come back
  // unchanged from the registry.
  logger.OutputFormats()->SetValueFormat("line\r\nbreak \"q\" \\ {%s}");
  for (int i = 0; i < 12; ++i) {
    auto* handler = logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {"/tmp/f" + std::to_string(i)});
    handler->SetName("h" + std::to_string(i));
    // Alternating Active shows that each handler's values land on the matching handler.
    handler->SetActive(i % 2 == 0);
  }
  logger.SaveConfigurationToRegistry("Order");

  TQUVCustomLogger loaded;
  loaded.UnregisterAllOutputHandlers();
  loaded.LoadConfigurationFromRegistry(nullptr, "Order");
  EXPECT_TRUE(loaded.Filters().Empty());
  EXPECT_EQ(loaded.TimeStampOutputMode(), tsomTicksDelta);
  EXPECT_EQ(loaded.OutputFormats()->ValueFormat(), "line\r\nbreak \"q\" \\ {%s}");
  const auto handlers = loaded.ManagedOutputHandlers();
  // The saved console handler comes first, then the twelve text handlers in saved order; the
  // loading logger had dropped its own handlers.
  ASSERT_EQ(handlers.size(), 13u);
  EXPECT_EQ(&handlers[0]->ClassType(), &TQUVLoggerConsoleOutputHandler::StaticClass());
  for (int i = 0; i < 12; ++i) {
    auto* file = dynamic_cast<TQUVLoggerTextOutputHandler*>(handlers[i + 1]);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name(), "h" + std::to_string(i));
    EXPECT_EQ(file->FileName(), "/tmp/f" + std::to_string(i));
    EXPECT_EQ(file->Active(), i % 2 == 0);
  }
}

// Registry values carry no defaults: a missing value or an out-of-range mode fails the load.
TEST_F(RegistryConfiguration, AMissingIntegerFailsTheLoadAndLeavesNoHalfLoadedHandler) {
  TQUVCustomLogger logger;
  logger.RegisterOutputHandlerClass(TKeptHandler::StaticClass(), {});
  logger.SaveConfigurationToRegistry("K");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\K\\Managed.1.TKeptHandler", false));
  // The handler's subkey loses one value, so reading that handler must throw.
  registry.DeleteValue("ApplyOutputParameters");

  TQUVCustomLogger loaded;
  EXPECT_THROW(loaded.LoadConfigurationFromRegistry(nullptr, "K"), ERegistryException);
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 2u);  // its own and the saved console handler

  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\K", false));
  registry.WriteInteger("TimeStampOutputMode", 7);  // no such mode
  EXPECT_THROW(loaded.LoadConfigurationFromRegistry(nullptr, "K"), ERegistryException);
  // With Active removed from the logger's key as well, the load again throws.
  registry.DeleteValue("Active");
  EXPECT_THROW(loaded.LoadConfigurationFromRegistry(nullptr, "K"), ERegistryException);
}

// A load finds a handler by its subkey's name: every name a key can carry comes back, and one
// holding "\" (which would nest its values a key deeper) is refused before the store changes.
TEST_F(RegistryConfiguration, HandlerNamesComeBackOrAreRefusedBeforeTheStoreChanges) {
  // Characters special to INI files, a tab, a leading blank, dots, % and a line break are all
  // legal in a subkey's name.
  for (const std::string name : {"a=b", "[x", "k]", ";c", "a\tb", " lead", "x.y.z", "%25", "q\"", "two\r\nlines"}) {
    TQUVCustomLogger logger;
    logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {"/tmp/named"})->SetName(name);
    logger.SaveConfigurationToRegistry("Names");
    TQUVCustomLogger loaded;
    loaded.UnregisterAllOutputHandlers();
    loaded.LoadConfigurationFromRegistry(nullptr, "Names");
    ASSERT_EQ(loaded.ManagedOutputHandlers().size(), 2u) << name;
    EXPECT_EQ(loaded.ManagedOutputHandlers()[1]->Name(), name);
  }
  // The baseline store after the last save of the loop above.
  const std::string before = ReadFile(FFolder / "HKEY_CURRENT_USER.reg");
  for (const std::string name : {"a\\b", "\\", "\\lead", "trail\\"}) {
    TQUVCustomLogger logger;
    // Changing a logger value shows that the refusal comes before any of the logger's values are
    // written.
    logger.SetActive(false);
    logger.RegisterOutputHandlerClass(TQUVLoggerTextOutputHandler::StaticClass(), {"/tmp/named"})->SetName(name);
    EXPECT_THROW(logger.SaveConfigurationToRegistry("Names"), ERegistryException) << name;
    EXPECT_EQ(ReadFile(FFolder / "HKEY_CURRENT_USER.reg"), before) << name;
  }
}

// A save removes stale Managed subkeys of its key but leaves the key's other subkeys.
TEST_F(RegistryConfiguration, ASaveReplacesTheLoggersSubkeysAndKeepsOthers) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\K\\Managed.7.TQUVLoggerConsoleOutputHandler", true));
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\K\\Other", true));
  TQUVCustomLogger logger;
  logger.SaveConfigurationToRegistry("K");
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\K", false));
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"Managed.0.TQUVLoggerConsoleOutputHandler", "Other"}));
}

TEST_F(RegistryConfiguration, AKeyThatCannotBeCreatedFailsTheSave) {
  // Pointing QUV_REGISTRY_DIR at a regular file leaves the store no place to create keys, so both
  // a logger's save and a handler's own save must throw.
  WriteFile(FFolder / "file", "x");
  ::setenv("QUV_REGISTRY_DIR", (FFolder / "file").c_str(), 1);
  TQUVCustomLogger logger;
  EXPECT_THROW(logger.SaveConfigurationToRegistry("K"), ERegistryException);
  EXPECT_THROW(logger.ManagedOutputHandlers()[0]->SaveConfigurationToRegistry("\\SOFTWARE\\K"), ERegistryException);
}

// A damaged store ends a load or a save with its error and is left as it is.
TEST_F(RegistryConfiguration, ADamagedStoreFailsTheLoadAndTheSave) {
  TQUVCustomLogger logger;
  logger.SaveConfigurationToRegistry("K");
  const auto store = FFolder / "HKEY_CURRENT_USER.reg";
  // A section header of 100000 backslashes is appended to damage the store.
  const std::string damaged = ReadFile(store) + "[" + std::string(100 * 1000, '\\') + "]\n";
  WriteFile(store, damaged);
  TQUVCustomLogger loaded;
  EXPECT_THROW(loaded.LoadConfigurationFromRegistry(nullptr, "K"), os::ERegistryStoreDamaged);
  // The failed load adds nothing; only the logger's own console handler remains.
  EXPECT_EQ(loaded.ManagedOutputHandlers().size(), 1u);
  EXPECT_THROW(logger.SaveConfigurationToRegistry("K"), os::ERegistryStoreDamaged);
  // The failed save leaves the damaged file exactly as it was.
  EXPECT_EQ(ReadFile(store), damaged);
}

// A handler on its own saves under the given key with .<class>.<name> appended, and another
// handler of the same class and name finds that subkey from the same base key.
TEST_F(RegistryConfiguration, AHandlerSavesAndLoadsItsOwnKey) {
  TQUVLoggerTextOutputHandler handler("/tmp/own.log");
  handler.SetName("N");
  handler.SaveConfigurationToRegistry("\\SOFTWARE\\Own\\H");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\SOFTWARE\\Own\\H.TQUVLoggerTextOutputHandler.N"));
  EXPECT_EQ(registry.ReadString("FileName"), "/tmp/own.log");
  TQUVLoggerTextOutputHandler other("/tmp/other.log");
  other.SetName("N");
  other.LoadConfigurationFromRegistry("\\SOFTWARE\\Own\\H");
  EXPECT_EQ(other.FileName(), "/tmp/own.log");
}

// A client whose port has no listener still loads, its client object created but not connected;
// own console, saved console and the client make three.
TEST_F(RegistryConfiguration, ATCPClientHandlerLoadsWhileNothingAnswers) {
  const uint16_t freePort = TTestListener().Port();
  TTestLogger logger;
  auto client = UnstartedHandler<TQUVLoggerTCPClientOutputHandler>();
  client->SetPort(freePort);
  logger.AddManagedOutputHandler(std::move(client));
  logger.SaveConfigurationToRegistry("TCP");

  TQUVCustomLogger loaded;
  loaded.LoadConfigurationFromRegistry(nullptr, "TCP");
  const auto handlers = loaded.ManagedOutputHandlers();
  ASSERT_EQ(handlers.size(), 3u);
  auto* tcp = dynamic_cast<TQUVLoggerTCPClientOutputHandler*>(handlers[2]);
  ASSERT_NE(tcp, nullptr);
  EXPECT_EQ(tcp->Port(), freePort);
  EXPECT_EQ(tcp->Mode(), tcpohmClient);
  ASSERT_NE(tcp->Client(), nullptr);
  EXPECT_FALSE(tcp->Client()->Connected());
}

}  // namespace
