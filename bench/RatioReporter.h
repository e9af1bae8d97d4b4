#pragma once
// The ratio of two benchmarks' medians, printed against a target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Shows the runs as the console reporter does and keeps each benchmark's time per entry: the
// median of its repetitions.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> TimePerEntry;

  void ReportRuns(const std::vector<Run>& AReports) override {
    for (const Run& run : AReports) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 &&
                     !TimePerEntry.count(run.run_name.function_name)))
        TimePerEntry[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(AReports);
  }
};

// ATarget 0: a comparison shown for reference only. APeerCount: the peer's time counts that
// many times (entries of one call beside single entries).
inline void PrintRatio(const TRatioReporter& AReporter, const std::string& AOurs, const std::string& APeer,
                       double ATarget, int APeerCount = 1) {
  auto ours = AReporter.TimePerEntry.find(AOurs);
  auto peer = AReporter.TimePerEntry.find(APeer);
  if (ours == AReporter.TimePerEntry.end() || peer == AReporter.TimePerEntry.end() || peer->second <= 0) return;
  double ratio = ours->second / (peer->second * APeerCount);
  const std::string peerName = APeerCount == 1 ? APeer : std::to_string(APeerCount) + " x " + APeer;
  if (ATarget <= 0) {
    std::printf("ratio %-18s / %-26s = %5.2f  (for reference)\n", AOurs.c_str(), peerName.c_str(), ratio);
    return;
  }
  std::printf("ratio %-18s / %-26s = %5.2f  (target <= %.2f: %s)\n", AOurs.c_str(), peerName.c_str(), ratio, ATarget,
              ratio <= ATarget ? "met" : "missed");
}

