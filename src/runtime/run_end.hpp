// The end of a run: the usage report and the orderly exit, which any stage
// may call (a test bench that has done its job ends the run here).
#pragma once

namespace qv {

// The report's name for the line that says it could not be written
// (standard output until the report is bound to a file); a stop then gives
// its reason on standard error as well (set_stop_echo).
void set_report_name(const char* name);
// Master: stops with one line on standard error when the report could not
// be written (a full device, a write error), with the system's reason.
void check_report();
// Memory of every process (flag 0: in use now, else the peak), master prints.
void memused(int flag);
// The usage report: memory, disk, messages, processor and real time.
void used();
// Orderly early end: usage report, end of the group, exit with status
// (collective: every process calls it).
[[noreturn]] void finish(int status);

}  // namespace qv
