// The program block and the options, settings and command line of the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/MainThreadQueue.h"
#include "tests/viewer/ViewerTestSupport.h"

int LogViewerMain();  // viewer/LogViewer.cpp's main, compiled in under this name

namespace viewer::test {
namespace {

// Runs the viewer's own main function with a command line and, while its event loop runs, acts on
// and then closes its main form.
class ProgramTest : public ViewerTest {
 protected:
  // Runs the program with these arguments; AWhileRunning gets its main form once the event
  // loop runs, and the form is closed after it.
  int Run(std::vector<std::string> AArguments, std::function<void(TForm112&)> AWhileRunning = nullptr) {
    // Argument 0 is the program path, as in a real command line.
    AArguments.insert(AArguments.begin(), kProgram);
    rtl::SetParams(std::move(AArguments));
    // The closure runs only once the event loop is running; closing the form ends LogViewerMain.
    rtl::TThread::ForceQueue([&] {
      auto* form = dynamic_cast<TForm112*>(fmx::Application().MainForm());
      // When the program showed its help and made no form, the closure does nothing.
      if (!form) return;
      if (AWhileRunning) AWhileRunning(*form);
      form->Close();
    });
    return LogViewerMain();
  }
};

TEST_F(ProgramTest, HelpShowsTheUsageTextAndNoWindow) {
  // The rule is 51 dashes, as long as the title line.
  const std::string rule(51, '-');
  const std::string usage = "QUV Logging TCP Client Command Line Parameter Usage\r\n" + rule +
                            "\r\n/H = Define Host\r\n     Ex: /H\"127.0.0.1\"\r\n/P = Define Port\r\n"
                            "     Ex: /P\"8887\"\r\n/A = Auto connection\r\n/M = Manual connection\r\n"
                            "/C = Hide configuration page\r\n" + rule + "\r\n";
  const std::vector<std::vector<std::string>> cases = {
      {"/?"}, {"help"}, {"HeLp"}, {"/HELP"}, {"/help"}, {"/h10.0.0.5", "/?x"}, {"helper"}};
  for (const std::vector<std::string>& args : cases) {
    Messages.clear();
    MessageTitles.clear();
    EXPECT_EQ(Run(args), 0);
    ASSERT_EQ(Messages.size(), 1u) << args[0];
    EXPECT_EQ(Messages[0], usage);
    EXPECT_EQ(MessageTitles[0], "LogViewer") << "the program's name";
    EXPECT_EQ(fmx::Application().MainForm(), nullptr);
    // No settings file means no form ran, since a form creates one at start.
    EXPECT_FALSE(std::filesystem::exists(ConfigFile())) << "a form ran and saved its settings";
  }
}

TEST_F(ProgramTest, OptionsConnectThereAndAreSavedAtExit) {
  // Lower-case options, against the test's own server.
  bool connected = false;
  // Lower-case option letters work; /a connects at start.
  Run({"/h127.0.0.1", "/p" + Port(), "/a"}, [&](TForm112& F) {
    connected = WaitFor([&] { return Server.ConnectionCount() == 1 && F.QUVFMXToolBarButton2->Enabled(); });
    EXPECT_FALSE(F.QUVFMXToolBarButton1->Enabled());
  });
  EXPECT_TRUE(connected);
  // After the form closed, the connection is gone.
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0; })) << "the worker was joined at exit";
  rtl::TMemIniFile ini(ConfigFile());
  EXPECT_EQ(ini.ReadString("Configuration", "Host", ""), "127.0.0.1");
  EXPECT_EQ(ini.ReadString("Configuration", "Port", ""), Port());
  EXPECT_EQ(ini.ReadString("Configuration", "AutoConnect", ""), "1");

  // Another address, not connected to (tests stay on the loopback): kept and saved as given.
  Run({"/H\"10.0.0.5\"", "/p9000", "/A", "/m"}, [](TForm112& F) {
    EXPECT_EQ(F.Host(), "10.0.0.5");
    EXPECT_EQ(F.Port(), 9000);
    EXPECT_FALSE(F.AutoConnect());
  });
  rtl::TMemIniFile again(ConfigFile());
  EXPECT_EQ(again.ReadString("Configuration", "Host", ""), "10.0.0.5");
  EXPECT_EQ(again.ReadString("Configuration", "Port", ""), "9000");
  EXPECT_EQ(again.ReadString("Configuration", "AutoConnect", ""), "0");
}

TEST_F(ProgramTest, WithoutASettingsFileTheDefaultsAreUsedItIsMadeEmptyAtStartAndWrittenAtExit) {
  ASSERT_FALSE(std::filesystem::exists(ConfigFile()));
  Run({}, [this](TForm112& F) {
    EXPECT_TRUE(std::filesystem::exists(ConfigFile())) << "while the viewer runs";
    // Created empty at start; the settings are written only at exit.
    EXPECT_EQ(ReadAll(ConfigFile()), "");
    EXPECT_EQ(F.Host(), "127.0.0.1");
    EXPECT_EQ(F.Port(), 8887);
    EXPECT_FALSE(F.AutoConnect());
    EXPECT_FALSE(F.Connecting());
    EXPECT_EQ(F.QUVFMXIPEdit1->IPAddress(), "127.0.0.1");
    EXPECT_EQ(F.SpinBox1->Value(), 8887);
  });
  // At exit the defaults are written in one section.
  EXPECT_EQ(ReadAll(ConfigFile()), "[Configuration]\nHost=127.0.0.1\nPort=8887\nAutoConnect=0\n");
}

TEST_F(ViewerTest, APortThatIsNoPortLeavesTheOneOfTheSettings) {
  {
    rtl::TMemIniFile ini(ConfigFile());
    ini.WriteString("Configuration", "Port", "7000");
    ini.UpdateFile();
  }
  // Non-numbers, values above 65535, negatives, empty quotes and decimals are ignored; the stored
  // 7000 stays.
  for (const char* option : {"/Pabc", "/p70000", "/p-1", "/P\"\"", "/p12.5"})
    EXPECT_EQ(Open({option}).Port(), 7000) << option;
  // Outside 0..65535 in the settings file is no port either.
  for (const char* stored : {"65536", "-5", "x"}) {
    // The form is destroyed first so its exit save does not overwrite the value written next.
    Form.reset();
    rtl::TMemIniFile ini(ConfigFile());
    ini.WriteString("Configuration", "Port", stored);
    ini.UpdateFile();
    // An invalid stored port falls back to the default 8887.
    EXPECT_EQ(Open().Port(), 8887) << stored;
  }
  Form.reset();
  // 65535, the top of the range, is accepted, quotes and all.
  EXPECT_EQ(Open({"/P\"65535\""}).Port(), 65535);
}

TEST_F(ViewerTest, SettingsAreReadAndTheCommandLineOverridesThem) {
  {
    rtl::TMemIniFile ini(ConfigFile());
    ini.WriteString("Configuration", "Host", "192.168.1.7");
    ini.WriteString("Configuration", "Port", "9100");
    ini.WriteString("Configuration", "AutoConnect", "0");
    ini.UpdateFile();
  }
  // A word that is not an option is skipped, and of two /P options the last one counts.
  TTestForm& form = Open({"/P9200", "ignored", "/P9300"});
  EXPECT_EQ(form.Host(), "192.168.1.7");
  EXPECT_EQ(form.Port(), 9300);  // the later parameter wins
  EXPECT_EQ(form.QUVFMXIPEdit1->IPAddress(), "192.168.1.7");
  EXPECT_EQ(form.SpinBox1->Value(), 9300);
  EXPECT_FALSE(form.CheckBox8->IsChecked());
}

TEST_F(ViewerTest, SlashCHidesTheConfigurationTab) {
  EXPECT_TRUE(Open().TabItem2->Visible());
  Form.reset();
  TTestForm& form = Open({"/c"});
  EXPECT_FALSE(form.TabItem2->Visible());
  // The configuration tab is hidden, and the logger view stays the active tab.
  EXPECT_EQ(form.TabControl1->ActiveTab(), form.TabItem1);
}

TEST_F(ViewerTest, AHostNameTheAddressEditCannotShowIsKeptUsedAndSaved) {
  TTestForm& form = Open({"/hlocalhost", "/p" + Port(), "/a"});
  // A host name the address edit cannot show is still kept as the host and used for the
  // connection.
  EXPECT_EQ(form.Host(), "localhost");
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1; })) << "connected to localhost";
  Form.reset();
  rtl::TMemIniFile ini(ConfigFile());
  EXPECT_EQ(ini.ReadString("Configuration", "Host", ""), "localhost");
  // The user's own edit does write the host.
  TTestForm& again = Open({"/m"});
  EXPECT_EQ(again.Host(), "localhost");
  // An address entered in the edit replaces the stored host.
  again.QUVFMXIPEdit1->SetIPAddress("10.1.2.3");
  EXPECT_EQ(again.Host(), "10.1.2.3");
}

TEST_F(ViewerTest, TheSettingsFileIsNamedAfterTheProgram) {
  struct TCase {
    const char* Program;
    const char* File;
  } cases[] = {{"/opt/quv/LogViewer", "LogViewer.config"},
               {"/opt/quv/LogViewer.exe", "LogViewer.config"},
               {"/opt/quv/log.viewer.bin", "log.viewer.config"}};
  for (const TCase& c : cases) {
    rtl::SetParams({c.Program});
    TTestForm form(nullptr);
    EXPECT_EQ(form.GetConfigFileName(), File(c.File)) << c.Program;
  }
}

}  // namespace
}  // namespace viewer::test
