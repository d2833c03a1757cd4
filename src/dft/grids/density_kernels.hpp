// Orbital-basis density kernels at a point: rho = sum D_mu,nu phi_mu phi_nu
// from a packed density matrix D (lower triangle by rows) and the basis values
// of bfval (ncomp doubles per listed function, ascending function numbers),
// with Cartesian derivatives and nuclear derivatives of the listed atoms.
// Nuclear derivatives are 8-double blocks (value, x, y, z, 4 not touched):
// d1 holds 3L blocks (block 3j + d: list position j, direction d); d2 the
// (3L) x (3L) blocks by rows, written where the column atom is at or before
// the row atom. The owner of the point is treated like every other atom.
#pragma once
#include <cstdint>

namespace qv {

// Analysis forms: g (x, y, z), h (xx, xy, yy, xz, yz, zz), t (xxx, xxy, xyy,
// yyy, xxz, xyz, yyz, xzz, yzz, zzz); ncomp at least 1, 4, 10, 20.
void dens0bb(double* rho, const double* D, const double* values, const int32_t* index, int ncomp, int n);
void dens1bb(double* rho, double* g, const double* D, const double* values, const int32_t* index, int ncomp, int n);
void dens2bb(double* rho, double* g, double* h, const double* D, const double* values, const int32_t* index,
             int ncomp, int n);
void dens3bb(double* rho, double* g, double* h, double* t, const double* D, const double* values,
             const int32_t* index, int ncomp, int n);
// Grid forms: out = rho (1); rho, rho_x, rho_y, rho_z (4); plus
// sum_c phi_c . D phi_c (5); plus lambda . D phi and lambda . D lambda with
// lambda the Laplacians of the functions (7).
void grid_D0bbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n);
void grid_D1bbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n);
void grid_DtbbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n);
void grid_DttbbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n);
// Nuclear derivatives: slot 0 (D0) or slots 0-3 (D1) of d1, and of d2.
void grid_D0bbxNN(double* out, double* d1, const double* D, const double* values, const int32_t* index,
                  const int32_t* offsets, int ncomp, int n, int L);
void grid_D1bbxNN(double* out, double* d1, const double* D, const double* values, const int32_t* index,
                  const int32_t* offsets, int ncomp, int n, int L);
void grid_D0bbxyNN(double* out, double* d1, double* d2, const double* D, const double* values, const int32_t* index,
                   const int32_t* offsets, int ncomp, int n, int L);
void grid_D1bbxyNN(double* out, double* d1, double* d2, const double* D, const double* values, const int32_t* index,
                   const int32_t* offsets, int ncomp, int n, int L);

}  // namespace qv
