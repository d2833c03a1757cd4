// r_D_CIn: with r the reference density and g = r + d the state's, the
// reference and separable two-particle parts are
//   S_tuvw = 1/2 [(r_tu g_vw + g_tu r_vw - r_tu r_vw)
//                 - 1/2 (r_tw g_vu + g_tw r_vu - r_tw r_vu)],
// S(r, r) the reference's own; each packed slot holds the average over
// the orderings t <-> u, v <-> w, as the CI engine stores its densities.
//
// Tests: tests/decks/correlation/ci_k_gradient_differences.py (the CI(K) gradients
// against central differences of the energy).
#include "correlation/sd/densities/determinant_ci_density.hpp"

#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void r_D_CIn(const char* D, const char* P, const char* Doo, const char* Dvv, int No, int a) {
  const int64_t A = packed_size(a), AA = packed_size(A), n = a;
  std::vector<double> d(A), p(AA), g(n * n), r(n * n, 0.0);
  disk_read(D, 0, d.data(), 8 * A);
  disk_read(P, 0, p.data(), 8 * AA);
  for (int64_t t = 0; t < n; ++t)
    for (int64_t u = 0; u < n; ++u) g[t + n * u] = d[packed_index(t, u)];
  for (int64_t i = 0; i < No; ++i) r[i + n * i] = 2.0;
  auto at = [n](int64_t x, int64_t y) { return x + n * y; };
  auto sep = [&](int64_t t, int64_t u, int64_t v, int64_t w) {
    const double J = r[at(t, u)] * g[at(v, w)] + g[at(t, u)] * r[at(v, w)] - r[at(t, u)] * r[at(v, w)];
    const double K = r[at(t, w)] * g[at(v, u)] + g[at(t, w)] * r[at(v, u)] - r[at(t, w)] * r[at(v, u)];
    return 0.5 * (J - 0.5 * K);
  };
  for (int64_t t = 0; t < n; ++t)
    for (int64_t u = 0; u <= t; ++u)
      for (int64_t v = 0; v < n; ++v)
        for (int64_t w = 0; w <= v; ++w) {
          const int64_t I = packed_index(t, u), K = packed_index(v, w);
          if (K > I) continue;
          p[packed_index(I, K)] -= 0.25 * (sep(t, u, v, w) + sep(u, t, v, w) + sep(t, u, w, v) + sep(u, t, w, v));
        }
  disk_write(P, 0, p.data(), 8 * AA);
  const int64_t nv = n - No;
  std::vector<double> oo(int64_t{No} * No), vv(nv * nv);
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i) oo[i + No * j] = g[at(i, j)] - r[at(i, j)];
  for (int64_t b = 0; b < nv; ++b)
    for (int64_t c = 0; c < nv; ++c) vv[c + nv * b] = g[at(No + c, No + b)];
  if (!oo.empty()) disk_write(Doo, 0, oo.data(), 8 * int64_t(oo.size()));
  if (!vv.empty()) disk_write(Dvv, 0, vv.data(), 8 * int64_t(vv.size()));
}

}  // namespace qv
