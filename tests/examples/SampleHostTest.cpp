// The sample host as a log viewer meets it: it waits for the viewer before its tour, so the
// viewer gets every entry, and its picture entry carries a PNG the viewer can decode.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logging/QUVLoggingTCPOutputHandler.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/fmx/Bitmap.h"
#include "platform/net/Socket.h"
#include "platform/rtl/Strings.h"
#include "tests/logging/BrowserTestSupport.h"
#include "tests/platform/os/ChildOutput.h"

namespace {

using quv::test::Finish;
using quv::test::ReadLine;
using quv::test::TChild;

class SampleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = std::filesystem::temp_directory_path() / ("quv_sample_host_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  // Starts the host and its live page on ports of the system's choice, its files and registry
  // store in the temporary folder; its first line is its process id.
  TChild Start(const std::string& AOptions) {
    const std::string command = "echo $$; HOME='" + FFolder.string() + "' XDG_DOCUMENTS_DIR='" + FFolder.string() +
                                "' QUV_REGISTRY_DIR='" + FFolder.string() + "' exec '" + QUV_SAMPLE_HOST + "' 0 " +
                                AOptions + " --browser-port 0";
    return TChild(::popen(command.c_str(), "r"));
  }

  // The port from the host's line that says where it listens.
  static int ReadPort(FILE* AOutput) {
    const std::string text = ReadLine(AOutput);
    const size_t at = text.find("port ");
    return at == std::string::npos ? 0 : rtl::StrToIntDef(text.substr(at + 5, text.find(':', at) - at - 5), 0);
  }

  // Reads records from the host until the connection ends; AOnRecord sees each one.
  static std::vector<TQUVLoggerOutputInformation> Receive(
      int APort, const std::function<void(const TQUVLoggerOutputInformation&)>& AOnRecord = {}) {
    std::vector<TQUVLoggerOutputInformation> records;
    TQUVLoggerTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(APort);
    client.OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation& ARecord) {
      records.push_back(ARecord);
      if (AOnRecord) AOnRecord(ARecord);
    };
    EXPECT_THROW(client.Connect(), net::EConnectionClosed);
    return records;
  }

  std::filesystem::path FFolder;
};

TEST_F(SampleHost, AViewerConnectedDuringTheWaitGetsTheWholeTourWithADecodablePicture) {
  auto host = Start("--wait 60");
  ASSERT_TRUE(host);
  ReadLine(host.get());
  const int port = ReadPort(host.get());
  ASSERT_GT(port, 0);

  // Until the host has logged its tour and closed the connection.
  const std::vector<TQUVLoggerOutputInformation> records = Receive(port);
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.front().ValueOutput.find("Sample host started"), std::string::npos);
  EXPECT_NE(records.back().ValueOutput.find("Sample host done"), std::string::npos);

  const TQUVLoggerOutputInformation* picture = nullptr;
  for (const auto& record : records)
    if (!TQUVLoggerUtils::ExtractPicture(record.ValueOutput).empty()) picture = &record;
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(rtl::UpperCase(picture->Format).find("HEX"), std::string::npos);
  auto bytes = TQUVLoggerUtils::HexStringToByteStream(TQUVLoggerUtils::ExtractPicture(picture->ValueOutput), 2);
  fmx::TBitmap bitmap;
  bitmap.LoadFromStream(bytes.get());
  EXPECT_EQ(bitmap.Width(), 48);
  EXPECT_EQ(bitmap.Height(), 48);
  EXPECT_EQ(bitmap.Pixel(24, 24), 0xFFFFAB23u);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF1E62D0u);
}

TEST_F(SampleHost, InStreamModeTheTourRepeatsUntilTheHostIsStopped) {
  auto host = Start("--wait 60 --stream");
  ASSERT_TRUE(host);
  const pid_t pid = rtl::StrToIntDef(rtl::Trim(ReadLine(host.get())), 0);
  ASSERT_GT(pid, 0);
  const int port = ReadPort(host.get());
  ASSERT_GT(port, 0);

  int tours = 0, ended = 0;
  const auto records = Receive(port, [&](const TQUVLoggerOutputInformation& ARecord) {
    if (ARecord.ValueOutput.find("Sample host started") != std::string::npos && ++tours == 2) ::kill(pid, SIGTERM);
    if (ARecord.ValueOutput.find("Sample host done") != std::string::npos) ++ended;
  });
  // On a busy machine this reader lags, and the host may begin another tour before the stop
  // request reaches it; every tour it begins, it ends, and then it stops.
  EXPECT_GE(tours, 2);
  EXPECT_EQ(ended, tours);
  EXPECT_NE(records.back().ValueOutput.find("Sample host done"), std::string::npos);
  EXPECT_EQ(Finish(host.release()), 0);  // a stop request ends it normally
}

TEST_F(SampleHost, ALivePageConnectedDuringTheWaitGetsTheTour) {
  auto host = Start("--wait 60");
  ASSERT_TRUE(host);
  ReadLine(host.get());
  ASSERT_GT(ReadPort(host.get()), 0);
  const int port = ReadPort(host.get());
  ASSERT_GT(port, 0);
  BrowserTest::TClient page(static_cast<uint16_t>(port));
  page.Open();
  std::string message;
  while (message.find("Sample host done") == std::string::npos) message = page.ReadMessage();
  EXPECT_EQ(Finish(host.release()), 0);
}

TEST_F(SampleHost, AWrongOptionShowsTheUsage) {
  auto host = Start("--wait never");
  ASSERT_TRUE(host);
  ReadLine(host.get());
  EXPECT_EQ(ReadLine(host.get()), "usage: SampleHost [port] [--wait seconds] [--stream] [--browser-port port]\n");
  EXPECT_NE(Finish(host.release()), 0);
}

}  // namespace
