// The browser output handler against a WebSocket client that is not ours: the ws package of
// Node.js, in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/logging/BrowserTestSupport.h"

namespace {

// AText as JSON.stringify writes it.
std::string Json(const std::string& AText) {
  std::string json = "\"";
  for (char c : AText) {
    if (c == '"' || c == '\\')
      json += std::string("\\") + c;
    else if (c == '\r')
      json += "\\r";
    else if (c == '\n')
      json += "\\n";
    else
      json += c;
  }
  return json + "\"";
}

TEST(BrowserWsClient, HandshakeTableRequestAndAnEntry) {
  // Debian keeps its Node.js packages there; a Node.js of another origin does not look there.
  const std::string node = "NODE_PATH=/usr/share/nodejs node";
  if (std::system((node + " -e \"require('ws')\" >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "node with the ws package";
  TQUVLoggerBrowserOutputHandler handler(nullptr, 0);
  const std::string command = node + " '" + QUV_WS_CLIENT_SCRIPT + "' " + std::to_string(handler.BoundPort()) + " 4 2>&1";
  FILE* client = ::popen(command.c_str(), "r");
  ASSERT_NE(client, nullptr);
  std::vector<std::string> lines;
  char line[65536];
  while (std::fgets(line, sizeof(line), client)) {
    lines.emplace_back(line);
    lines.back().pop_back();
    // The answers to "table" are in: the entry that follows restarts the table.
    if (lines.size() == 2) {
      TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
      info.Outputs = {loValue};
      info.ValueOutput = "from the host";
      handler.Log(info);
    }
  }
  EXPECT_EQ(::pclose(client), 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Json("#createtable"));
  EXPECT_EQ(lines[1], Json(BrowserTest::FixedHeader));
  EXPECT_EQ(lines[2], Json("#createtable"));
  EXPECT_TRUE(lines[3].starts_with(R"("<thead>\r\n<tr>\r\n<th></th>\r\n<th id=\"tblHeaderVL\">Value</th>)")) << lines[3];
  EXPECT_NE(lines[3].find("from the host"), std::string::npos);
}

}  // namespace
