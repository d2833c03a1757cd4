// Local MP2 on the restricted bench: MP2 in pair domains of projected
// atomic orbitals (non-orthogonal virtual space, overlap Svv).
#pragma once
#include <cstdint>

namespace qv {

// Domains from the exchange shares of the atoms, the first guess and the
// iterated amplitudes in the pair domains; prints their Hylleraas energies,
// stores nothing (E not used). offsets: the "n_basis" record (atoms + 1).
void r_E2L(const char* Foo, const char* Fvv, const char* Svv, const char* Rvvoo, const char* offsets, double* E,
           int Natom, int No, int Nv);
// qro(A,i): the share of orbital i's diagonal exchange d(a,i) on the PAOs of
// atom A; mask(a,i) 1 where that share exceeds threshold, else 0.
void rci_qro(double* qro, double* mask, const double* d, const int32_t* offsets, int Natom, int No, double threshold);

}  // namespace qv
