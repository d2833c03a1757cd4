// Second-order coupling of the QM model's first shell set to its second
// set: from a coupling vector u (n first-set rows of m second-set values,
// (i, j) at i m + j), the level energies elev (n first-set, then the
// second-set values) and a density D (packed over the first set), the Fock
// part F = -1/2 (T u' + u T'), T = u / d with d_ij = elev[n + j] - elev[i] + g,
// and v = 1/2 d tr(F D) / du; the x members give their first-order changes
// for du and dD. Forms: plain, weighted per group of first-set functions by
// w = 1 / (1 + mean of sum_j (u/d)^2), and atom-diagonal (each atom's first
// set coupled only to its own second set). Energies in hartree.
#pragma once

#include <cstdint>

namespace qv {

// Every element of each group (zero-terminated lengths, from index 0) of
// out becomes the group's mean of in; out may be in.
void qm_sm(double* out, const double* in, const int32_t* groups);
// w = 1 / (w + 1); then, with dw given, dw = -2 w^2 dw with the new w.
void qm_w1(double* w, double* dw, int count);

void qm_F11(double* F, double* v, double* T, const double* D, const double* u, const double* elev, double g, int n,
            int m);
void qm_F11x(double* dF, double* dv, const double* T, const double* D, const double* dD, const double* u, double g,
             const double* du, const double* elev, int n, int m);
void qm_F11w(double* F, double* v, double* T, double* Q, const double* D, const double* u, double g,
             const int32_t* groups, const double* elev, int n, int m);
void qm_F11wx(double* dF, double* dv, const double* T, const double* Q, const double* D, const double* dD, double g,
              const double* u, const double* du, const int32_t* groups, const double* elev, int n, int m);
// Atom-diagonal: one block per atom (its first-set functions off[a] ..
// off[a+1], its second-set functions off[N + a] .. off[N + a + 1] of elev);
// only the atom-diagonal blocks of F, dF are written, of D, dD read.
void qm_F11a(double* F, double* v, double* T, const double* D, const double* u, const double* elev, double g,
             const int32_t* AtomOffsets, int natoms);
void qm_F11ax(double* dF, double* dv, const double* T, const double* D, const double* dD, const double* u, double g,
              const double* du, const double* elev, const int32_t* AtomOffsets, int natoms);

}  // namespace qv
