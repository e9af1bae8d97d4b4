#pragma once
// The ratio of two benchmarks' times, printed against a target.
//
// Two ways to run the compared benchmarks:
//  - RunPairedRounds: every selected benchmark runs once per round, in a new order each round,
//    for at least 15 rounds. The two sides of a ratio are paired round by round, so a change in
//    the machine's load meets both; PrintRatio gives the median of the paired ratios and their
//    spread (lowest, highest).
//  - Google Benchmark's own repetitions (ReportAggregatesOnly): PrintRatio compares medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "InterleavedRuns.h"

// Shows the runs as the console reporter does and keeps each benchmark's time per entry: the
// median of its repetitions or rounds, and each round's time in the order of the rounds.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> TimePerEntry;
  std::map<std::string, std::vector<double>> RoundTimes;
  std::map<std::string, std::string> Units;  // of the times above, by benchmark
  // While rounds run, runs are kept and not shown; ShowRounds prints them once at the end.
  bool CollectRounds = false;

  bool ReportContext(const Context& AContext) override {
    if (shownContext_) return true;
    shownContext_ = true;
    return ConsoleReporter::ReportContext(AContext);
  }

  void ReportRuns(const std::vector<Run>& AReports) override {
    for (const Run& run : AReports) {
      const std::string name = NameOf(run);
      Units[name] = benchmark::GetTimeUnitString(run.time_unit);
      if (CollectRounds) {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
          RoundTimes[name].push_back(run.GetAdjustedRealTime());
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && !TimePerEntry.count(name)))
        TimePerEntry[name] = run.GetAdjustedRealTime();
    }
    if (!CollectRounds) ConsoleReporter::ReportRuns(AReports);
  }

  // One line per benchmark: the median, lowest and highest time of its rounds.
  void ShowRounds() {
    std::printf("%-34s %12s %12s %12s %7s\n", "Benchmark (time per entry)", "median", "lowest", "highest", "rounds");
    for (const auto& [name, times] : RoundTimes) {
      const auto [low, high] = std::minmax_element(times.begin(), times.end());
      const char* unit = Units[name].c_str();
      std::printf("%-34s %9.1f %s %9.1f %s %9.1f %s %7zu\n", name.c_str(), TimePerEntry[name], unit, *low, unit, *high,
                  unit, times.size());
    }
  }

  // The function's name, and its arguments and thread count where it has them
  // ("Threads/threads:4").
  static std::string NameOf(const Run& ARun) {
    std::string name = ARun.run_name.function_name;
    for (const std::string* part : {&ARun.run_name.args, &ARun.run_name.threads})
      if (!part->empty()) name += "/" + *part;
    return name;
  }

  static double Median(std::vector<double> AValues) {
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n == 0 ? 0 : n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
  }

 private:
  bool shownContext_ = false;
};

// Initialises the library and runs the selected benchmarks ARounds times, one repetition each
// round in a shuffled order (the benchmarks set no repetitions of their own); false when the
// command line holds an argument it does not know.
inline bool RunPairedRounds(int argc, char** argv, TRatioReporter& AReporter, int ARounds = 15) {
  if (!InitializeInterleavedRuns(argc, argv)) return false;
  AReporter.CollectRounds = true;
  for (int round = 0; round < ARounds; ++round)
    if (benchmark::RunSpecifiedBenchmarks(&AReporter) == 0) break;
  AReporter.CollectRounds = false;
  for (const auto& [name, times] : AReporter.RoundTimes) AReporter.TimePerEntry[name] = TRatioReporter::Median(times);
  AReporter.ShowRounds();
  benchmark::Shutdown();
  return true;
}

// ATarget 0: a comparison shown for reference only. APeerCount: the peer's time counts that
// many times (entries of one call beside single entries). Where both sides ran in paired
// rounds, the ratio is the median of the rounds' ratios, with their lowest and highest.
inline void PrintRatio(const TRatioReporter& AReporter, const std::string& AOurs, const std::string& APeer,
                       double ATarget, int APeerCount = 1) {
  auto ours = AReporter.TimePerEntry.find(AOurs);
  auto peer = AReporter.TimePerEntry.find(APeer);
  if (ours == AReporter.TimePerEntry.end() || peer == AReporter.TimePerEntry.end() || peer->second <= 0) return;
  const std::string peerName = APeerCount == 1 ? APeer : std::to_string(APeerCount) + " x " + APeer;
  double ratio = ours->second / (peer->second * APeerCount);
  std::string spread;
  auto oursRounds = AReporter.RoundTimes.find(AOurs);
  auto peerRounds = AReporter.RoundTimes.find(APeer);
  if (oursRounds != AReporter.RoundTimes.end() && peerRounds != AReporter.RoundTimes.end()) {
    const size_t n = std::min(oursRounds->second.size(), peerRounds->second.size());
    std::vector<double> ratios;
    for (size_t i = 0; i < n; ++i)
      if (peerRounds->second[i] > 0) ratios.push_back(oursRounds->second[i] / (peerRounds->second[i] * APeerCount));
    if (!ratios.empty()) {
      ratio = TRatioReporter::Median(ratios);
      const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
      char text[64];
      std::snprintf(text, sizeof(text), " [%.2f .. %.2f, %zu rounds]", *low, *high, ratios.size());
      spread = text;
    }
  }
  if (ATarget <= 0) {
    std::printf("ratio %-26s / %-30s = %5.2f%s  (for reference)\n", AOurs.c_str(), peerName.c_str(), ratio,
                spread.c_str());
    return;
  }
  std::printf("ratio %-26s / %-30s = %5.2f%s  (target <= %.2f at the median: %s)\n", AOurs.c_str(), peerName.c_str(),
              ratio, spread.c_str(), ATarget, ratio <= ATarget ? "met" : "missed");
}
