#pragma once
// Google Benchmark's initialisation for benchmarks compared side by side: repetitions of
// different benchmarks interleave unless the command line says otherwise, so that a change in
// the machine's load meets both sides.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Initialises the library; false when the command line holds an argument it does not know.
inline bool InitializeInterleavedRuns(int argc, char** argv) {
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments(argv, argv + argc);
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = int(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Initialises the library, runs the benchmarks the command line selects and shuts it down; the
// program's exit code.
inline int RunInterleavedBenchmarks(int argc, char** argv) {
  if (!InitializeInterleavedRuns(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
