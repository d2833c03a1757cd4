// Density-fitted MP2 pair energies from (m|vo) blocks, with the fitted
// amplitude intermediate, its two-index companion and the second-order
// occupation changes that the relaxed density needs.
//
// Records (per process unless said):
//   (m|vo) input, output and scratch: orbital k (absolute, 0 .. nc+no-1) on
//     process k mod Nproc at block position k div Nproc; a block is nv x M,
//     element (a, P) at a M + P (fit index fastest), so a block read as a
//     column-major M x nv matrix is B_k(P, a) = (P|a k).
//   output: block of active k holds F_k = 2 V^-1 Gamma_k, frozen-core blocks
//     zero; scratch: C_k = V^-1 B_k, freed before return (it is the newest
//     record then).
//   inverse metric (master): packed lower triangle of V^-1, offset 0, or
//   the factor of the metric (metric_factor.hpp).
//   two-index record (master): packed M x M, G = -1/2 sum_k F_k C_k^T.
//   orbital energies, occupation changes (master): N doubles in orbital
//     order; entries nc .. N-1 of the changes are written, the core kept.
// Energies are valid on the master. Units: hartree.
#pragma once

namespace qv {

// Closed shell over one set of spatial orbitals: E_os = sum_ij sum_ab
// (ai|bj)^2 / D, E_ss = sum_ij sum_ab (ai|bj) [(ai|bj) - (bi|aj)] / D
// (D = e_i + e_j - e_a - e_b); E2ab = E_os, E2aa = E2bb = E_ss / 2. The
// occupation changes are the sum over both spins.
void riE2mvoc(const char* mvo, const char* output, const char* scratch, const char* inverse_metric,
              const char* two_index, const char* energies, const char* occupation, double* E_os, double* E_ss, int nc,
              int no, int nv, int M);
// Open shell, target spin 2 and other spin 1: E_os = half the opposite-spin
// energy, E_ss = the target spin's same-spin energy. Called with beta as the
// other spin (add 0), then with alpha as the other spin (add 1: the
// two-index record is added to).
void riE2mvou(const char* mvo_other, const char* mvo_target, const char* output, const char* scratch,
              const char* inverse_metric, const char* two_index, const char* energies_other,
              const char* energies_target, const char* occupation, double* E_os, double* E_ss, int nc, int no1,
              int no2, int nv1, int nv2, int M, int add);
// One pair (i, j) of the closed shell: K (nv x nv, column-major) holds
// K(p, q) = (pi|qj); e1, e2 receive the pair's E_os and E_ss parts, T(p, q)
// = 2 t_ij^pq - t_ij^qp; the occupied (po, active) and virtual (pv) changes
// are accumulated. eo: active occupied energies, ev: virtual energies.
void riE2vvc(double* e1, double* e2, double* T, double* po, double* pv, const double* K, const double* eo,
             const double* ev, int i, int j, int nv);

}  // namespace qv
