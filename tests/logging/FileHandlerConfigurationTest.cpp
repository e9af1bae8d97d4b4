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
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Streams.h"
#include "tests/logging/ConfigurationTestSupport.h"

namespace {

class FileHandlerConfiguration : public ConfigurationTest {
 protected:
  // Returns the first managed handler whose dynamic type is T, or null when there is none; used to
  // reach the handlers a load created.
  template <class T>
  static T* Find(TQUVCustomLogger& ALogger) {
    for (auto* handler : ALogger.ManagedOutputHandlers())
      if (auto* found = dynamic_cast<T*>(handler)) return found;
    return nullptr;
  }
};

}  // namespace

TEST_F(FileHandlerConfiguration, DelimiterDataNameAndModeComeBackInEveryForm) {
  // One stream is shared by the stream form's save and load lambdas, so the load must rewind it.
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
         // Saving leaves the position at the end, and a load from there would find no data.
         stream.SetPosition(0);
         L.LoadConfigurationFromStream(nullptr, stream);
       }},
  };
  for (const auto& form : forms) {
    // Removed first so that each form shows the saving run writing the data script itself.
    std::filesystem::remove(File("page.js"));
    {
      // Scoped so that the saving logger and its handlers are destroyed before the load starts.
      TQUVCustomLogger saved;
      saved.UnregisterAllOutputHandlers();
      // A delimiter outside ASCII checks that non-ASCII text survives every form.
      saved.RegisterOutputHandlerClass(TQUVLoggerCSVOutputHandler::StaticClass(), {File("rows.csv"), u'\u20AC'});
      saved.RegisterOutputHandlerClass(TQUVLoggerHTMLOutputHandler::StaticClass(),
                                       {File("page.html"), "page.js", ohmTableFilter});
      // Logging an entry makes the HTML handler write page.js before the configuration is saved.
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
    EXPECT_EQ(csv->Delimiter(), u'\u20AC') << form.Form;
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

TEST_F(FileHandlerConfiguration, TheDelimiterIsOneCharacterUTF8InTheTextStoresAndWideInTheStream) {
  const struct {
    char16_t Delimiter;
    std::string Text;
    std::string StreamValue;
    // The INI value defaults to Text; only the tab case gives its own, quoted value.
    std::string IniValue = Text;  // a blank at either end goes in quotes
  } cases[] = {{u';', ";", std::string("\x06\x01;", 3)},
               {u'\u00A7', "\xC2\xA7", std::string("\x12\x01\0\0\0\xA7\0", 7)},
               {u'\u20AC', "\xE2\x82\xAC", std::string("\x12\x01\0\0\0\xAC\x20", 7)},
               {u'\t', "\t", std::string("\x06\x01\t", 3), "\"\t\""},
               {u'a', "a", std::string("\x06\x01" "a", 3)}};
  for (const auto& c : cases) {
    // A printable form of the expected text for failure messages, since raw bytes such as a tab
    // are hard to read.
    const std::string text = testing::PrintToString(c.Text);
    TQUVLoggerCSVOutputHandler saved(File("rows.csv"), c.Delimiter);
    saved.SaveConfigurationToFile(File("d.ini"), "S");
    // Searching between line ends requires the value to fill the whole line after "Delimiter=".
    EXPECT_NE(ReadFile(File("d.ini")).find("\nDelimiter=" + c.IniValue + "\n"), std::string::npos) << text;
    saved.SaveConfigurationToRegistry("\\SOFTWARE\\Delimiters");
    os::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(saved.ConfigurationSection("\\SOFTWARE\\Delimiters"), false));
    EXPECT_EQ(registry.ReadString("Delimiter"), c.Text);
    rtl::TStringStream stream;
    saved.SaveConfigurationToStream(stream);
    const std::string path = "OutputHandler.Delimiter";
    // In the stream, the property path is preceded by its length as one byte and followed by this
    // case's value bytes.
    EXPECT_NE(stream.DataString().find(char(path.size()) + path + c.StreamValue), std::string::npos) << text;

    // Three default handlers are each loaded from one form, and each must get back the saved
    // delimiter.
    TQUVLoggerCSVOutputHandler fromIni, fromRegistry, fromStream;
    fromIni.LoadConfigurationFromFile(File("d.ini"), "S");
    fromRegistry.LoadConfigurationFromRegistry("\\SOFTWARE\\Delimiters");
    stream.SetPosition(0);
    fromStream.LoadConfigurationFromStream(stream);
    for (const auto* loaded : {&fromIni, &fromRegistry, &fromStream}) EXPECT_EQ(loaded->Delimiter(), c.Delimiter) << text;
  }
}

TEST_F(FileHandlerConfiguration, AStoredDelimiterBeyondTheBasicPlaneLeavesTheDelimiterAsItIs) {
  // No one UTF-16 unit holds such a character: half of its pair would be written as U+FFFD.
  const std::string beyond[] = {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80;", "\xF0\x90\x80\x80"};
  // The loads go into default handlers whose delimiter is ';', so ';' instead of the saved '|'
  // shows the stored value was ignored and not just left unread.
  TQUVLoggerCSVOutputHandler saved(File("rows.csv"), u'|');
  saved.SaveConfigurationToFile(File("d.ini"), "S");
  saved.SaveConfigurationToRegistry("\\SOFTWARE\\Beyond");
  for (const std::string& stored : beyond) {
    const std::string text = testing::PrintToString(stored);
    {
      rtl::TMemIniFile ini(File("d.ini"));
      // Overwrites only the delimiter in the saved section, leaving the file name there for the
      // check below.
      ini.WriteString(saved.ConfigurationSection("S"), "Delimiter", stored);
      // Writes the changed INI file to disk before the handlers read it.
      ini.UpdateFile();
    }
    os::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(saved.ConfigurationSection("\\SOFTWARE\\Beyond"), false));
    registry.WriteString("Delimiter", stored);
    TQUVLoggerCSVOutputHandler fromIni, fromRegistry;
    fromIni.LoadConfigurationFromFile(File("d.ini"), "S");
    fromRegistry.LoadConfigurationFromRegistry("\\SOFTWARE\\Beyond");
    EXPECT_EQ(fromIni.Delimiter(), u';') << text;
    EXPECT_EQ(fromRegistry.Delimiter(), u';') << text;
    EXPECT_EQ(fromIni.FileName(), File("rows.csv")) << text;  // the rest of the section is read
  }
}

TEST_F(FileHandlerConfiguration, RegistryValuesMissing) {
  TQUVLoggerHTMLOutputHandler html(File("page.html"), "page.js", ohmPlain);
  TQUVLoggerCSVOutputHandler csv(File("rows.csv"), '|');
  html.SaveConfigurationToRegistry("\\SOFTWARE\\Missing");
  csv.SaveConfigurationToRegistry("\\SOFTWARE\\Missing");
  os::TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(html.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  // The data name is deleted from the HTML section and the delimiter from the CSV section; the
  // mode is deleted later.
  registry.DeleteValue("DataName");
  ASSERT_TRUE(registry.OpenKey(csv.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  registry.DeleteValue("Delimiter");
  // A missing delimiter leaves it; a missing data name reads empty, and the handler then
  // writes nothing.
  TQUVLoggerCSVOutputHandler csvLoaded;
  csvLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing");
  // ';' is the default of a default-constructed handler, kept because the value is missing.
  EXPECT_EQ(csvLoaded.Delimiter(), ';');
  TQUVLoggerHTMLOutputHandler htmlLoaded(File("other.html"));
  htmlLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing");
  EXPECT_EQ(htmlLoaded.DataName(), "");
  EXPECT_EQ(htmlLoaded.Mode(), ohmPlain);
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  // Logging with an empty data name must not throw.
  EXPECT_NO_THROW(htmlLoaded.Log(info));
  // A missing mode fails the load.
  ASSERT_TRUE(registry.OpenKey(html.ConfigurationSection("\\SOFTWARE\\Missing"), false));
  registry.DeleteValue("Mode");
  // Unlike the delimiter and the data name, a missing mode throws the registry exception.
  EXPECT_THROW(htmlLoaded.LoadConfigurationFromRegistry("\\SOFTWARE\\Missing"), os::ERegistryException);
}
