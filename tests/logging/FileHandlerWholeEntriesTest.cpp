// Every file handler's entry is in its file whole or not at all: a write that the file system
// cuts off (a file size limit stands in for a full disk) is taken back, and a file that a
// killed writer left with a torn last entry is mended when it is opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The HTML handler, with the form in which its entries go in first in view.
class TProvisionalHTMLHandler : public TQUVLoggerHTMLOutputHandler {
 public:
  using TQUVLoggerHTMLOutputHandler::TQUVLoggerHTMLOutputHandler;
  std::string Provisional(std::string_view AText) const {
    std::string provisional;
    GetProvisionalText(AText, provisional);
    return provisional;
  }
};

size_t Count(std::string_view AText, std::string_view APart) {
  size_t count = 0;
  for (size_t at = AText.find(APart); at != std::string_view::npos; at = AText.find(APart, at + 1)) ++count;
  return count;
}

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
      // What a kill leaves of an entry that goes in commented out and then comes alive.
      {"a whole commented-out entry comes alive", true, "w(\"<pre>a<\\/pre>\");//\"<pre>b<\\/pre>\");",
       "w(\"<pre>a<\\/pre>\");w(\"<pre>b<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"so does one at the file's start", true, "//\"<pre>b<\\/pre>\");",
       "w(\"<pre>b<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"a torn commented-out entry goes", true, "w(\"<pre>a<\\/pre>\");//\"<pre>b",
       "w(\"<pre>a<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"half a comment mark goes", true, "w(\"<pre>a<\\/pre>\");/", "w(\"<pre>a<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
      {"a row brought half alive comes alive whole", true,
       "w(\"<tr id='1'>\");\r\nw/\"<td><\\/td>\");\r\n//\"<td>x<\\/td>\");\r\n",
       "w(\"<tr id='1'>\");\r\nw(\"<td><\\/td>\");\r\nw(\"<td>x<\\/td>\");\r\nw(\"<pre>[Value: 1]<\\/pre>\");"},
      {"a commented-out entry longer than the tail first read", true,
       "w(\"<pre>a<\\/pre>\");//\"<pre>" + std::string(10000, 'b') + "<\\/pre>\");",
       "w(\"<pre>a<\\/pre>\");w(\"<pre>" + std::string(10000, 'b') + "<\\/pre>\");w(\"<pre>[Value: 1]<\\/pre>\");"},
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

// A kill cuts a write at a page boundary, which may fall after any byte of an entry: that of
// its append (commented out) or of the positioned write that brings it alive.
TEST_F(WholeEntries, AKillAtAnyByteOfAnHTMLEntryLeavesAScriptThatRunsEveryWholeStatement) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node";
  const std::filesystem::path scripts = FFolder / "scripts";
  std::filesystem::create_directories(scripts);
  // Texts that would end a literal, a line or a comment, or look like a statement's start.
  auto tricky = [](int ANumber) {
    TQUVLoggerOutputInformation entry = Entry(ANumber);
    entry.ValueOutput = "q\" \\\" b\\ /\" (\" w(\" // /* \r\n line\xE2\x80\xA8para\xE2\x80\xA9 </script> " +
                        std::to_string(ANumber);
    return entry;
  };
  // By file name: the statements that must run, or 0 for a script that must not compile.
  std::map<std::string, size_t> expected;
  for (const TQUVLoggerHTMLOutputHandlerMode mode : {ohmTable, ohmPlain}) {
    const std::string name = mode == ohmTable ? "table" : "plain";
    const std::filesystem::path folder = FFolder / name;
    std::filesystem::create_directories(folder);
    const std::string data = (folder / "a.js").string();
    std::string before;
    std::string entry;
    std::string provisional;
    {
      TProvisionalHTMLHandler handler((folder / "a.html").string(), "a.js", mode);
      handler.Log(tricky(1));
      handler.Log(tricky(2));
      before = ReadFile(data);
      handler.Log(tricky(3));
      entry = ReadFile(data).substr(before.size());
      provisional = handler.Provisional(entry);
      ASSERT_EQ(provisional.size(), entry.size());
    }
    const size_t statements = Count(before, "w(\"");
    // Where each statement of the entry starts and ends.
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t at = entry.find("w(\""); at != std::string::npos; at = entry.find("w(\"", at + 1)) {
      if (!spans.empty()) spans.back().second = entry.compare(at - 2, 2, "\r\n") == 0 ? at - 2 : at;
      spans.emplace_back(at, entry.size() - (entry.ends_with("\r\n") ? 2 : 0));
    }
    // What one more entry adds, and a new handler that finds the cut entry and mends the file.
    auto logNext = [&](const std::string& AScript) {
      std::ofstream(data, std::ios::binary | std::ios::trunc) << AScript;
      TProvisionalHTMLHandler((folder / "a.html").string(), "a.js", mode).Log(Entry(4));
      return ReadFile(data);
    };
    const size_t next = Count(logNext(before), "w(\"") - statements;
    auto add = [&](const std::string& AName, const std::string& AScript, size_t AStatements) {
      std::ofstream(scripts / AName, std::ios::binary) << AScript;
      expected[AName] = AStatements;
    };
    for (size_t cut = 0; cut <= entry.size(); ++cut) {
      const std::string at = name + "-" + std::to_string(cut);
      // A cut between the two bytes of a comment mark leaves a script a browser refuses, which
      // the next open mends.
      size_t splitMark = 0, alive = 0, whole = 0;
      for (const auto& [start, end] : spans) {
        splitMark += cut == start + 1;
        alive += start + 2 <= cut;
        whole += end <= cut;
      }
      const std::string appended = before + provisional.substr(0, cut);
      add(at + "-append.js", appended, splitMark != 0 ? 0 : statements);
      add(at + "-append-mended.js", logNext(appended), statements + whole + next);
      const std::string brought = before + entry.substr(0, cut) + provisional.substr(cut);
      add(at + "-alive.js", brought, splitMark != 0 ? 0 : statements + alive);
      add(at + "-alive-mended.js", logNext(brought), statements + spans.size() + next);
    }
  }
  FILE* node = ::popen(("node '" QUV_RUN_DATA_SCRIPTS "' '" + scripts.string() + "' 2>&1").c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::map<std::string, std::string> ran;
  char line[4096];
  while (std::fgets(line, sizeof(line), node)) {
    std::string text(line);
    if (text.ends_with('\n')) text.pop_back();
    // The name, and the count or "error".
    const size_t blank = text.find(' ');
    if (blank != std::string::npos) ran[text.substr(0, blank)] = text.substr(blank + 1, text.find(' ', blank + 1) - blank - 1);
  }
  EXPECT_EQ(::pclose(node), 0);
  ASSERT_EQ(ran.size(), expected.size());
  for (const auto& [name, statements] : expected) {
    EXPECT_EQ(ran[name], statements == 0 ? "error" : std::to_string(statements)) << name;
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
