// The Boys localisation response on small random dipole triples. The
// Hessian forms agree with each other and with second differences of
// f_local3oo (the definition evaluated directly), the gradient formula with
// first differences. The weights of local3oo1 against the implicit
// derivative of E(P) = y . x*(P), x*(P) the rotation that minimises f for a
// displaced P, found by Newton steps on differences of f alone: dE/dP =
// -z . dg/dP, so the packed derivative is -W (diagonal) and -2 W (off
// the diagonal). Edges: no pairs, a zero right-hand side (W = 0, no line),
// a vanishing Hessian diagonal without a right-hand side there (W = 0, no
// line) and with one (one line naming the pair).
#include "correlation/sd/local/boys_response.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class Boys : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  static std::vector<double> triple(int n, int tag) {
    std::vector<double> P(3 * n * (n + 1) / 2);
    for (size_t x = 0; x < P.size(); ++x) P[x] = std::sin(0.83 * x + 0.4 * tag) + 0.3 * std::cos(1.7 * x);
    return P;
  }
  // A localised triple: local3oo applied to a random one.
  static std::vector<double> localised(int n, int tag) {
    std::vector<double> P = triple(n, tag), U(n * n);
    testing::internal::CaptureStdout();
    local3oo(P.data(), U.data(), nullptr, n, 1e-14);
    testing::internal::GetCapturedStdout();
    return P;
  }
};

int64_t pairs(int n) { return int64_t{n} * (n - 1) / 2; }

double rel(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0, m = 0.0;
  for (size_t x = 0; x < a.size(); ++x) {
    d = std::max(d, std::abs(a[x] - b[x]));
    m = std::max(m, std::abs(b[x]));
  }
  return d / m;
}

TEST_F(Boys, HessianFormsAgreeWithDifferencesOfF) {
  for (const int n : {2, 4, 5}) {
    SCOPED_TRACE(n);
    const std::vector<double> P = triple(n, n);
    const int64_t np = pairs(n);
    std::vector<double> H(np * (np + 1) / 2), h(np), v(np), a(np), b(np), c(np, 0.0);
    H_local3oo(H.data(), P.data(), n);
    h_local3oo(h.data(), P.data(), n);
    for (int64_t p = 0; p < np; ++p) v[p] = std::cos(1.3 * p + 0.2);
    Hx_local3oo(a.data(), v.data(), P.data(), n);
    Hx_local3oo_n4(b.data(), v.data(), P.data(), n);
    for (int64_t r = 0; r < np; ++r)
      for (int64_t s = 0; s < np; ++s) c[r] += H[r >= s ? r * (r + 1) / 2 + s : s * (s + 1) / 2 + r] * v[s];
    EXPECT_LT(rel(a, c), 1e-13);
    EXPECT_LT(rel(b, c), 1e-13);
    std::vector<double> hd(np), Hn(H.size()), g(np), gn(np);
    for (int64_t p = 0; p < np; ++p) hd[p] = H[p * (p + 1) / 2 + p];
    EXPECT_LT(rel(h, hd), 1e-14);
    // Second and first differences, step 1e-3 (f is a polynomial: error O(h^2)).
    const double st = 1e-3;
    std::vector<double> x(np, 0.0);
    auto f = [&](int64_t r, double hr, int64_t s, double hs) {
      x[r] += hr;
      x[s] += hs;
      const double y = f_local3oo(P.data(), x.data(), n);
      x[r] -= hr;
      x[s] -= hs;
      return y;
    };
    for (int64_t r = 0; r < np; ++r) {
      for (int64_t s = 0; s <= r; ++s)
        Hn[r * (r + 1) / 2 + s] =
            (f(r, st, s, st) - f(r, st, s, -st) - f(r, -st, s, st) + f(r, -st, s, -st)) / (4 * st * st);
      gn[r] = (f(r, st, r, 0) - f(r, -st, r, 0)) / (2 * st);
    }
    const int64_t np3 = n * (n + 1) / 2;
    auto Pc = [&](int c, int64_t i, int64_t j) {
      return P[c * np3 + (i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i)];
    };
    for (int64_t i = 1; i < n; ++i)
      for (int64_t j = 0; j < i; ++j) {
        double s = 0.0;
        for (int c = 0; c < 3; ++c) s += Pc(c, i, j) * (Pc(c, j, j) - Pc(c, i, i));
        g[i * (i - 1) / 2 + j] = s;
      }
    EXPECT_LT(rel(H, Hn), 1e-5);
    EXPECT_LT(rel(g, gn), 1e-5);
  }
}

TEST_F(Boys, WeightsAreTheImplicitDerivative) {
  const int n = 4;
  const int64_t np = pairs(n), np3 = 3 * n * (n + 1) / 2;
  const std::vector<double> P0 = localised(n, 7);
  std::vector<double> A(n * (n + 1) / 2, 0.0), y(np);
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      A[i * (i + 1) / 2 + j] = 0.1 * std::sin(1.9 * i + 0.7 * j) + 0.05;
      y[i * (i - 1) / 2 + j] = 2.0 * A[i * (i + 1) / 2 + j];
    }
  std::vector<double> W(np3);
  testing::internal::CaptureStdout();
  local3oo1(P0.data(), W.data(), A.data(), n, 1e-12);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" it=  0: g="), std::string::npos) << out;
  // x* of P by Newton steps with the gradient and Hessian of f by differences.
  auto stationary = [&](const std::vector<double>& P) {
    std::vector<double> x(np, 0.0), g(np), H(np * np);
    const double st = 1e-4;
    auto f = [&](int64_t r, double hr, int64_t s, double hs) {
      x[r] += hr;
      x[s] += hs;
      const double v = f_local3oo(P.data(), x.data(), n);
      x[r] -= hr;
      x[s] -= hs;
      return v;
    };
    for (int step = 0; step < 6; ++step) {
      for (int64_t r = 0; r < np; ++r) {
        g[r] = (f(r, st, r, 0) - f(r, -st, r, 0)) / (2 * st);
        for (int64_t s = 0; s < np; ++s)
          H[r + np * s] = (f(r, st, s, st) - f(r, st, s, -st) - f(r, -st, s, st) + f(r, -st, s, -st)) / (4 * st * st);
      }
      // Solve H d = -g by Gaussian elimination with partial pivoting.
      std::vector<double> M = H, d(np);
      for (int64_t r = 0; r < np; ++r) d[r] = -g[r];
      for (int64_t k = 0; k < np; ++k) {
        int64_t piv = k;
        for (int64_t r = k + 1; r < np; ++r)
          if (std::abs(M[r + np * k]) > std::abs(M[piv + np * k])) piv = r;
        for (int64_t s = 0; s < np; ++s) std::swap(M[k + np * s], M[piv + np * s]);
        std::swap(d[k], d[piv]);
        for (int64_t r = k + 1; r < np; ++r) {
          const double m = M[r + np * k] / M[k + np * k];
          for (int64_t s = k; s < np; ++s) M[r + np * s] -= m * M[k + np * s];
          d[r] -= m * d[k];
        }
      }
      for (int64_t k = np - 1; k >= 0; --k) {
        for (int64_t s = k + 1; s < np; ++s) d[k] -= M[k + np * s] * d[s];
        d[k] /= M[k + np * k];
      }
      for (int64_t r = 0; r < np; ++r) x[r] += d[r];
    }
    return x;
  };
  const double h = 1e-3;
  std::vector<double> want(np3), got(np3);
  for (int64_t e = 0; e < np3; ++e) {
    std::vector<double> Pp = P0, Pm = P0;
    Pp[e] += h;
    Pm[e] -= h;
    const std::vector<double> xp = stationary(Pp), xm = stationary(Pm);
    double dE = 0.0;
    for (int64_t p = 0; p < np; ++p) dE += y[p] * (xp[p] - xm[p]) / (2 * h);
    want[e] = dE;
    const int64_t local = e % (np3 / 3);
    bool diagonal = false;
    for (int64_t i = 0; i < n; ++i) diagonal = diagonal || local == i * (i + 1) / 2 + i;
    got[e] = (diagonal ? -1.0 : -2.0) * W[e];
  }
  EXPECT_LT(rel(got, want), 1e-4);
}

TEST_F(Boys, Edges) {
  // One orbital: no pairs, nothing printed, W zero.
  std::vector<double> P = triple(1, 1), W(3, 9.0), A(1, 0.0);
  testing::internal::CaptureStdout();
  local3oo1(P.data(), W.data(), A.data(), 1, 1e-12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::all_of(W.begin(), W.end(), [](double v) { return v == 0.0; }));
  // A zero right-hand side: the exact solution 0 without an iteration.
  const int n = 4;
  P = localised(n, 3);
  W.assign(P.size(), 9.0);
  A.assign(n * (n + 1) / 2, 0.0);
  testing::internal::CaptureStdout();
  local3oo1(P.data(), W.data(), A.data(), n, 1e-12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::all_of(W.begin(), W.end(), [](double v) { return v == 0.0; }));
  // Every orbital with the same centre and no overlap dipoles: H vanishes.
  std::vector<double> flat(3 * n * (n + 1) / 2, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n; ++i) flat[c * n * (n + 1) / 2 + i * (i + 1) / 2 + i] = 0.5 + c;
  // A right-hand side below the tolerance there is none: z = 0, no iteration.
  A[1 * 2 / 2 + 0] = 1e-14;
  W.assign(P.size(), 9.0);
  testing::internal::CaptureStdout();
  local3oo1(flat.data(), W.data(), A.data(), n, 1e-12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::all_of(W.begin(), W.end(), [](double v) { return v == 0.0; }));
  A[1 * 2 / 2 + 0] = 0.3;
  QV_EXPECT_STOP(local3oo1(flat.data(), W.data(), A.data(), n, 1e-12),
                 "local3oo1: the localisation Hessian vanishes for the orbital pair \\(1, 0\\)");
}

}  // namespace
}  // namespace qv
