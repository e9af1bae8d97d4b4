// Every file handler's entry is in its file whole or not at all: a write that the file system
// cuts off (a file size limit stands in for a full disk) is taken back, and a file that a
// killed writer left with a torn last entry is mended when it is opened.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingTextOutputHandler.h"
#include "platform/rtl/Exceptions.h"
#include "tests/logging/FileSizeLimit.h"
#include "tests/logging/TempFolderTest.h"

namespace {

// A host's own file handler: one line per entry.
class TValueFileHandler : public TQUVLoggerCustomFileOutputHandler {
 public:
  using TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler;

 protected:
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override {
    AText += AOutputInformation.ValueOutput + "\r\n";
  }
};

TQUVLoggerOutputInformation Entry(int ANumber, size_t ASize = 0) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.Outputs = {loTimeStamp, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[12/14/2026 16:20:05]";
  info.LogLevelOutput = "[Info]";
  info.NameOutput = "[Name: n" + std::to_string(ANumber) + "]";
  info.ValueOutput = "[Value: " + std::to_string(ANumber) + std::string(ASize, 'x') + "]";
  info.TypeOutput = "[Type: string]";
  info.ID = std::to_string(ANumber);
  return info;
}

struct THandlerKind {
  const char* Name;
  const char* FileName;  // of the page for the HTML handler
  const char* OutputName;  // the file the entries go to
  std::function<std::unique_ptr<TQUVLoggerCustomFileOutputHandler>(const std::string&)> Make;
};

const THandlerKind kKinds[] = {
    {"text", "a.log", "a.log", [](const std::string& F) { return std::make_unique<TQUVLoggerTextOutputHandler>(F); }},
    {"CSV", "a.csv", "a.csv", [](const std::string& F) { return std::make_unique<TQUVLoggerCSVOutputHandler>(F); }},
    {"HTML table", "a.html", "a.js",
     [](const std::string& F) { return std::make_unique<TQUVLoggerHTMLOutputHandler>(F); }},
    {"HTML plain", "a.html", "a.js",
     [](const std::string& F) { return std::make_unique<TQUVLoggerHTMLOutputHandler>(F, "a.js", ohmPlain); }},
    {"host's own", "a.txt", "a.txt", [](const std::string& F) { return std::make_unique<TValueFileHandler>(F); }},
};

using WholeEntries = TTempFolderTest;

}  // namespace

TEST_F(WholeEntries, AFullDiskTakesNoPartOfAnEntryAndSpaceFreedGoesOnCleanly) {
  for (const THandlerKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    std::filesystem::create_directories(FFolder / kind.Name / "full");
    std::filesystem::create_directories(FFolder / kind.Name / "whole");
    const std::string output = (FFolder / kind.Name / "full" / kind.OutputName).string();
    auto handler = kind.Make((FFolder / kind.Name / "full" / kind.FileName).string());
    auto twin = kind.Make((FFolder / kind.Name / "whole" / kind.FileName).string());
    auto logged = [&](int ANumber, size_t ASize = 0) {
      handler->Log(Entry(ANumber, ASize));
      twin->Log(Entry(ANumber, ASize));
    };
    for (int i = 0; i < 5; ++i) logged(i);
    const auto before = std::filesystem::file_size(output);
    {
      const TFileSizeLimit full(before + 10);
      // Cut off after 10 bytes, then a long entry cut off at once; each raises, naming the file.
      for (const size_t size : {size_t(0), size_t(20000)}) {
        try {
          handler->Log(Entry(90, size));
          ADD_FAILURE() << "no error";
        } catch (const rtl::EWriteError& e) {
          EXPECT_NE(std::string(e.what()).find("\"" + output + "\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::filesystem::file_size(output), before);
      }
    }
    for (int i = 5; i < 8; ++i) logged(i, i == 6 ? 20000 : 0);
    EXPECT_EQ(ReadFile(output), ReadFile(FFolder / kind.Name / "whole" / kind.OutputName));
  }
}

TEST_F(WholeEntries, AFirstEntryThatFailsLeavesNoHeaderBehind) {
  const std::string file = File("a.csv");
  TQUVLoggerCSVOutputHandler handler(file);
  {
    const TFileSizeLimit full(10);
    EXPECT_THROW(handler.Log(Entry(1)), rtl::EWriteError);
  }
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  handler.Log(Entry(2));
  EXPECT_EQ(ReadFile(file),
            "Date / Time;Level;Name;Value;Type\r\n[12/14/2026 16:20:05];[Info];[Name: n2];[Value: 2];[Type: string]\r\n");
}

TEST_F(WholeEntries, ATornLastEntryIsCutWhenTheFileIsOpened) {
  const struct {
    const char* Name;
    bool HTML;
    std::string Before;  // what a killed writer left
    std::string After;   // once the next entry is in
  } cases[] = {
      {"whole lines stay", false, "a\r\nb\r\n", "a\r\nb\r\n[Value: 1]\r\n"},
      {"a torn line goes", false, "a\r\nb", "a\r\n[Value: 1]\r\n"},
      {"half a line end goes", false, "a\r\nb\r", "a\r\n[Value: 1]\r\n"},
      {"a lone torn line goes", false, std::string(10000, 'b'), "[Value: 1]\r\n"},
      {"a torn line after a long one", false, std::string(10000, 'a') + "\r\nb",
       std::string(10000, 'a') + "\r\n[Value: 1]\r\n"},
      {"whole statements stay", true, "w(\"<pre>a<\\/pre>\");", "w(\"<pre>a<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"a torn statement goes", true, "w(\"<pre>a<\\/pre>\");w(\"<pre>b",
       "w(\"<pre>a<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"an escaped quote ends no statement", true, "w(\"<pre>a<\\/pre>\");\r\nw(\"<pre>b\\\");",
       "w(\"<pre>a<\\/pre>\");\r\nw(\"<pre>[Value: 1]<\\/pre>\");"},
      {"an escaped backslash before the quote does", true, "w(\"<pre>a\\\\\");w(\"<p",
       "w(\"<pre>a\\\\\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"half a line end after a statement goes", true, "w(\"<pre>a<\\/pre>\");\r",
       "w(\"<pre>a<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = File(c.HTML ? "a.js" : "a.log");
    std::filesystem::remove(file);
    {
      std::ofstream out(file, std::ios::binary);
      out << c.Before;
    }
    TQUVLoggerOutputInformation entry = Entry(1);
    entry.Outputs = {loValue};
    if (c.HTML) {
      TQUVLoggerHTMLOutputHandler handler(File("a.html"), "a.js", ohmPlain);
      handler.Log(entry);
    } else {
      TQUVLoggerTextOutputHandler handler(file);
      handler.Log(entry);
    }
    EXPECT_EQ(ReadFile(file), c.After);
  }
}

TEST_F(WholeEntries, ACSVFileCutToNothingGetsItsHeaderAgain) {
  const std::string file = File("a.csv");
  {
    std::ofstream out(file, std::ios::binary);
    out << "Date / Time;Le";
  }
  TQUVLoggerOutputInformation entry = Entry(1);
  entry.Outputs = {loValue};
  TQUVLoggerCSVOutputHandler handler(file);
  handler.Log(entry);
  EXPECT_EQ(ReadFile(file), "Value;\r\n[Value: 1];\r\n");
}
