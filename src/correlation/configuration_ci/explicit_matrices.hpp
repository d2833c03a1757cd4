// Explicit Hamiltonian matrices of the configuration-list CI (E0 not
// included): dense packed matrices over a prefix of a list (the reference
// space, the first class), and the whole matrix as a list of elements on the
// record store for the record-store eigensolver.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Entry of "ci.HI": a connected element H(i, j), i <= j.
struct GciElement {
  double value;
  int32_t i, j;
};
static_assert(sizeof(GciElement) == 16);

// Packed lower triangle (n(n+1)/2 doubles, written by the master at offset 0
// of out) over the first n configurations of record conf (La + Lb ints each),
// with the integrals of the first mo orbitals of the records one and two. Collective.
void gci_Hnn(const char* out, const char* one, const char* two, const char* conf, int mo, int La, int Lb, int n);
// The same over spin orbitals, configurations of ne entries.
void gsci_Hnn(const char* out, const char* one, const char* two, const char* conf, int mo, int ne, int n);

// Connection tables of the virtual strings in one new arena block (freed
// through pointers[0]): table u + 6v, for a class of kind u below one of kind
// v, has a row per string of kind v listing counts[u + 6v] strings of kind u,
// ascending: the strings nested with it spin by spin (u != v) or differing
// from it by at most one orbital (u = v). The other tables are null, count 1.
void gci_iv1(int32_t** pointers, int32_t* counts, int Nv);

// Every connected element of the whole space into record HI of each process
// (an int64 count at offset 0, then the entries from offset 8), the pairs
// dealt by j mod Nproc; prints a line per pair of classes with its summed
// count. HI becomes the newest record of the store. Collective.
void gci2_HI(const char* HI, const char* Fm, const char* Rmm, const char* Kn, const char* Ko, const int32_t* NT,
             const int32_t* NTo, const ExcitationClass* classes, int Nm, int La, int Lb, int Nv, int nclass);

}  // namespace qv
