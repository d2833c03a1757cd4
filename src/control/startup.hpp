// Start-up and shutdown of a run.
#pragma once
#include <cstdint>

#include "runtime/run_end.hpp"  // check_report, used, memused, finish

namespace qv {

constexpr int kPathBytes = 1024;

// The "system" group: memory (MB) and disk for the master and the others.
struct SystemSettings {
  int32_t memory[2];
  int32_t disk[2];
  char path[kPathBytes];
};

void setsig();
// Async-signal-safe: the signal line and why the run ended on both streams, store files removed, _exit(1).
void sigh(int signal_number);
// Binds standard input to the deck and standard output to the report.
void setfio(char** names, int count);
// Whether setfio bound the report to a file named on the command line.
bool report_in_file();
void banner();
void hostnam();
// Reads "system", creates the arena and opens the record store; collective.
void prepare();
// The group's verdict on start-up: failure is this process's one-line reason
// or null. Returns when every process succeeded; otherwise the master prints
// the reason of the first process that failed and the group stops. Collective.
void startup_agree(const char* failure);
constexpr int kStartupReasonBytes = 1280;
void defmem(int32_t memory[2], int32_t disk[2], char* path);
// Second values <= 0 (memory) or 0 / of the other sign (disk) take the first.
void fix_system_pairs(SystemSettings& s);

}  // namespace qv
