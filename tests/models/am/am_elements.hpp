// Shared pieces of the AM integral tests: element blocks of one primitive
// per shell built by hand, with the closed forms of normalised s functions.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::test {

using std::numbers::pi;

// An arena for the integral scratch.
class AmArena : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{64} << 20, 0);
    made = true;
  }
};

// Norm of the primitive S_lm(r) exp(-a r^2), S_lm of mean square r^2l over
// the sphere: 1/sqrt(4 pi Gamma(l + 3/2) / (2 (2a)^(l + 3/2))).
inline double prim_norm(int l, double a) {
  return 1.0 / std::sqrt(4.0 * pi * std::tgamma(l + 1.5) / (2.0 * std::pow(2.0 * a, l + 1.5)));
}

// One primitive per l in both sets (occupied exps eo, virtual exps ev used
// as a second primitive of the same l with coefficient 0 in the occupied
// shell), valence electrons ne_l, occupied energies eps_l.
struct Element {
  std::vector<unsigned char> b = std::vector<unsigned char>(amd::kElementBytes, 0);
  explicit Element(int Z, std::vector<double> occ, std::vector<int> ne, std::vector<double> eps = {},
                   std::vector<double> virt = {}) {
    amd::set_i(b.data(), amd::kZ, Z);
    const int L = static_cast<int>(occ.size()) - 1, Lv = static_cast<int>(virt.size()) - 1;
    amd::set_i(b.data(), amd::kL, L);
    amd::set_i(b.data(), amd::kLv, Lv);
    amd::set_i(b.data(), amd::kNo, (L + 1) * (L + 1));
    amd::set_i(b.data(), amd::kNv, (Lv + 1) * (Lv + 1));
    amd::set_i(b.data(), amd::kLcore, -1);
    int tot = 0;
    for (int l = 0; l <= std::max(L, Lv); ++l) {
      int n = 0;
      if (l <= L) {
        amd::set_d(b.data(), amd::kAlpha + 256 * l + 8 * n, occ[l]);
        amd::set_d(b.data(), amd::kCo + 256 * l + 8 * n, prim_norm(l, occ[l]));
        ++n;
      }
      if (l <= Lv) {
        amd::set_d(b.data(), amd::kAlpha + 256 * l + 8 * n, virt[l]);
        amd::set_d(b.data(), amd::kCv + 256 * l + 8 * n, prim_norm(l, virt[l]));
        ++n;
      }
      amd::set_i(b.data(), amd::kNprim + 4 * l, n);
      if (l <= L) {
        amd::set_i(b.data(), amd::kNe + 4 * l, ne[l]);
        tot += ne[l];
        if (!eps.empty()) amd::set_d(b.data(), amd::kEo + 8 * l, eps[l]);
      }
    }
    amd::set_i(b.data(), amd::kNeTot, tot);
  }
  // One core s shell: a primitive of its own exponent g (coefficient 0 in
  // the other shells of l = 0), orbital energy e.
  void core_s(double g, double e) {
    const int n = amd::get_i(b.data(), amd::kNprim);
    amd::set_d(b.data(), amd::kAlpha + 8 * n, g);
    amd::set_d(b.data(), amd::kCc + 8 * n, prim_norm(0, g));
    amd::set_i(b.data(), amd::kNprim, n + 1);
    amd::set_i(b.data(), amd::kNc, 1);
    amd::set_i(b.data(), amd::kLcore, 0);
    amd::set_i(b.data(), amd::kNcoreFn, 1);
    amd::set_i(b.data(), amd::kNcoreEl, 2);
    amd::set_d(b.data(), amd::kEc, e);
  }
  // A semilocal channel l = 0 with one term c r^n exp(-z r^2).
  void ecp_s(double c, int n, double z) {
    amd::set_i(b.data(), amd::kEcp, 1);
    amd::set_i(b.data(), amd::kLcore, 0);
    amd::set_i(b.data(), amd::kNecp, 1);
    amd::set_i(b.data(), amd::kEcpN, n);
    amd::set_d(b.data(), amd::kEcpB, z);
    amd::set_d(b.data(), amd::kEcpA, c);
  }
  AmEl el() const { return b.data(); }
};

inline double dist2(const double* A, const double* B) {
  return (A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) + (A[2] - B[2]) * (A[2] - B[2]);
}
inline double F0(double t) { return t < 1e-14 ? 1.0 : 0.5 * std::sqrt(pi / t) * std::erf(std::sqrt(t)); }
// Normalised s overlap and its Gaussian-product centre.
inline double s_overlap(double a, const double* A, double b, const double* B) {
  const double p = a + b;
  return std::pow(2.0 * std::sqrt(a * b) / p, 1.5) * std::exp(-a * b * dist2(A, B) / p);
}
inline void centre(double* P, double a, const double* A, double b, const double* B) {
  for (int x = 0; x < 3; ++x) P[x] = (a * A[x] + b * B[x]) / (a + b);
}
// (ab|cd) of normalised s primitives.
inline double ssss(double a, const double* A, double b, const double* B, double c, const double* C, double d,
                   const double* D) {
  const double p = a + b, q = c + d, rho = p * q / (p + q);
  double P[3], Q[3];
  centre(P, a, A, b, B);
  centre(Q, c, C, d, D);
  return s_overlap(a, A, b, B) * s_overlap(c, C, d, D) * 2.0 * std::sqrt(rho / pi) * F0(rho * dist2(P, Q));
}

}  // namespace qv::test
