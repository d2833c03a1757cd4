// The exchange-correlation terms of the AM model on its grid: the functional
// expanded about the density of the spherical reference atoms, to first
// order (E, H) or second order (with the kernel V), over the doubled basis.
// With D a one-spin density matrix (both spins equal), E + 2 D.H + 2 D.V.D
// (full sums) is the grid sum of the expanded energy density. H packed, V
// pair-packed; every output is added to, never cleared.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "models/am/integrals/am_reference.hpp"

namespace qv {

// Builds the model grid for tol and adds the terms (each output may be null).
void am_V_df_1p(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                const FunctionalDescriptor* f, double tol, int N);
// The same over given weights w and points xyz (n_g of them).
void am_Vgrid(double* E, double* H, double* V, const double* w, const double* xyz, const double* coords,
              const AmEl* atoms, const FunctionalDescriptor* f, int N, long n_g);
// rho := (sum d_i phi_i^2, 2 sum d_i phi_i grad phi_i) over count functions
// (values 4 per function).
void am_ffo(double* rho, const double* values, const double* d, int count);
// H_ik += w (v0 phi_i phi_k + v . grad(phi_i phi_k)), k <= i < n.
void am_Vff(double* H, const double* values, const double* v, int n, double w);
// V_PQ += (w/2) rho_P . K rho_Q, Q <= P, K = f_aa + f_ab of the functional.
void am_Vffff(double* V, const double* values, const double* faa, const double* fab, const double* fbb, int n,
              double w);

// G (3N) += the gradient of E + D2.H + D4.V (full sums; D2 packed, D4
// pair-packed over the doubled basis, either may be null), the grid built as
// by am_V_df_1p; with D4 the terms are those of second order (V requested).
void am_Vx_df_1p(const double* D2, const double* D4, double* G, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* f, double tol, int N);
// am_Vx_df_1p without D2 into G, and into G0 the same at zero D4 (the grid's
// energy constant alone), from one pass over the grid.
void am_Vx_df_1p_constant(const double* D4, double* G, double* G0, const double* coords, const AmEl* atoms,
                          const FunctionalDescriptor* f, double tol, int N);
// The grid loop: G += the derivative through the basis centres; dw (n_g)
// the integrand, dxyz (3 n_g) the derivative by the point positions.
void am_Vxgrid(double* dw, double* dxyz, double* G, const double* D2, const double* D4, const double* w,
               const double* xyz, const double* coords, const AmEl* atoms, const FunctionalDescriptor* f, int N,
               long n_g);
// rho += the reference density of count functions (values 10 per function);
// drho (3 x 4) := its derivative by their common centre.
void am_ffxo(double* rho, double* drho, const double* values, const double* d, int count);
// Phi_i := sum_k D2_ik (phi_k, grad phi_k) over n functions.
void am_Df(double* Phi, const double* values, const double* D2, int n);
// rho_D and its centre derivative (3 x 4) += the share of count functions.
void am_Dffx(double* rho, double* drho, const double* values, const double* Phi, int count);
// Q_i (16 per function, row by row) := sum_k (phi_k, grad phi_k) B_ik^T with
// B_ik = sum_lm D4_iklm rho_lm (full sums), n functions.
void am_Dfff(double* Q, const double* values, const double* D4, int n);
// U (4 x 4) += the share of count functions of sum D4 rho_ik rho_lm^T, dU
// (3 x 16) += its derivative by their common centre.
void am_Dffffx(double* U, double* dU, const double* values, const double* Q, int count);
// Difference check of am_Vxgrid over a fixed grid (steps +-1e-4 of the atom
// and point coordinates, D2 and D4 both given): prints the grid sum both
// ways and every coordinate's derivative with its deviation; returns the
// largest deviation.
double am_Vxgrid_test(const double* D2, const double* D4, const double* w, const double* xyz, const double* coords,
                      const AmEl* atoms, const FunctionalDescriptor* f, int N, long n_g);
// sum_ijkl A_ijkl B_ijkl over all quadruples of two pair-packed arrays.
double trace4(const double* A, const double* B, int n);

}  // namespace qv
