// The HTML handler's table and filter pages holding 100,000 entries (every tenth with three
// nested ones), loaded in headless Chromium: how long the table page's addRowHandlers, the
// filter page's set-up of its filter row, and one change of the level filter take, as the page
// measures them. Each repetition is one Chromium run; after the run, one line per figure gives
// the median against its target.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "tests/logging/HeadlessChromium.h"

namespace {

constexpr int kEntries = 100'000;

void WriteEntries(TQUVLoggerHTMLOutputHandler& AHandler) {
  static constexpr TQUVLoggerLogLevel kLevels[] = {TQUVLoggerLogLevel::Info, TQUVLoggerLogLevel::Debug,
                                                   TQUVLoggerLogLevel::Warning, TQUVLoggerLogLevel::Error};
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.Outputs = {loTimeStamp, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.TypeOutput = "[Type: Integer]";
  int top = 0;
  for (int written = 0; written < kEntries; ++top) {
    const int children = top % 10 == 0 ? 3 : 0;
    for (int child = -1; child < children && written < kEntries; ++child, ++written) {
      info.ID = std::to_string(top) + (child < 0 ? "" : "." + std::to_string(child));
      info.Indent = child < 0 ? 0 : 1;
      info.LogLevel = kLevels[written % 4];
      info.LogLevelOutput = "[" + TQUVLoggerLogLevelHelper::ToString(info.LogLevel) + "]";
      info.NameOutput = "[Name: entry" + std::to_string(written) + "]";
      info.ValueOutput = "[Value: " + std::to_string(written * 7) + "]";
      AHandler.Log(info);
    }
  }
}

// The median of each figure over the repetitions, in milliseconds.
std::map<std::string, std::vector<double>> Figures;

void HTMLPage_100000Entries(benchmark::State& AState) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quv-bench-htmlpage-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    TQUVLoggerHTMLOutputHandler table((folder / "table.html").string(), "table.js", ohmTable);
    TQUVLoggerHTMLOutputHandler filter((folder / "filter.html").string(), "filter.js", ohmTableFilter);
    WriteEntries(table);
    WriteEntries(filter);
  }
  // The pages ran their set-up while loading; it is timed again on the loaded pages (the
  // filter row made first is taken away before).
  std::ofstream(folder / "harness.html") << HeadlessChromium::HarnessPage({"table.html", "filter.html"}, R"(
var t = frame(0), f = frame(1);
out('rows', t.getElementById('tbl').rows.length + ' ' + f.getElementById('tbl').rows.length);
var start = performance.now();
t.defaultView.addRowHandlers();
out('addRowHandlers', performance.now() - start);
f.getElementById('tbl').deleteRow(0);
start = performance.now();
f.defaultView.addRowHandlers();
out('filterSetUp', performance.now() - start);
var select = f.getElementById('tbl').rows[0].cells[2].querySelector('select');
select.value = 'Error';
start = performance.now();
select.dispatchEvent(new Event('change'));
out('filterChange', performance.now() - start);
)");
  std::map<std::string, std::string> results;
  for (auto _ : AState)
    results = HeadlessChromium::Results(HeadlessChromium::DumpDom(folder / "harness.html", folder / "profile", 1800));
  std::filesystem::remove_all(folder);
  const std::string rows = std::to_string(kEntries + 1) + " " + std::to_string(kEntries + 2);
  if (results["rows"] != rows) {
    AState.SkipWithError(("the pages did not load whole: " + results["rows"] + results["error"]).c_str());
    return;
  }
  for (const char* figure : {"addRowHandlers", "filterSetUp", "filterChange"}) {
    const double ms = std::stod(results[figure]);
    AState.counters[std::string(figure) + "_ms"] = ms;
    Figures[figure].push_back(ms);
  }
}

BENCHMARK(HTMLPage_100000Entries)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n");
  for (auto& [figure, values] : Figures) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    std::printf("%-15s %8.1f ms (min %.1f, max %.1f; target <= 1000 ms: %s)\n", figure.c_str(), median, values.front(),
                values.back(), median <= 1000 ? "met" : "missed");
  }
  return 0;
}
