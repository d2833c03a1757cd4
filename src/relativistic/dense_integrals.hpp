// Dense arrays of the stored spinor integrals and the checks of density
// fitting against them (the test words TEST_VNNNN and TEST_VMNN).
//   four-index: (pq|rs) at p + N q + N^2 r + N^3 s, N^4 complex;
//   three-index: (m|ba) at m + M pair, pair = a N + b (full) or
//   a(a+1)/2 + b, b <= a (packed); zeros where the writer kept nothing.
#pragma once

namespace qv {

// The dense four-index array from this process's integral record, summed
// and written on the master. Collective.
void R4nnnnI(const char* dense, const char* integrals);
// The dense three-index array from the fitted index and value records
// (full != 0: every pair, else b <= a); the master prints it under the
// record's name and writes it. Collective.
void rel4_Vmnn1(const char* index, const char* values, const char* dense, int full);
// The dense three-index array (full form) against the fit Coulomb matrices
// of "Molecule", "Basis", "Basis2"; prints them and " max=" of the
// difference (master). Collective.
void test_R4mnn(const char* dense);
// The dense four-index array against sum_mm' (pq|m) V^-1(m, m') (m'|rs);
// prints " max=" of the remainder, the largest fitting error (master).
// Collective.
void test_R4nnnn(const char* dense);

}  // namespace qv
