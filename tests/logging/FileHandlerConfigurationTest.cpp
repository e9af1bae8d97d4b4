// The CSV and HTML handlers' own values through the logger's three configuration forms, and a
// loaded HTML handler keeping the data script of the run that saved it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Streams.h"
#include "tests/logging/ConfigurationTestSupport.h"

namespace {

class FileHandlerConfiguration : public ConfigurationTest {
 protected:
  template <class T>
  static T* Find(TQUVCustomLogger& ALogger) {
    for (auto* handler : ALogger.ManagedOutputHandlers())
      if (auto* found = dynamic_cast<T*>(handler)) return found;
    return nullptr;
  }
};

}  // namespace

TEST_F(FileHandlerConfiguration, DelimiterDataNameAndModeComeBackInEveryForm) {
  rtl::TMemoryStream stream;
  const struct {
    const char* Form;
    std::function<void(TQUVCustomLogger&)> Save, Load;
  } forms[] = {
      {"INI", [&](TQUVCustomLogger& L) { L.SaveConfigurationToFile(File("c.ini")); },
       [&](TQUVCustomLogger& L) { L.LoadConfigurationFromFile(nullptr, File("c.ini")); }},
      {"registry", [](TQUVCustomLogger& L) { L.SaveConfigurationToRegistry("FileHandlers"); },
       [](TQUVCustomLogger& L) { L.LoadConfigurationFromRegistry(nullptr, "FileHandlers"); }},
      {"stream", [&](TQUVCustomLogger& L) { L.SaveConfigurationToStream(stream); },
       [&](TQUVCustomLogger& L) {
         stream.SetPosition(0);
         L.LoadConfigurationFromStream(nullptr, stream);
       }},
  };
  for (const auto& form : forms) {
    std::filesystem::remove(File("page.js"));
    {
      TQUVCustomLogger saved;
      saved.UnregisterAllOutputHandlers();
      saved.RegisterOutputHandlerClass(TQUVLoggerCSVOutputHandler::StaticClass(), {File("rows.csv"), ','});
      saved.RegisterOutputHandlerClass(TQUVLoggerHTMLOutputHandler::StaticClass(),
                                       {File("page.html"), "page.js", ohmTableFilter});
      saved.Info("from the saving run");
      form.Save(saved);
    }
    ASSERT_TRUE(std::filesystem::exists(File("page.js"))) << form.Form;
    TQUVCustomLogger loaded;
    loaded.UnregisterAllOutputHandlers();
    form.Load(loaded);
    auto* csv = Find<TQUVLoggerCSVOutputHandler>(loaded);
    auto* html = Find<TQUVLoggerHTMLOutputHandler>(loaded);
    ASSERT_TRUE(csv && html) << form.Form;
    EXPECT_EQ(csv->Delimiter(), ',') << form.Form;
    EXPECT_EQ(csv->FileName(), File("rows.csv")) << form.Form;
    EXPECT_EQ(html->DataName(), "page.js") << form.Form;
    EXPECT_EQ(html->Mode(), ohmTableFilter) << form.Form;
    // The mode read while loading differs from the constructor's, yet the data script stays.
    EXPECT_TRUE(std::filesystem::exists(File("page.js"))) << form.Form;
    // A host's change of the mode still clears it.
    html->SetMode(ohmPlain);
    EXPECT_FALSE(std::filesystem::exists(File("page.js"))) << form.Form;
  }
}

TEST_F(FileHandlerConfiguration, RegistryValuesMissing) {
  TQUVLoggerHTMLOutputHandler html(File("page.html"), "page.js", ohmPlain);
  TQUVLoggerCSVOutputHandler csv(File("rows.csv"), '|');
  html.SaveConfigurationToRegistry("\\SOFTWARE\\Missing");
  csv.SaveConfigurationToRegistry("\\SOFTWARE\\Missing");
  os::TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(html.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  registry.DeleteValue("DataName");
  ASSERT_TRUE(registry.OpenKey(csv.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  registry.DeleteValue("Delimiter");
  // A missing delimiter leaves it; a missing data name reads empty, and the handler then
  // writes nothing.
  TQUVLoggerCSVOutputHandler csvLoaded;
  csvLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing");
  EXPECT_EQ(csvLoaded.Delimiter(), ';');
  TQUVLoggerHTMLOutputHandler htmlLoaded(File("other.html"));
  htmlLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing");
  EXPECT_EQ(htmlLoaded.DataName(), "");
  EXPECT_EQ(htmlLoaded.Mode(), ohmPlain);
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  EXPECT_NO_THROW(htmlLoaded.Log(info));
  // A missing mode fails the load.
  ASSERT_TRUE(registry.OpenKey(html.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  registry.DeleteValue("Mode");
  EXPECT_THROW(htmlLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing"), os::ERegistryException);
}
