// What the method row of the words "RN_<method>" runs: the check before the
// SCF and the bench after it.
#pragma once

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

// Refuses, with one line, what the restricted bench cannot run: more than
// one process, direct integrals, an unrestricted reference, a method word it
// does not know or one for the other shell, a gradient, arrays the memory
// cannot hold; a method not built yet stops as not available.
void rn_bench_check(const MethodStep& s);
// The bench on the master; e[0] receives the method's energy. Returns 0,
// or -1 for the words that print only ("PRINT", "CIS").
int rn_bench_run(const MethodStep& s);

}  // namespace qv
