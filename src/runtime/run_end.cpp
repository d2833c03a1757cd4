/*
 * Ends a run with its usage report: finish prints it through used, ends the process group and
 * exits with the given status. Every process has to go through used in the same order, because
 * memory marks and processor times travel to process 0 as messages.
 */
#include "runtime/run_end.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

char report_name[1040] = "standard output";

}  // namespace

void set_report_name(const char* name) {
  std::snprintf(report_name, sizeof report_name, "'%s'", name);
  set_stop_echo(name);
}

void check_report() {
  // Cleared so that a stale value is not reported as the reason; it stays 0 when only the stream's
  // sticky error flag tells of the failure.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  int error = errno;
  if (error == 0) {
    // An earlier flush failed and its reason is gone: one more line (the
    // report is incomplete already) asks the device again.
    std::clearerr(stdout);
    std::putchar('\n');
    if (std::fflush(stdout) != 0) error = errno;
  }
  std::fprintf(stderr, "%d: the report to %s could not be written: %s\n", Iproc, report_name,
               error != 0 ? std::strerror(error) : "a write failed");
  std::fflush(stderr);
  stop();
}

void memused(int flag) {
  int64_t mark = 0;
  memm(&mark, 0, flag == 0 ? 'u' : 'v');
  // Rounds down to whole KB: 3145728 bytes give 3072.
  int32_t kb = static_cast<int32_t>(mark >> 10);
  if (master) {
    std::printf(" Memory used = %8d KB\n", kb);
    // Receiving in rank order keeps the lines sorted by process.
    for (int p = 1; p < Nproc; ++p) {
      mpi_message(&kb, 1, kMsgInt32, p, 'r');
      std::printf(" Memory used = %8d KB\n", kb);
    }
    std::fflush(stdout);
  } else {
    mpi_message(&kb, 1, kMsgInt32, 0, 's');
  }
}

void used() {
  if (master) std::printf("\n ============================================================\n\n");
  memused(0);
  diskused();
  parstat();

  // The block is never given back: nothing runs after the report.
  double* cpu = arena_alloc<double>(Nproc + 1);
  // Each process fills only its own slot, so the sum leaves every time unchanged.
  std::fill_n(cpu, Nproc, 0.0);
  cpu[Iproc] = cputime();
  mpi_message(cpu, Nproc, kMsgDouble, 0, '+');
  const double w = walltime();
  if (master) {
    // The extra slot holds the total, so the ratio can pass 100%: 30 s and 50 s within 50 s real
    // time give 160%.
    cpu[Nproc] = 0.0;
    for (int p = 0; p < Nproc; ++p) cpu[Nproc] += cpu[p];
    for (int p = 0; p < Nproc; ++p)
      std::printf("\n CPU  time =%8.2lf sec =%6.2lf min =%5.2lf hr =%8.2lf%%", cpu[p], cpu[p] / 60,
                  cpu[p] / 3600, 100 * cpu[p] / w);
    std::printf("\n REAL time =%8.2lf sec =%6.2lf min =%5.2lf hr\n ratio     =%8.2lf%%\n", w, w / 60, w / 3600,
                100 * cpu[Nproc] / w);
    std::printf("\n date: %s\n", cdate());
    std::fflush(stdout);
  }
  timer(nullptr, 'r');
  if (master) check_report();
}

void finish(int status) {
  used();
  endp();
  std::exit(status);
}

}  // namespace qv
