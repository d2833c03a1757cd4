// The r^-6 pair block of two atoms with its derivatives by xA, the
// per-function r^-6 coefficients of an atom, and the potential matrix of an
// atom's functions in the field of a unit point charge (from the atom's
// moment list).
#pragma once

namespace qv {

// Na x Nb block (A's function fastest): nder 0 the block, 1 three, 2 six
// derivative blocks. pA, pB: per-shell "ag6" records (width, strength).
void qm_R6ij(double* T, const double* xA, const double* xB, const double* pA, const double* pB, int La, double rc,
             int Lb, int g, int nder);
// v[j^2 .. j^2 + 2j] = the strength of shell j's record.
void qm_c6i(double* v, const double* p, int L);
// N1 x N2 potential matrix (row fastest) of the atom at xF for a unit
// charge at xP; flag 0 one shell set (symmetric), 1 rows of set L1,
// columns of set L2.
void qm_V0ii(double* V, const double* xP, const double* xF, const double* q, int L1, int L2, int flag);
// Prints the matrix, and its largest difference from the same matrix of the
// general two-centre tensor.
void qm_V0ii_test(const double* x1, const double* x2, const double* q, int L1, int L2, int flag);

}  // namespace qv
