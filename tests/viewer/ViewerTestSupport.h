#pragma once
// The viewer's form in this process: a temporary documents folder for its settings file, the
// command line it reads, a TCP server of the logging library on 127.0.0.1 with a port the
// system chose, and the messages its dialogs showed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Dialogs.h"
#include "platform/rtl/CommandLine.h"
#include "tests/WaitBound.h"
#include "viewer/ULogViewer.h"

namespace viewer::test {

inline std::string ReadAll(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls a condition of the worker's side without running the event loop (so nothing is
// drained meanwhile); bounded generously, for a loaded machine.
inline bool Eventually(const std::function<bool()>& APredicate) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The name the test's program has; its settings file is "LogViewer.config".
constexpr const char* kProgram = "/opt/quv/LogViewer";

// A record as a host's TCP handler sends it, named (and numbered) AName.
inline TQUVLoggerOutputInformation Record(const std::string& AName, int AIndent = 0,
                                          TQUVLoggerLogLevel ALevel = TQUVLoggerLogLevel::Info) {
  TQUVLoggerOutputInformation r;
  r.LogLevel = ALevel;
  r.Indent = AIndent;
  r.TimeStampOutput = "[12/16/2026 18:00:00]";
  r.ProcessIDOutput = "[4711]";
  r.ThreadIDOutput = "[815]";
  r.NameOutput = AName;
  r.ValueOutput = "[Value: " + AName + "]";
  r.TypeOutput = "[Type: string]";
  r.ID = AName;
  return r;
}

// A form whose row limit and record list a test may lower.
class TTestForm : public TForm112 {
 public:
  using TForm112::TForm112;
  void SetRowLimit(int64_t AValue) { FRowLimit = AValue; }
  void SetPictureBudget(size_t ABytes) { FPictureBudget = ABytes; }
  // The list holds ACount records like ARecord before the worker waits.
  void SetRecordListRoom(const TQUVLoggerOutputInformation& ARecord, size_t ACount) {
    FReceived.SetCapacity(viewer::TReceivedRecord(ARecord).Bytes() * ACount);
  }
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FFolder = std::filesystem::temp_directory_path() /
              ("quv_viewer_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(FFolder);
    std::filesystem::create_directories(FFolder);
    ::setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
    fmx::Application().Initialize();
    fmx::SetDialogAnswerHook([this](fmx::TDialogAnswer& A) { Answer(A); });
    Server.SetBindAddress("127.0.0.1");
    Server.SetDefaultPort(0);
    Server.Start();
  }
  void TearDown() override {
    Form.reset();
    Server.Stop();
    fmx::SetDialogAnswerHook(nullptr);
    rtl::SetParams({});
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::remove_all(FFolder);
  }

  std::string Port() const { return std::to_string(Server.BoundPort()); }
  std::string ConfigFile() const { return (FFolder / "LogViewer.config").string(); }
  std::string File(const std::string& AName) const { return (FFolder / AName).string(); }

  // Creates the form with these command-line arguments.
  TTestForm& Open(std::vector<std::string> AArguments = {}) {
    AArguments.insert(AArguments.begin(), kProgram);
    rtl::SetParams(std::move(AArguments));
    Form = std::make_unique<TTestForm>(nullptr);
    return *Form;
  }
  // The form, connected to the test's server.
  TTestForm& OpenConnected() {
    TTestForm& form = Open({"/h127.0.0.1", "/p" + Port(), "/a"});
    EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1 && form.QUVFMXToolBarButton2->Enabled(); }));
    return form;
  }
  // Handles events until APredicate holds, at most ATimeoutMs.
  static bool WaitFor(const std::function<bool()>& APredicate, int ATimeoutMs = quv::test::BoundMs) {
    return fmx::Application().ProcessMessagesUntil(APredicate, ATimeoutMs);
  }

  // Sends the records and waits until the tree holds ARows rows in all.
  bool SendAndWait(const std::vector<TQUVLoggerOutputInformation>& ARecords, int ARows) {
    for (const TQUVLoggerOutputInformation& r : ARecords) Server.LogOutput(r);
    return WaitFor([&] { return RowCount() == ARows; });
  }
  int RowCount() const { return Form->QUVFMXTreeView1->NodeStructureCount(); }

  // What the dialogs get: file names to choose, and the messages shown.
  std::vector<std::string> FilesToChoose;
  std::vector<std::string> Messages, MessageTitles;

  TQUVLoggerTCPServer Server{nullptr};
  std::unique_ptr<TTestForm> Form;

 private:
  void Answer(fmx::TDialogAnswer& A) {
    if (A.Kind() == "message") {
      Messages.push_back(A.Text());
      MessageTitles.push_back(A.Title());
      A.Press(fmx::mbOK);
    } else if (!FilesToChoose.empty()) {
      A.ChooseFile(FilesToChoose.front());
      FilesToChoose.erase(FilesToChoose.begin());
    } else {
      A.Press(fmx::mbCancel);
    }
  }
  std::filesystem::path FFolder;
};

}  // namespace viewer::test
