// The task ORIENT and its parts: face-to-face placements of two rigid
// molecules at their docking sites, the FREP contact search along the common
// axis, and the prints of the molecules and of the pair structures. Lengths
// in bohr, energies in hartree; site frames 9 doubles, rows X, Y, Z.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// out = (E, dE/dz, d2E/dz2) of the FREP pair repulsion between the nA atoms
// of A and the nB atoms of B (b = 2, c = (p(qA) + p(qB))/2) for a shift of
// all of A along z; zeros when nA or nB is below 1.
void orient_Ez(double* out, const double* XA, const double* XB, const int32_t* qA, const int32_t* qB,
               const double* table, int nA, int nB);
// Moves A by +d/2 and B by -d/2 along z until E = e (|d| <= tol; steps capped
// at dmax, slope floor gmin); z the gap change. 0 converged, -1 otherwise
// (at once, z = 0, when maxit < 1).
int orient_zopt(double* z, double* XA, double* XB, const int32_t* qA, const int32_t* qB, const double* table, double e,
                double tol, double dmax, double gmin, int nA, int nB, int maxit, int print);
// out_i = F' (X_i - x): F with rows Y and Z negated when flip is set, its X
// and Y rows turned by phi about Z.
void orient_tr(double* out, const double* X, const double* x, const double* F, int n, int flip, double phi);
// The molecule in angstrom with markers (atomic number 0) for every site:
// the point, the point 2s along the axis and m points at s around it.
void orient_print1(const int32_t* q, const double* X, const double* x, const double* F, const int32_t* m, int n,
                   double s, int nsites);
// The pair as a molecule group in bohr, "/" between A and B.
void orient_print(FILE* f, const int32_t* q, const double* X, const char* title, int nA, int nB);

}  // namespace qv
