// The two-orbital rotation scan of the bond-orbital test: for every orbital
// pair, atom by atom, the smallest weight a rotated combination can have on
// the atom, and the squared Fock coupling of the pair over a half turn.
#pragma once

#include <cstdint>

namespace qv {

// Master. Prints the tables of every pair of the N orbitals of C (F packed,
// N functions); then e_i = F_ii. x is unused.
void qm_t_mrot(const double* F, const double* C, double* e, const int32_t* offsets, int natoms, double x);
// One atom's entry for the blocks u, v (length n) with threshold x: -1 when
// a + b <= x (nothing stored); else the four values (smallest weight, gap,
// rotation pair) and 1 when the smallest weight is at least x, else 0.
int qm_t_mrot_a(double* out, const double* u, const double* v, int n, double x);
// f^2 and its angle derivative for one rotation (c, sn) of the pair with
// Fock elements (F_jj, F_ii, F_ij).
void qm_t_mrot_f(double* out, const double* fij, double c, double sn);
// The scan of 2n + 1 angles k (pi/2)/n, k = -n .. n, printed after "fg:".
void qm_t_mrot_fn(const double* p1, const double* p2, const double* fij, const double* p4, const double* p5, int n);

}  // namespace qv
