// One training molecule on the calling process: the reference orbital
// energies and density in its whole basis, and the MBF energy of the shared
// per-element blocks with its gradient and one directional change (Eh).
#pragma once
#include <cstdint>

namespace qv {

// E_ref = sum of the na and nb lowest roots of F c = e S c (packed over N),
// and P (packed per-element blocks) += w times the component-averaged atom
// blocks of the density of those orbitals; rows the atom-element list of
// the Nq atoms.
void mbf_Dm(double* E_ref, double** const* P, const double* F, const double* S, const int32_t* rows, const int32_t* L,
            double w, const int32_t* const* n, int Nq, int N, int na, int nb);
// E of the molecule in the functions c, o (and v) of the blocks C (mode
// odd: core-projected); G (when given) += w dE/dC; with count 1, G2 += w
// times the change of dE/dC along C2.
void mbf_E_1p(double* E, double** const* G, double** const* G2, double** const* C, double** const* C2, const double* F,
              double w, const double* S, const int32_t* rows, const int32_t* L, const int32_t* const* n,
              const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, int Nq, int na, int nb,
              int count, int mode);

}  // namespace qv
