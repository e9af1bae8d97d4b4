// The placeholder table of the user's guide, row by row against the formatter: each row's
// placeholder, logged as a format entry of the row's value, writes the row's output.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace {

struct TRow {
  std::string Placeholder, Value, Output;
};

// The text between the backticks of a cell; "(nothing)" is the empty text.
std::string CellText(std::string ACell) {
  const size_t first = ACell.find('`');
  const size_t last = ACell.rfind('`');
  if (first == std::string::npos || last == first) return ACell.find("(nothing)") != std::string::npos ? "" : ACell;
  return ACell.substr(first + 1, last - first - 1);
}

// The rows of the table whose head names the columns Placeholder, Value and Output.
std::vector<TRow> PlaceholderRows(const std::string& AGuide) {
  std::vector<TRow> rows;
  std::istringstream lines(AGuide);
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("| Placeholder | Value | Output |")) {
      inTable = true;
      std::getline(lines, line);  // the rule under the head
      continue;
    }
    if (!inTable) continue;
    if (!line.starts_with("|")) break;
    std::vector<std::string> cells;
    std::istringstream cellStream(line.substr(1));
    for (std::string cell; std::getline(cellStream, cell, '|');) cells.push_back(cell);
    if (cells.size() >= 3) rows.push_back({CellText(cells[0]), CellText(cells[1]), CellText(cells[2])});
  }
  return rows;
}

// The values the table names, as C++ would pass them: literals, a vector of ints, a null
// pointer, and the two the guide defines above the table.
struct TValues {
  rtl::TStringStream Bytes{"Hi"};

  std::optional<rtti::TValue> Parse(const std::string& AText) {
    std::smatch match;
    if (AText == "when") return rtti::TValue(rtl::EncodeDateTime(2026, 12, 14, 16, 20, 5, 0));
    if (AText == "&bytes") return rtti::TValue(&Bytes);
    if (AText == "true" || AText == "false") return rtti::TValue(AText == "true");
    if (AText == "rtti::TValue::FromPointer(nullptr)") return rtti::TValue::FromPointer(nullptr);
    if (AText.size() >= 2 && AText.front() == '"' && AText.back() == '"')
      return rtti::TValue(AText.substr(1, AText.size() - 2));
    if (std::regex_match(AText, match, std::regex(R"(std::vector<int>\{(.*)\})"))) {
      std::vector<int> elements;
      std::istringstream list(match[1].str());
      for (std::string element; std::getline(list, element, ',');) elements.push_back(std::stoi(element));
      return rtti::TValue(elements);
    }
    if (std::regex_match(AText, std::regex(R"(\d+u)"))) return rtti::TValue(uint32_t(std::stoul(AText)));
    if (std::regex_match(AText, std::regex(R"(-?\d+\.\d+)"))) return rtti::TValue(std::stod(AText));
    if (std::regex_match(AText, std::regex(R"(-?\d+)"))) return rtti::TValue(std::stoi(AText));
    return std::nullopt;
  }
};

TEST(GuidePlaceholderTable, EveryRowIsWhatTheFormatterWrites) {
  std::ifstream file(QUV_GUIDE);
  std::stringstream guide;
  guide << file.rdbuf();
  const std::vector<TRow> rows = PlaceholderRows(guide.str());
  ASSERT_FALSE(rows.empty()) << "no placeholder table in the guide";

  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.OutputFormats()->SetValueFormat("{%s}");
  std::string written;
  logger.OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation& AEntry) { written = AEntry.ValueOutput; };
  TValues values;
  for (const TRow& row : rows) {
    const std::optional<rtti::TValue> value = values.Parse(row.Value);
    ASSERT_TRUE(value) << "a value the test cannot read: " << row.Value;
    written = "(no entry)";
    logger.InfoFormat(row.Placeholder, {*value});
    EXPECT_EQ(written, row.Output) << row.Placeholder << " of " << row.Value;
  }
}

}  // namespace
