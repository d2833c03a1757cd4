// First-order response of generalised eigenvectors, and the greedy dealing
// of jobs over the processes.
#pragma once
#include <cstdint>

namespace qv {

// Response to S' and F' (packed n x n, in the orbital basis) for ascending
// energies e: e'_r = F'_rr - e_r S'_rr; U (n x n, (s, r) at r n + s, the
// orbital change C U): U_rr = -S'_rr / 2, U_sr = (F'_sr - e_r S'_sr) /
// (e_r - e_s); a pair difference e_s - e_r in (-eps, 0) becomes -eps, in
// [0, eps) +eps, for both elements of the pair.
void divFSoo(double* U, double* de, const double* dS, const double* dF, const double* e, int n, double eps);
// The response guard of the orbital-energy functionals, 2^-24.
constexpr double kDivFSooGuard = 5.9604644775390625e-8;

// Greedy assignment of K jobs to P processes: K times the unassigned job of
// largest cost (first on ties) goes to the process of smallest load (first
// on ties). loads (P) and owners (K) are outputs.
void cost_opt(double* loads, int32_t* owners, const double* costs, int K, int P);

}  // namespace qv
