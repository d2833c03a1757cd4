// A random closed-shell model for checks against determinant-space
// references: (pq|rs) over Nn orbitals with the eightfold symmetry, the
// one-electron operator that gives a chosen Fock matrix, and creation and
// annihilation on determinants held as bit strings (spin orbital 2p + s,
// s = 0 alpha, 1 beta).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::test {

// (pq|rs) at p + Nn (q + Nn (r + Nn s)), a smooth function of the pair of
// pair indices, with a diagonal lift so that the model stays bound.
inline std::vector<double> model_eri(int Nn) {
  auto val = [](int p, int q, int r, int s) {
    const int a = std::max(p, q), b = std::min(p, q), c = std::max(r, s), d = std::min(r, s);
    int x = a * (a + 1) / 2 + b, y = c * (c + 1) / 2 + d;
    if (x < y) std::swap(x, y);
    const int t = x * (x + 1) / 2 + y;
    return 0.12 * std::sin(1.7 * t + 0.3) + (p == q && r == s ? 0.15 : 0.0);
  };
  std::vector<double> g(static_cast<size_t>(Nn) * Nn * Nn * Nn);
  for (int p = 0; p < Nn; ++p)
    for (int q = 0; q < Nn; ++q)
      for (int r = 0; r < Nn; ++r)
        for (int s = 0; s < Nn; ++s) g[p + Nn * (q + Nn * (r + Nn * s))] = val(p, q, r, s);
  return g;
}

// The one-electron operator whose Fock matrix over the first No orbitals
// doubly occupied is F, and the reference energy sum_i (h_ii + F_ii).
inline std::vector<double> model_h(const std::vector<double>& F, const std::vector<double>& g, int Nn, int No) {
  auto eri = [&](int p, int q, int r, int s) { return g[p + Nn * (q + Nn * (r + Nn * s))]; };
  std::vector<double> h = F;
  for (int p = 0; p < Nn; ++p)
    for (int q = 0; q < Nn; ++q)
      for (int k = 0; k < No; ++k) h[p + Nn * q] -= 2.0 * eri(p, q, k, k) - eri(p, k, k, q);
  return h;
}
inline double model_eref(const std::vector<double>& h, const std::vector<double>& F, int Nn, int No) {
  double e = 0.0;
  for (int i = 0; i < No; ++i) e += h[i * (Nn + 1)] + F[i * (Nn + 1)];
  return e;
}

// a_q or a^+_p on det with the sign of the operators it passes; false when
// the result vanishes.
inline bool annihilate(uint32_t& det, int q, double& sign) {
  if (!(det >> q & 1u)) return false;
  if (std::popcount(det & ((1u << q) - 1u)) & 1) sign = -sign;
  det &= ~(1u << q);
  return true;
}
inline bool create(uint32_t& det, int p, double& sign) {
  if (det >> p & 1u) return false;
  if (std::popcount(det & ((1u << p) - 1u)) & 1) sign = -sign;
  det |= 1u << p;
  return true;
}

}  // namespace qv::test
