// Intrinsic atomic fragments of the density: each atom owns a spherical
// fragment function, a point's density is shared in proportion to them, and
// the functions are the spherical averages of their own shares. Integrated on
// 75 radial shells per atom whose Lebedev grids are refined where the
// fragments still change. Printers of the fragment moments and profiles.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Print key CHARGE_N (and NEWCHARGE, the same analysis): fragment charges,
// dipoles and quadrupoles of the packed total density of record `density`
// (collective).
void AtPartN(const char* molecule, const char* basis, const char* density);
void NewCharge(const char* molecule, const char* basis, const char* density);
// Angular sizes one step up the ladder 50, 110, 194, 434, 770, 1730, 3074,
// 5810 (src null: all 50, result 0); 1 when some entry cannot step up.
int atpart_nums(int32_t* dst, const int32_t* src, int n);
// This process's contiguous range of the n shells, balanced by point counts.
void atpart_npar(int* start, int* count, const int32_t* nums, int n);
// Points (3 each) and angular weights (summing to 1 per shell) of shells
// start .. start + count - 1, n radial nodes r per atom, in the atom's axes.
void atpart_grid(double* xyz, double* W, const double* coords, const double* r, const int32_t* nums, int start,
                 int count, int n, int natoms);
// rho[p] = max(density of the packed matrix D at point p, floor).
void atpart_densff(double* rho, const double* xyz, const double* D, const BasisBlock* basis, int64_t npts,
                   double floor);
// Tables of charges, dipoles and (L > 1) quadrupoles; results (L + 1)^2 per
// atom: charge, raw dipole (z, x, y), raw quadrupole components (master).
void atpart_print(const int32_t* Z, const double* coords, const double* results, int L, int natoms);
// Radial profiles 4 pi r^2 |P_l| of the projections, lines "plot>" (master).
void atpart_plot(const double* P, const double* r, int L, int n, int natoms);
// Central differences of the fragment integrals' gradients and Hessian
// products (mode >= 0 plain with kl = mode, < 0 squared with kl = -mode - 1,
// 2 the dipole penalty); prints one line per radial value of atom 0.
void atpart_testf(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                  const double* Wt, double s, const double* w, const int32_t* N, int m, int nrad, int n, int lF,
                  int mode, int natoms, int start, int count);

}  // namespace qv
