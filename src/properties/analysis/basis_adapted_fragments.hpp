// Atomic fragments on grids adapted to a basis: shells refined until every
// basis function's norm on the grid settles, Becke-partitioned weights, the
// orthonormal Laguerre functions and the fits of print keys CHARGE_F and
// CHARGE_B.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Print key CHARGE_F: 200 s-type Laguerre functions per atom fitted to the
// density by least squares weighted by 1/rho (collective).
void AtPart(const char* molecule, const char* basis, const char* density);
// Print key CHARGE_B: atomic model densities of the fit basis (s only;
// up to p with zero fragment dipoles; all, likewise) and the fragment
// charges, dipoles and quadrupoles of each (collective).
void AtPartB(const char* molecule, const char* basis, const char* fit_basis, const char* density);
// Shell table (natoms nrad) refined until the largest change of a basis
// function's squared norm per shell is at most eps / nrad (collective).
int atpart_nbgrid(int32_t* table, const double* coords, const BasisBlock* basis, const double* r, const double* w,
                  int nrad, double eps, int natoms);
// out[s]: the largest contribution of shell s of the range to the squared
// norm of a basis function; 0 elsewhere.
void atpart_sbgrid(double* out, const double* coords, const BasisBlock* basis, const double* r, const double* w,
                   const int32_t* table, int nrad, int natoms, int start, int count);
// Points and full weights (angular x Becke x radial) of the shells of the range.
void atpart_wgrid(double* xyz, double* weight, const double* coords, const double* r, const double* w,
                  const int32_t* table, int start, int count, int nrad, int natoms);
// Orthonormal Laguerre functions c_l sqrt(n!/(n + 2l + 2)!) S_lm(d)
// exp(-zeta r) L_n^(2l+2)(2 zeta r): (lmax + 1)^2 nrad_f values, degree l
// from l^2 nrad_f, component m from m nrad_f inside it.
void atpart_pval(double* out, const double* point, const double* centre, int lmax, int nrad_f, double zeta);
// out[n] = exp(-x/2) L_n^(alpha)(x), n = 0 .. nmax.
void fepoly(double* out, double alpha, int nmax, double x);
// out[n] *= sqrt(n! / (n + alpha)!), n = 0 .. nmax.
void cepoly(double* out, int alpha, int nmax);
// Objective, gradient and packed Hessian of the Laguerre fit with
// coefficients c (mode < 0 least squares, 0 weighted by 1/rho, > 0 the
// information distance where the fit exceeds 1e-20).
void atpart_intfghp(double* E, double* G, double* H, const double* c, const double* centres, const double* rho,
                    double zeta, const double* xyz, const double* weight, int lmax, int nrad_f, int natoms, int mode,
                    int64_t npts);
// Newton fit of c (natoms (lmax + 1)^2 nrad_f, atom-major) through the
// unit-diagonal-scaled Hessian (collective; c on the master).
void atpart_optf_nn(double* c, const double* centres, const double* rho, const double* xyz, const double* weight,
                    int lmax, double zeta, double tol, int nrad_f, int natoms, int64_t npts, int mode, int maxit);

}  // namespace qv
