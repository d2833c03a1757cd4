// Clocks and peaks of the process-group benchmark programs (run under
// mpiexec): each process measures its own, the master reports the largest.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include "runtime/message.hpp"

namespace qv_bench {

// The largest x of all processes, on the master.
inline double largest(double x) {
  qv::mpi_message(&x, 1, qv::kMsgDouble, 0, '>');
  return x;
}

// CPU seconds of this process: on a shared machine wall time measures the
// neighbours as much as the code.
inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The largest resident size of any process so far (MB), on the master.
inline double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return largest(u.ru_maxrss / 1024.0);
}

}  // namespace qv_bench
