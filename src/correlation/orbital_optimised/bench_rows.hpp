// What the method rows of the words "RN_<method>", "SN_<method>",
// "UN_<method>" and "RM_<method>" run: the check before the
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

// The spin-orbital ("SN_") and unrestricted ("UN_") benches: the same
// refusals (any reference; a word the spin-orbital bench does not know), a
// method not built yet stops as not available; they print only.
void sn_bench_check(const MethodStep& s);
int sn_bench_run(const MethodStep& s);
void un_bench_check(const MethodStep& s);
int un_bench_run(const MethodStep& s);

// The magnetic bench ("RM_HF"): refuses more than one process, direct
// integrals, an open shell, another method word, a gradient and arrays the
// memory cannot hold; after the SCF makes the moment integrals, runs the
// bench on the master and frees them. It prints only.
void rm_bench_check(const MethodStep& s);
int rm_bench_run(const MethodStep& s);

}  // namespace qv
