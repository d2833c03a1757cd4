// Split orthogonalisation of the AM basis: X^T S X = 1 with its block
// structure, the unit overlap in closed form, dX and W against central
// differences, the start orbitals, and the refusals of a singular basis.
#include "models/am/scf/am_split_orthogonalisation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/am/integrals/am_data.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::test {
namespace {

constexpr int no = 3, nv = 2, N = no + nv;

// A well-conditioned overlap: unit diagonal, off-diagonal up to 0.3.
std::vector<double> overlap(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> S(packed_size(N));
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) S[packed_index(i, k)] = i == k ? 1.0 + 0.2 * u(gen) : u(gen);
  return S;
}

double at(const std::vector<double>& X, int r, int c) { return X[r + N * c]; }

TEST(AmSplit, TransformationIsOrthonormalWithItsBlocks) {
  const auto S = overlap(1);
  std::vector<double> X(N * N);
  am_S12_1p(X.data(), S.data(), no, nv);
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) {
      double s = 0.0;
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) s += at(X, i, p) * S[packed_index(i, j)] * at(X, j, q);
      EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-13) << p << " " << q;
    }
  for (int c = 0; c < no; ++c)
    for (int r = no; r < N; ++r) EXPECT_EQ(at(X, r, c), 0.0);
  for (int c = 0; c < no; ++c)
    for (int r = 0; r < no; ++r) EXPECT_NEAR(at(X, r, c), at(X, c, r), 1e-14);
  // No v functions: X = S_oo^-1/2 alone, the same o block.
  std::vector<double> Soo(S.begin(), S.begin() + packed_size(no)), Xo(no * no);
  am_S12_1p(Xo.data(), Soo.data(), no, 0);
  for (int c = 0; c < no; ++c)
    for (int r = 0; r < no; ++r) EXPECT_NEAR(Xo[r + no * c], at(X, r, c), 1e-14);
}

TEST(AmSplit, UnitOverlapInClosedForm) {
  std::vector<double> S(packed_size(N), 0.0), X(N * N), G(N * N), W(packed_size(N));
  for (int i = 0; i < N; ++i) S[packed_index(i, i)] = 1.0;
  am_S12_1p(X.data(), S.data(), no, nv);
  for (int c = 0; c < N; ++c)
    for (int r = 0; r < N; ++r) EXPECT_NEAR(at(X, r, c), r == c ? 1.0 : 0.0, 1e-15);
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto& g : G) g = u(gen);
  am_W12_1p(W.data(), S.data(), G.data(), no, nv);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) {
      const bool oo = i < no, vv = k >= no;
      double want;
      if (oo || vv)  // -1/2 sym(G) of the block
        want = -0.25 * (at(G, i, k) + at(G, k, i));
      else  // o row k, v column i: -1/2 G_vo
        want = -0.5 * at(G, k, i);
      EXPECT_NEAR(W[packed_index(i, k)], want, 1e-14) << i << " " << k;
    }
}

TEST(AmSplit, DerivativesMatchCentralDifferences) {
  const auto S = overlap(3);
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> dS(packed_size(N)), G(N * N), X(N * N), dX(N * N), Xp(N * N), Xm(N * N), W(packed_size(N));
  for (auto& v : dS) v = u(gen);
  for (auto& g : G) g = u(gen);
  const double h = 1e-5;
  am_S12ovx(X.data(), dX.data(), S.data(), dS.data(), no, nv);
  std::vector<double> Sp(S), Sm(S);
  for (size_t i = 0; i < S.size(); ++i) {
    Sp[i] += h * dS[i];
    Sm[i] -= h * dS[i];
  }
  am_S12ov(Xp.data(), Sp.data(), no, nv);
  am_S12ov(Xm.data(), Sm.data(), no, nv);
  double big = 0.0;
  for (int i = 0; i < N * N; ++i) {
    EXPECT_NEAR(dX[i], (Xp[i] - Xm[i]) / (2 * h), 1e-8) << i;
    big = std::max(big, std::abs(dX[i]));
  }
  EXPECT_GT(big, 0.1);
  // W: E = sum X o G over the blocks it reads; a packed off-diagonal
  // element moves S_ik and S_ki together (2 W_ik).
  for (int c = 0; c < no; ++c)
    for (int r = no; r < N; ++r) G[r + N * c] = 0.0;
  am_W12_1p(W.data(), S.data(), G.data(), no, nv);
  auto energy = [&](const std::vector<double>& s) {
    std::vector<double> x(N * N);
    am_S12_1p(x.data(), s.data(), no, nv);
    double e = 0.0;
    for (int i = 0; i < N * N; ++i) e += x[i] * G[i];
    return e;
  };
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) {
      std::vector<double> a(S), b(S);
      a[packed_index(i, k)] += h;
      b[packed_index(i, k)] -= h;
      const double fd = (energy(a) - energy(b)) / (2 * h);
      EXPECT_NEAR((i == k ? 1.0 : 2.0) * W[packed_index(i, k)], fd, 1e-8) << i << " " << k;
    }
}

// dX and W against central differences for other splits (more v than o
// functions, one o function, one v function) and for overlaps that are not
// positive definite, as fitted ones can be: the inverse roots then take |e|
// and their derivatives the divided differences of |e|^-1/2, signs apart.
TEST(AmSplit, DerivativesForOtherSplitsAndIndefiniteOverlaps) {
  struct Case {
    int no, nv;
    double oo, ov, vv;  // largest off-diagonal magnitude per block
    int negative_oo, negative_m;  // eigenvalues below 0 of S_oo and of M
  };
  const Case cases[] = {{2, 8, 0.3, 0.3, 0.3, 0, 0}, {1, 4, 0.3, 0.3, 0.3, 0, 0}, {4, 1, 0.3, 0.3, 0.3, 0, 0},
                        {2, 8, 0.3, 0.3, 0.6, 0, 1}, {3, 2, 0.95, 0.1, 0.3, 1, 0}};
  for (const Case& c : cases) {
    const int n = c.no + c.nv;
    std::mt19937 gen(11 + n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> S(packed_size(n)), G(n * n), W(packed_size(n)), dS(packed_size(n));
    std::vector<double> X(n * n), dX(n * n), Xp(n * n), Xm(n * n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k <= i; ++k)
        S[packed_index(i, k)] = i == k ? 1.0 : (i < c.no ? c.oo : k < c.no ? c.ov : c.vv) * u(gen);
    for (auto& v : dS) v = u(gen);
    for (auto& g : G) g = u(gen);
    for (int col = 0; col < c.no; ++col)
      for (int r = c.no; r < n; ++r) G[r + n * col] = 0.0;
    const std::string what = std::to_string(c.no) + "+" + std::to_string(c.nv) + " negative " +
                             std::to_string(c.negative_oo) + "," + std::to_string(c.negative_m);
    // R S_oo R (and with S_oo positive Q M Q) is the unit matrix with -1 for
    // every negative eigenvalue, in another basis: the traces count them.
    am_S12_1p(X.data(), S.data(), c.no, c.nv);
    double trace_oo = 0.0, trace = 0.0;
    for (int p = 0; p < n; ++p)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double t = X[i + n * p] * S[packed_index(i, j)] * X[j + n * p];
          trace += t;
          if (p < c.no) trace_oo += t;
        }
    EXPECT_NEAR(trace_oo, c.no - 2.0 * c.negative_oo, 1e-10) << what;
    if (c.negative_oo == 0) {
      EXPECT_NEAR(trace, n - 2.0 * c.negative_m, 1e-10) << what;
    }
    // Central differences hold some 1e-8 of the value.
    const auto tol = [](double v) { return 1e-7 * std::max(1.0, std::abs(v)); };
    const double h = 1e-5;
    am_S12ovx(X.data(), dX.data(), S.data(), dS.data(), c.no, c.nv);
    std::vector<double> Sp(S), Sm(S);
    for (size_t i = 0; i < S.size(); ++i) {
      Sp[i] += h * dS[i];
      Sm[i] -= h * dS[i];
    }
    am_S12ov(Xp.data(), Sp.data(), c.no, c.nv);
    am_S12ov(Xm.data(), Sm.data(), c.no, c.nv);
    for (int i = 0; i < n * n; ++i) {
      const double fd = (Xp[i] - Xm[i]) / (2 * h);
      EXPECT_NEAR(dX[i], fd, tol(fd)) << what << " dX " << i;
    }
    am_W12_1p(W.data(), S.data(), G.data(), c.no, c.nv);
    auto value = [&](const std::vector<double>& s) {
      std::vector<double> x(n * n);
      am_S12_1p(x.data(), s.data(), c.no, c.nv);
      double e = 0.0;
      for (int i = 0; i < n * n; ++i) e += x[i] * G[i];
      return e;
    };
    for (int i = 0; i < n; ++i)
      for (int k = 0; k <= i; ++k) {
        std::vector<double> a(S), b(S);
        a[packed_index(i, k)] += h;
        b[packed_index(i, k)] -= h;
        const double fd = (value(a) - value(b)) / (2 * h);
        EXPECT_NEAR((i == k ? 1.0 : 2.0) * W[packed_index(i, k)], fd, tol(fd)) << what << " W " << i << " " << k;
      }
  }
}

TEST(AmSplit, OperatorsAndDensitiesInTheOrthonormalBasis) {
  const auto S = overlap(5);
  std::vector<double> X(N * N), H(packed_size(N)), Dx(packed_size(N)), D(packed_size(N)), Wx(N * N);
  am_S12_1p(X.data(), S.data(), no, nv);
  // F = S gives H = 1; the unit P gives D = X X^T = S^-1.
  std::vector<double> d(N, 1.0), P(packed_size(N), 0.0), G(packed_size(N), 0.0);
  for (int i = 0; i < N; ++i) P[packed_index(i, i)] = 1.0;
  am_H12_1p(H.data(), Dx.data(), S.data(), S.data(), d.data(), X.data(), N);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) EXPECT_NEAR(H[packed_index(i, k)], i == k ? 1.0 : 0.0, 1e-13);
  // With d = 1, Dx = 1/2 X^T S S X = 1/2 (S^1/2 X)^T... its trace is 1/2 tr S.
  double tr = 0.0, trS = 0.0;
  for (int i = 0; i < N; ++i) {
    tr += Dx[packed_index(i, i)];
    trS += S[packed_index(i, i)];
  }
  EXPECT_NEAR(tr, 0.5 * trS, 1e-13);
  am_D12_1p(D.data(), S.data(), S.data(), Wx.data(), X.data(), P.data(), Dx.data(), G.data(), N);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k) {
      double s = 0.0;  // (S^-1 S)_ik
      for (int j = 0; j < N; ++j) s += D[packed_index(i, j)] * S[packed_index(j, k)];
      EXPECT_NEAR(s, i == k ? 1.0 : 0.0, 1e-12);
    }
  // G = 0: Wx = 2 F X P = 2 S X.
  for (int c = 0; c < N; ++c)
    for (int r = 0; r < N; ++r) {
      double s = 0.0;
      for (int j = 0; j < N; ++j) s += S[packed_index(r, j)] * at(X, j, c);
      EXPECT_NEAR(Wx[r + N * c], 2.0 * s, 1e-13);
    }
}

TEST(AmSplit, StartOrbitals) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{4} << 20, 0);
  made = true;
  // H (guess s, o set s) and Li (guess s+p, o set s+p) and He with an o
  // set s+p: one unit vector appended for each extra p function.
  std::vector<unsigned char> h(amd::kElementBytes, 0), li(amd::kElementBytes, 0), he(amd::kElementBytes, 0);
  amd::set_i(h.data(), amd::kL, 0);
  amd::set_i(li.data(), amd::kL, 1);
  amd::set_i(he.data(), amd::kL, 1);
  const unsigned char* same[2] = {h.data(), li.data()};
  const int Zs[2] = {1, 3};
  const int m = 5;
  std::vector<double> C0(m * m), C(m * m);
  for (int i = 0; i < m * m; ++i) C0[i] = 0.1 * i - 1.0;
  EXPECT_EQ(am_C0(C.data(), C0.data(), same, Zs, 2), 5);
  EXPECT_EQ(C, C0);
  const unsigned char* more[2] = {he.data(), h.data()};
  const int Zm[2] = {2, 1};
  std::vector<double> c2(2 * 2), c5(5 * 5);
  for (int i = 0; i < 4; ++i) c2[i] = 1.0 + i;
  EXPECT_EQ(am_C0(c5.data(), c2.data(), more, Zm, 2), 5);
  // Column j < 2: He's s row 0, H's s row 4; columns 2-4: He's p rows 1-3.
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(c5[0 + 5 * j], c2[0 + 2 * j]);
    EXPECT_EQ(c5[4 + 5 * j], c2[1 + 2 * j]);
  }
  for (int e = 0; e < 3; ++e)
    for (int r = 0; r < 5; ++r) EXPECT_EQ(c5[r + 5 * (2 + e)], r == 1 + e ? 1.0 : 0.0);
  // Li with only an s set cannot hold its s+p guess.
  amd::set_i(li.data(), amd::kL, 0);
  QV_EXPECT_STOP(am_C0(C.data(), C0.data(), same, Zs, 2), "guess set of atom 2 .Z=3");
  // C = S^1/2 C0 in place: applied twice to the unit matrix it gives S.
  const auto S = overlap(6);
  std::vector<double> U(N * N, 0.0);
  for (int i = 0; i < N; ++i) U[i * (N + 1)] = 1.0;
  am_C01(U.data(), U.data(), S.data(), no, nv);
  am_C01(U.data(), U.data(), S.data(), no, nv);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k) EXPECT_NEAR(U[i + N * k], S[packed_index(i, k)], 1e-13);
}

TEST(AmSplit, DifferenceChecksReportSmallDeviations) {
  const auto S = overlap(9);
  std::vector<double> G(N * N);
  std::mt19937 gen(10);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto& g : G) g = u(gen);
  for (int c = 0; c < no; ++c)
    for (int r = no; r < N; ++r) G[r + N * c] = 0.0;
  testing::internal::CaptureStdout();
  const double dx = am_S12ov_test1(S.data(), no, nv);
  const double dw = am_test_W12_1p(S.data(), G.data(), no, nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(dx, 1e-8);
  EXPECT_LT(dw, 1e-7);
  EXPECT_NE(out.find("Cx:\n"), std::string::npos);
  EXPECT_NE(out.find("W(diff): max="), std::string::npos);
  // y12m: row sums of the product divided by d, rows scaled by d.
  std::vector<double> A = {1, 2, 3, 4}, B = {5, 6, 7, 8}, x(2), d = {2, 4};
  y12m(A.data(), B.data(), x.data(), d.data(), 2);
  EXPECT_DOUBLE_EQ(x[0], (1 * 5 + 3 * 7) / 2.0);
  EXPECT_DOUBLE_EQ(x[1], (2 * 6 + 4 * 8) / 4.0);
  EXPECT_EQ(A, (std::vector<double>{2, 8, 6, 16}));
}

TEST(AmSplit, SingularBasisStops) {
  auto S = overlap(7);
  // A v function equal to an o function: nothing left outside the o space.
  for (int j = 0; j < N; ++j) S[packed_index(no, j)] = S[packed_index(0, j == no ? 0 : j)];
  S[packed_index(no, no)] = S[packed_index(0, 0)];
  S[packed_index(no, 0)] = S[packed_index(0, 0)];
  std::vector<double> X(N * N);
  QV_EXPECT_STOP(am_S12_1p(X.data(), S.data(), no, nv), "AM basis: (eigenvalue|v function)");
  // Two equal o functions: S_oo singular.
  auto T = overlap(8);
  for (int j = 0; j < N; ++j) T[packed_index(1, j)] = T[packed_index(0, j == 1 ? 0 : j)];
  T[packed_index(1, 1)] = T[packed_index(0, 0)];
  T[packed_index(1, 0)] = T[packed_index(0, 0)];
  QV_EXPECT_STOP(am_S12_1p(X.data(), T.data(), no, nv), "eigenvalue .* of S_oo below 1e-10");
}

}  // namespace
}  // namespace qv::test
