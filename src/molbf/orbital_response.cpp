// Orbital response of generalised eigenvectors (perturbation theory of
// F c = e S c with c^T S c = 1 kept to first order) and the greedy dealing
// of jobs by cost.
// Tested in tests/molbf/orbital_response_test.cpp.
#include "molbf/orbital_response.hpp"

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void divFSoo(double* U, double* de, const double* dS, const double* dF, const double* e, int n, double eps) {
  for (int r = 0; r < n; ++r) {
    const double s = dS[packed_index(r, r)];
    de[r] = dF[packed_index(r, r)] - e[r] * s;
    U[int64_t{r} * n + r] = -0.5 * s;
  }
  for (int r = 0; r < n; ++r)
    for (int s = 0; s < r; ++s) {
      double d = e[s] - e[r];
      if (d > -eps && d < 0.0)
        d = -eps;
      else if (d >= 0.0 && d < eps)
        d = eps;
      const double f = dF[packed_index(r, s)], o = dS[packed_index(r, s)];
      U[int64_t{r} * n + s] = (f - e[r] * o) / -d;  // (e_r - e_s) = -d
      U[int64_t{s} * n + r] = (f - e[s] * o) / d;
    }
}

void cost_opt(double* loads, int32_t* owners, const double* costs, int K, int P) {
  for (int p = 0; p < P; ++p) loads[p] = 0.0;
  for (int j = 0; j < K; ++j) owners[j] = -1;
  if (P < 1) return;
  for (int step = 0; step < K; ++step) {
    int job = -1;
    for (int j = 0; j < K; ++j)
      if (owners[j] < 0 && (job < 0 || costs[j] > costs[job])) job = j;
    int p = 0;
    for (int q = 1; q < P; ++q)
      if (loads[q] < loads[p]) p = q;
    owners[job] = p;
    loads[p] += costs[job];
  }
}

}  // namespace qv
