// Derivative checks shared by the force-field tests: central differences of
// values (and of first derivatives) in the triple-block layout.
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace qv::test {

// A triple function of (xa, xb) at a fixed vertex: its 6 first and 21
// second derivatives by differences.
inline void check_triple(const std::function<void(double*, const double*, const double*, int)>& f, const double* xa,
                  const double* xb, double tol, double h = 1e-4) {
  double out[28];
  f(out, xa, xb, 2);
  for (int k = 0; k < 6; ++k) {
    double a[2][3], b[2][3];
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 3; ++i) {
        a[s][i] = xa[i];
        b[s][i] = xb[i];
      }
    double* v0 = k < 3 ? &a[0][k] : &b[0][k - 3];
    double* v1 = k < 3 ? &a[1][k] : &b[1][k - 3];
    *v0 += h;
    *v1 -= h;
    double op[28], om[28];
    f(op, a[0], b[0], 1);
    f(om, a[1], b[1], 1);
    EXPECT_NEAR(out[1 + k], (op[0] - om[0]) / (2 * h), tol) << k;
    for (int j = 0; j < 6; ++j) {
      const double fd = (op[1 + j] - om[1 + j]) / (2 * h);
      double an;
      if (j < 3 && k < 3)
        an = out[7 + std::max(j, k) * (std::max(j, k) + 1) / 2 + std::min(j, k)];
      else if (j >= 3 && k >= 3)
        an = out[22 + std::max(j - 3, k - 3) * (std::max(j - 3, k - 3) + 1) / 2 + std::min(j - 3, k - 3)];
      else if (j < 3)
        an = out[13 + 3 * (k - 3) + j];
      else
        an = out[13 + 3 * (j - 3) + k];
      EXPECT_NEAR(an, fd, tol) << k << " " << j;
    }
  }
}

// Row k of a packed K x K Hessian against central differences of the
// gradient, gp at x + h e_k and gm at x - h e_k.
inline void expect_hessian_row(const double* H, int k, const double* gp, const double* gm, int K, double h,
                               double tol) {
  for (int l = 0; l < K; ++l) {
    const int hi = std::max(k, l), lo = std::min(k, l);
    EXPECT_NEAR(H[hi * (hi + 1) / 2 + lo], (gp[l] - gm[l]) / (2 * h), tol) << k << " " << l;
  }
}

// energy(x, g, H) returns E and, where asked, writes its gradient and adds
// its packed Hessian: both against central differences at x. Returns E(x).
inline double check_energy_derivatives(const std::function<double(const double*, double*, double*)>& energy,
                                       const std::vector<double>& x, double gtol, double Htol, double h = 2e-5) {
  const int K = static_cast<int>(x.size());
  std::vector<double> g(K, 0.0), H(K * (K + 1) / 2, 0.0);
  const double E = energy(x.data(), g.data(), H.data());
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, gp(K, 0.0), gm(K, 0.0);
    p[k] += h;
    m[k] -= h;
    const double ep = energy(p.data(), gp.data(), nullptr), em = energy(m.data(), gm.data(), nullptr);
    EXPECT_NEAR(g[k], (ep - em) / (2 * h), gtol) << k;
    expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, Htol);
  }
  return E;
}

// dQ^T X + X^T dQ added to the packed K x K Hessian, for m quantities Q with
// Jacobian dQ and chain factors X (both K x m).
inline void add_chain_hessian(double* H, const std::vector<double>& dQ, const std::vector<double>& X, int K, int m) {
  for (int k = 0; k < K; ++k)
    for (int l = 0; l <= k; ++l) {
      double t = 0;
      for (int a = 0; a < m; ++a) t += dQ[k * m + a] * X[l * m + a] + X[k * m + a] * dQ[l * m + a];
      H[k * (k + 1) / 2 + l] += t;
    }
}

}  // namespace qv::test
