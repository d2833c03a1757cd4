// The main of a benchmark that runs in a process group, as one process or
// under mpiexec: the drivers it times are collective, so every process runs
// the same benchmarks, but only the master prints and reports.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv_bench {

// Swallows the reports of the other processes.
class SilentReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>&) override {}
};

// setup(argc, argv) sees the arguments left after the benchmark flags and
// opens the arena and the store; banner() prints the master's heading line.
// The master reports through reporter when one is given (the console
// otherwise). The store is closed here.
template <class Setup, class Banner>
int process_main(int argc, char** argv, Setup setup, Banner banner, benchmark::BenchmarkReporter* reporter = nullptr) {
  qv::beginp(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  setup(argc, argv);
  if (qv::master) {
    banner();
    if (reporter != nullptr)
      benchmark::RunSpecifiedBenchmarks(reporter);
    else
      benchmark::RunSpecifiedBenchmarks();
  } else {
    SilentReporter silent;
    benchmark::RunSpecifiedBenchmarks(&silent);
  }
  qv::disk_close();
  qv::endp();
  return 0;
}

}  // namespace qv_bench
