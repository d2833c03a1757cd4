// The end of an iterative method that reached its limit without meeting its
// threshold: such a method gives no result.
#pragma once

namespace qv {

// Prints " <what> not converged in <limit> <unit>: no energy is given as a
// result; raise "<key>" in $<group>" (the advice left out when key is null:
// a fixed limit) and ends the group with status 1, so nothing built on the
// unconverged values reaches the result block or a caller. The iterations
// printed before stay. Called by every process together or by the master
// alone (the others then end with the group).
[[noreturn]] void stop_at_limit(const char* what, int limit, const char* unit, const char* key, const char* group);

// A method at its limit whose caller decides the run's end (an
// optimisation, a path: a scan goes on after a point that failed): prints
// the line on the report and keeps it, so that a run that ends on it
// gives it on standard error too (echo_limit_line). Master only.
void say_at_limit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The last line of say_at_limit, "" when none.
const char* limit_line();
// The kept line on standard error as well, when the report is a file of its
// own (report_in_file, or standard output sent to a file by the shell) and
// standard error is another file; a run ending with status 1 on a method at
// its limit calls it before its end.
void echo_limit_line(bool report_in_file);

}  // namespace qv
