// The doubles a lowest-roots check starts from beside its CIS roots: a
// state led by doubles has little weight on the low CIS roots, and the
// roots that do lead to it may lie far past the check's levels of them
// (C2's 1Delta_g pair of pi^2 -> 3sigma_g^2, reached from CIS roots 12 to
// 16 alone). The doubles of low orbital-energy diagonal that the states
// found hardly hold start it directly, up to the guard's retry bound
// (guard_retry_bound of the states, each by the orbital-energy diagonal of
// its configuration of largest weight).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// The doubles start configurations: of the n positions with orbital-energy
// diagonal d (positions not to take: d infinite), those below `bound` whose
// weight held(p) in the states found is below kGuardHeld, ascending in d
// (ties: the first position), in whole degenerate levels (kGuardDegenerate),
// at most `levels` levels of them.
std::vector<int64_t> doubles_starts(const double* d, int64_t n, double bound, int levels,
                                    const std::function<double(int64_t)>& held);

}  // namespace qv
