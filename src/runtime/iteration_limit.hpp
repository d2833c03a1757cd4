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

}  // namespace qv
