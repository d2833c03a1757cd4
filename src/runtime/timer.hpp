// Named timers: CPU time of every process, their sum and wall time.
#pragma once

namespace qv {

constexpr int kMaxTimers = 127;
constexpr int kTimerNameBytes = 32;

// op: '-' start (after a barrier), '+' stop, '0' reset, 'r' read and print,
// 'T' wall seconds, anything else read. Collective with a name; a null name
// with 'r' prints every timer since creation (master only, no messages).
double timer(const char* name, int op);
// One report line for a row of Nproc CPU values, their sum and the wall time.
void timer_r(const char* name, const double* row);

}  // namespace qv
