// Orbital-energy functionals of a set of molecular basis functions: F and S
// packed over the n functions; derivatives Y of the energy with respect to
// a symmetric matrix X packed, with dE = sum over all n^2 pairs Y_pq dX_pq.
// Every process calls them together (collective eigen-solvers and
// products); matrices and results on the master. Energies in Eh.
#pragma once

namespace qv {

// E = sum_{i<na} w_i e_i + sum_{i<nb} w_i e_i over the ascending roots of
// F c = e S c; D = dE/dF, Wn = dE/dS; for each of the count perturbations
// (dF_k, dS_k, consecutive packed matrices) the first-order changes dD_k,
// dWn_k. With count 0 the perturbation arrays are not read.
void mbf_Eo(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F,
            const double* S, const double* dF, const double* dS, int n, int na, int nb, int count);
// The same with the first nc functions core: the other no made orthogonal
// to the core span and the core-valence coupling of F dropped before the
// diagonalisation; every derivative carries the chain rule of that
// projection. nc = 0 is mbf_Eo.
void mbf_Eco(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F,
             const double* S, const double* dF, const double* dS, int nc, int no, int na, int nb, int count);

// The two on the calling process alone, every orbital weight 1 (the
// per-molecule functionals of the fitting task).
void mbf_Eo_1p(double* E, double* D, double* Wn, double* dD, double* dWn, const double* F, const double* S,
               const double* dF, const double* dS, int n, int na, int nb, int count);
void mbf_Eco_1p(double* E, double* D, double* Wn, double* dD, double* dWn, const double* F, const double* S,
                const double* dF, const double* dS, int nc, int no, int na, int nb, int count);

}  // namespace qv
