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

}  // namespace qv
