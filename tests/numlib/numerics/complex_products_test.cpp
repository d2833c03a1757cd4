// Complex and mixed matrix products. Reference: naive products of dense
// std::complex matrices, each operand written into its storage code by an
// encoder built from the layout table (1 column by column, -1 the adjoint or
// transpose, 0 packed upper triangle, +-2 / +-3 packed antisymmetric with and
// without diagonal slots); the conj(alpha) rule of cmulmm written out.
#include "numlib/numerics/complex_products.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;
using dvec = std::vector<double>;

using qv_test::kNaN;

// Dense r x c matrix, element (i, j) at i + r j.
struct Dense {
  int r = 0, c = 0;
  std::vector<cplx> a;
  Dense(int rows, int cols) : r(rows), c(cols), a(static_cast<size_t>(rows) * cols) {}
  cplx& at(int i, int j) { return a[i + static_cast<size_t>(r) * j]; }
  cplx at(int i, int j) const { return a[i + static_cast<size_t>(r) * j]; }
};

using qv_test::tri;

Dense random_dense(std::mt19937& gen, int r, int c) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense M(r, c);
  for (auto& z : M.a) z = {u(gen), u(gen)};
  return M;
}

Dense random_hermitian(std::mt19937& gen, int n) {
  Dense M = random_dense(gen, n, n);
  for (int j = 0; j < n; ++j) {
    M.at(j, j) = M.at(j, j).real();
    for (int i = 0; i < j; ++i) M.at(j, i) = std::conj(M.at(i, j));
  }
  return M;
}

// Complex storage codes 1, -1 (the array holds the adjoint), 0 (packed upper).
dvec encode(const Dense& M, int code) {
  dvec s;
  auto put = [&](int64_t pos, cplx z) {
    s[2 * pos] = z.real();
    s[2 * pos + 1] = z.imag();
  };
  if (code == 0) {
    s.assign(2 * tri(M.c), kNaN);
    for (int j = 0; j < M.c; ++j)
      for (int i = 0; i <= j; ++i) put(tri(j) + i, M.at(i, j));
  } else {
    s.assign(2 * M.a.size(), kNaN);
    for (int j = 0; j < M.c; ++j)
      for (int i = 0; i < M.r; ++i)
        put(code == 1 ? i + int64_t{M.r} * j : j + int64_t{M.c} * i, code == 1 ? M.at(i, j) : std::conj(M.at(i, j)));
  }
  return s;
}

// Element (i, j) as the array holds it (code 0: only i <= j, as stored).
cplx stored(const dvec& s, int r, int c, int code, int i, int j) {
  int64_t pos;
  bool cj = false;
  if (code == 1) {
    pos = i + int64_t{r} * j;
  } else if (code == -1) {
    pos = j + int64_t{c} * i;
    cj = true;
  } else {
    pos = tri(j) + i;
  }
  const cplx z(s[2 * pos], s[2 * pos + 1]);
  return cj ? std::conj(z) : z;
}

Dense product(const Dense& A, const Dense& B) {
  Dense P(A.r, B.c);
  for (int j = 0; j < B.c; ++j)
    for (int l = 0; l < A.c; ++l)
      for (int i = 0; i < A.r; ++i) P.at(i, j) += A.at(i, l) * B.at(l, j);
  return P;
}

// C (n x m, stored with code) after beta C + f P: every element for codes
// +-1, the stored triangle i <= j for code 0.
void expect_result(const dvec& got, const dvec& before, const Dense& P, int code, cplx beta, cplx f, double tol,
                   const std::string& what) {
  const int n = P.r, m = P.c;
  double worst = 0.0;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < (code == 0 ? j + 1 : n); ++i) {
      const cplx want = beta * stored(before, n, m, code, i, j) + f * P.at(i, j);
      worst = std::max(worst, std::abs(stored(got, n, m, code, i, j) - want));
    }
  EXPECT_LE(worst, tol) << what;
}

// ---------------------------------------------------------------------------
// cmulmm

struct Dims {
  int n, k, m;
};

// Dimensions that a code triple allows: packed A needs n = k, packed B k = m,
// packed C n = m.
bool fits(const Dims& d, int ca, int cb, int cc) {
  return (ca != 0 || d.n == d.k) && (cb != 0 || d.k == d.m) && (cc != 0 || d.n == d.m);
}

TEST(Cmulmm, EveryCodeCombinationAgainstNaiveProduct) {
  std::mt19937 gen(11);
  const Dims dims[] = {{45, 45, 45}, {37, 70, 41}, {1, 1, 1}, {5, 33, 2}, {64, 3, 64}};
  const int codes[] = {1, -1, 0};
  // (alpha, beta): real alpha, then complex alpha, whose conjugate is applied.
  const cplx factors[][2] = {{{2.5, 0.0}, {0.5, 0.25}}, {{0.3, -0.7}, {-1.0, 0.0}}, {{1.0, 0.0}, {0.0, 0.0}}};
  int cases = 0;
  for (const Dims& d : dims)
    for (int ca : codes)
      for (int cb : codes)
        for (int cc : codes) {
          if (!fits(d, ca, cb, cc)) continue;
          const Dense A = ca == 0 ? random_hermitian(gen, d.n) : random_dense(gen, d.n, d.k);
          const Dense B = cb == 0 ? random_hermitian(gen, d.k) : random_dense(gen, d.k, d.m);
          const Dense C = cc == 0 ? random_hermitian(gen, d.n) : random_dense(gen, d.n, d.m);
          const Dense P = product(A, B);
          const dvec a = encode(A, ca), b = encode(B, cb), c0 = encode(C, cc);
          for (const auto& f : factors) {
            dvec c = c0;
            qv::cmulmm(a.data(), b.data(), c.data(), d.n, d.k, d.m, f[0].real(), f[0].imag(), f[1].real(), f[1].imag(),
                       ca, cb, cc);
            expect_result(c, c0, P, cc, f[1], std::conj(f[0]), 1e-13 * (d.k + 1),
                          "n k m " + std::to_string(d.n) + " " + std::to_string(d.k) + " " + std::to_string(d.m) +
                              " codes " + std::to_string(ca) + " " + std::to_string(cb) + " " + std::to_string(cc) +
                              " alpha " + std::to_string(f[0].imag()));
            ++cases;
          }
        }
  EXPECT_GT(cases, 100);
}

// alpha = i multiplies the product by conj(i) = -i.
TEST(Cmulmm, ImaginaryAlphaGivesMinusI) {
  std::mt19937 gen(3);
  const Dense A = random_dense(gen, 6, 4), B = random_dense(gen, 4, 5);
  const dvec a = encode(A, 1), b = encode(B, 1);
  dvec c1(60, 0.0), ci(60, 0.0);
  qv::cmulmm(a.data(), b.data(), c1.data(), 6, 4, 5, 1.0, 0.0, 0.0, 0.0, 1, 1, 1);
  qv::cmulmm(a.data(), b.data(), ci.data(), 6, 4, 5, 0.0, 1.0, 0.0, 0.0, 1, 1, 1);
  for (int p = 0; p < 30; ++p) {
    EXPECT_DOUBLE_EQ(ci[2 * p], c1[2 * p + 1]);  // -i (x + i y) = y - i x
    EXPECT_DOUBLE_EQ(ci[2 * p + 1], -c1[2 * p]);
  }
}

// alpha = 0 (both parts) or k <= 0 only scales C: A and B, full of NaN, are not read.
TEST(Cmulmm, ZeroAlphaOrEmptyInnerDimensionOnlyScales) {
  const dvec nan(200, kNaN);
  const dvec c0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 3
  const cplx beta(0.5, -2.0);
  const struct {
    double ar, ai;
    int k;
  } cases[] = {{0.0, 0.0, 4}, {1.0, 1.0, 0}, {2.0, 0.0, -3}};
  for (const auto& t : cases) {
    dvec c = c0;
    qv::cmulmm(nan.data(), nan.data(), c.data(), 2, t.k, 3, t.ar, t.ai, beta.real(), beta.imag(), 1, 1, 1);
    for (int p = 0; p < 6; ++p) {
      const cplx want = beta * cplx(c0[2 * p], c0[2 * p + 1]);
      EXPECT_DOUBLE_EQ(c[2 * p], want.real()) << t.k;
      EXPECT_DOUBLE_EQ(c[2 * p + 1], want.imag()) << t.k;
    }
  }
  // beta = 0 clears a C that held NaN.
  dvec c(12, kNaN);
  const dvec ones(200, 1.0);
  qv::cmulmm(ones.data(), ones.data(), c.data(), 2, 3, 3, 1.0, 0.0, 0.0, 0.0, 1, 1, 1);
  // Every element (1 + i)(1 + i) summed three times: 6i.
  for (int p = 0; p < 6; ++p) EXPECT_EQ(cplx(c[2 * p], c[2 * p + 1]), cplx(0.0, 6.0));
}

// A^H A with codeA = -1, codeB = 1 and A = B; a packed C receives only its
// stored triangle, the diagonal real, nothing past the end of the triangle.
TEST(Cmulmm, AdjointTimesItselfIntoPackedTriangle) {
  std::mt19937 gen(5);
  const int k = 40, m = 35;
  const Dense X = random_dense(gen, k, m);
  const dvec x = encode(X, 1);
  const int64_t np = tri(m);
  dvec c(2 * np + 4, 0.0);
  c[2 * np] = c[2 * np + 1] = c[2 * np + 2] = c[2 * np + 3] = 42.0;
  qv::cmulmm(x.data(), x.data(), c.data(), m, k, m, 1.0, 0.0, 0.0, 0.0, -1, 1, 0);
  double worst = 0.0;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i) {
      cplx want = 0.0;
      for (int l = 0; l < k; ++l) want += std::conj(X.at(l, i)) * X.at(l, j);
      worst = std::max(worst, std::abs(cplx(c[2 * (tri(j) + i)], c[2 * (tri(j) + i) + 1]) - want));
    }
  EXPECT_LE(worst, 1e-12);
  for (int j = 0; j < m; ++j) EXPECT_NEAR(c[2 * (tri(j) + j) + 1], 0.0, 1e-14);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(c[2 * np + p], 42.0);
}

// Codes outside 1, -1, 0 for A or B only scale C.
TEST(Cmulmm, UnsupportedOperandCodeOnlyScales) {
  const dvec ones(50, 1.0);
  dvec c = {1, 1, 2, 2, 3, 3, 4, 4};
  qv::cmulmm(ones.data(), ones.data(), c.data(), 2, 2, 2, 1.0, 0.0, 2.0, 0.0, 2, 1, 1);
  EXPECT_EQ(c, dvec({2, 2, 4, 4, 6, 6, 8, 8}));
  qv::cmulmm(ones.data(), ones.data(), c.data(), 2, 2, 2, 1.0, 0.0, 0.5, 0.0, 1, 3, 1);
  EXPECT_EQ(c, dvec({1, 1, 2, 2, 3, 3, 4, 4}));
}

// The block kernel directly: Cb += Ab^H Bb.
TEST(Cmulmm, KernelAddsAdjointProduct) {
  std::mt19937 gen(9);
  const int t = 19, u = 7, o = 3;  // t crosses one slice of 16 rows
  const Dense A = random_dense(gen, u, t), B = random_dense(gen, u, o), C = random_dense(gen, t, o);
  const dvec a = encode(A, 1), b = encode(B, 1);
  dvec c = encode(C, 1);
  qv::cmmul(a.data(), b.data(), c.data(), t, u, o);
  for (int j = 0; j < o; ++j)
    for (int r = 0; r < t; ++r) {
      cplx want = C.at(r, j);
      for (int l = 0; l < u; ++l) want += std::conj(A.at(l, r)) * B.at(l, j);
      EXPECT_NEAR(std::abs(stored(c, t, o, 1, r, j) - want), 0.0, 1e-14);
    }
}

// ---------------------------------------------------------------------------
// rcmulmm

// Real storage codes 1, -1, 0, +-2, +-3 of a real n x k matrix (antisymmetric
// for +-2, +-3); diagonal slots of code +-2 hold a value that must not be read.
dvec encode_real(const std::vector<double>& M, int r, int c, int code) {
  auto at = [&](int i, int j) { return M[i + static_cast<size_t>(r) * j]; };
  dvec s;
  if (code == 1 || code == -1) {
    s.resize(M.size());
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < r; ++i) s[code == 1 ? i + int64_t{r} * j : j + int64_t{c} * i] = at(i, j);
  } else if (code == 0) {
    s.resize(tri(c));
    for (int j = 0; j < c; ++j)
      for (int i = 0; i <= j; ++i) s[tri(j) + i] = at(i, j);
  } else {
    const bool slots = code == 2 || code == -2;
    const double sign = code > 0 ? 1.0 : -1.0;
    s.assign(slots ? tri(c) : tri(c - 1), 7.0);
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < j; ++i) s[(slots ? tri(j) : tri(j - 1)) + i] = sign * at(i, j);
  }
  return s;
}

TEST(Rcmulmm, EveryRealCodeAgainstNaiveProduct) {
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Dims dims[] = {{40, 40, 40}, {35, 50, 9}, {3, 1, 3}};
  const int real_codes[] = {1, -1, 0, 2, -2, 3, -3};
  const int codes[] = {1, -1, 0};
  int cases = 0;
  for (const Dims& d : dims)
    for (int ca : real_codes)
      for (int cb : codes)
        for (int cc : codes) {
          const bool packed_a = ca == 0 || ca == 2 || ca == -2 || ca == 3 || ca == -3;
          if ((packed_a && d.n != d.k) || !fits(d, 1, cb, cc)) continue;
          std::vector<double> Ar(static_cast<size_t>(d.n) * d.k);
          for (auto& v : Ar) v = u(gen);
          if (packed_a)
            for (int j = 0; j < d.n; ++j)
              for (int i = 0; i <= j; ++i) {
                const size_t ij = i + static_cast<size_t>(d.n) * j, ji = j + static_cast<size_t>(d.n) * i;
                if (ca != 0 && i == j) Ar[ij] = 0.0;
                Ar[ji] = ca == 0 ? Ar[ij] : -Ar[ij];
              }
          Dense A(d.n, d.k);
          for (size_t p = 0; p < Ar.size(); ++p) A.a[p] = Ar[p];
          const Dense B = cb == 0 ? random_hermitian(gen, d.k) : random_dense(gen, d.k, d.m);
          const Dense C = cc == 0 ? random_hermitian(gen, d.n) : random_dense(gen, d.n, d.m);
          const dvec a = encode_real(Ar, d.n, d.k, ca), b = encode(B, cb), c0 = encode(C, cc);
          dvec c = c0;
          qv::rcmulmm(a.data(), b.data(), c.data(), d.n, d.k, d.m, -1.5, 0.75, ca, cb, cc);
          expect_result(c, c0, product(A, B), cc, 0.75, -1.5, 1e-13 * (d.k + 1),
                        "codes " + std::to_string(ca) + " " + std::to_string(cb) + " " + std::to_string(cc) + " n " +
                            std::to_string(d.n));
          ++cases;
        }
  EXPECT_GT(cases, 60);
}

// alpha exactly zero: C scaled only, A and B (NaN) not read; unsupported codes
// of A scale only.
TEST(Rcmulmm, ZeroAlphaAndUnsupportedCodesOnlyScale) {
  const dvec nan(50, kNaN);
  dvec c = {1, 2, 3, 4};
  qv::rcmulmm(nan.data(), nan.data(), c.data(), 1, 3, 2, 0.0, 3.0, 1, 1, 1);
  EXPECT_EQ(c, dvec({3, 6, 9, 12}));
  qv::rcmulmm(nan.data(), nan.data(), c.data(), 1, 3, 2, 1.0, 1.0, 4, 1, 1);
  EXPECT_EQ(c, dvec({3, 6, 9, 12}));
}

// ---------------------------------------------------------------------------
// cmulmv and cmulvm

TEST(Cmulmv, EveryCodeAgainstNaiveProduct) {
  std::mt19937 gen(31);
  const int n = 7, m = 5;
  const cplx alpha(0.4, -1.1);
  const Dense A = random_dense(gen, n, m), H = random_hermitian(gen, n);
  const Dense x = random_dense(gen, m, 1), xh = random_dense(gen, n, 1), y0 = random_dense(gen, n, 1);
  const struct {
    int code;
    const Dense* M;
    int mcols;
  } cases[] = {{1, &A, m}, {3, &A, m}, {-1, &A, m}, {-4, &A, m}, {0, &H, n}};
  for (const auto& t : cases)
    for (double beta : {0.0, 1.0, -0.5}) {
      const dvec a = encode(*t.M, t.code > 0 ? 1 : t.code < 0 ? -1 : 0);
      const Dense& v = t.code == 0 ? xh : x;
      const dvec xv = encode(v, 1);
      dvec y = encode(y0, 1);
      qv::cmulmv(a.data(), xv.data(), y.data(), n, t.mcols, t.code, alpha.real(), alpha.imag(), beta);
      for (int i = 0; i < n; ++i) {
        cplx want = beta * y0.at(i, 0);
        for (int l = 0; l < t.mcols; ++l) want += alpha * t.M->at(i, l) * v.at(l, 0);
        EXPECT_NEAR(std::abs(cplx(y[2 * i], y[2 * i + 1]) - want), 0.0, 1e-14)
            << "code " << t.code << " beta " << beta << " row " << i;
      }
    }
}

// beta = 0 clears y before adding, also when y held NaN.
TEST(Cmulmv, ZeroBetaClearsNaN) {
  const dvec A = {1, 0, 0, 1, 2, 0, 0, 0};  // 2 x 2 full: (1, 0; i, 0)
  const dvec x = {1, 0, 5, 5};
  dvec y(4, kNaN);
  qv::cmulmv(A.data(), x.data(), y.data(), 2, 2, 1, 1.0, 0.0, 0.0);
  // column 1 is (2, 0): y = (1 + 2 (5 + 5i), i) = (11 + 10i, i)
  EXPECT_EQ(y, dvec({11, 10, 0, 1}));
}

TEST(Cmulvm, EveryCodeAgainstElementFormulas) {
  std::mt19937 gen(41);
  const int n = 6, m = 4;
  const cplx alpha(-0.8, 0.6);
  const Dense x = random_dense(gen, n, 1), y = random_dense(gen, n, 1);
  const dvec xv = encode(x, 1), yv = encode(y, 1);
  for (double beta : {1.0, 0.0, 2.0}) {
    // code 1: A(i, j) = beta A + alpha x(i) conj(y(j)), n x m.
    const Dense A0 = random_dense(gen, n, m);
    dvec a = encode(A0, 1);
    qv::cmulvm(a.data(), xv.data(), yv.data(), n, m, 1, alpha.real(), alpha.imag(), beta);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(
            std::abs(stored(a, n, m, 1, i, j) - (beta * A0.at(i, j) + alpha * x.at(i, 0) * std::conj(y.at(j, 0)))), 0.0,
            1e-14);
    // code -1: S[i m + j] = beta S + alpha conj(x(i)) y(j) on the raw array.
    const Dense S0 = random_dense(gen, n * m, 1);
    dvec s = encode(S0, 1);
    qv::cmulvm(s.data(), xv.data(), yv.data(), n, m, -1, alpha.real(), alpha.imag(), beta);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        const int p = i * m + j;
        EXPECT_NEAR(
            std::abs(cplx(s[2 * p], s[2 * p + 1]) - (beta * S0.at(p, 0) + alpha * std::conj(x.at(i, 0)) * y.at(j, 0))),
            0.0, 1e-14);
      }
    // code 0: stored (i, j), i <= j, = beta H + (alpha/2)(x(i) conj(y(j)) + y(i) conj(x(j))).
    const Dense H0 = random_hermitian(gen, n);
    dvec h = encode(H0, 0);
    qv::cmulvm(h.data(), xv.data(), yv.data(), n, 99, 0, alpha.real(), alpha.imag(), beta);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        const cplx want = beta * H0.at(i, j) +
                          0.5 * alpha * (x.at(i, 0) * std::conj(y.at(j, 0)) + y.at(i, 0) * std::conj(x.at(j, 0)));
        EXPECT_NEAR(std::abs(stored(h, n, n, 0, i, j) - want), 0.0, 1e-14) << beta;
      }
  }
}

// Any other code changes nothing, even for beta = 0.
TEST(Cmulvm, OtherCodesLeaveAUnchanged) {
  const dvec x = {1, 2, 3, 4}, y = {5, 6, 7, 8};
  for (int code : {2, -2, 3}) {
    dvec a = {1, 2, 3, 4, 5, 6, 7, 8};
    qv::cmulvm(a.data(), x.data(), y.data(), 2, 2, code, 1.0, 1.0, 0.0);
    EXPECT_EQ(a, dvec({1, 2, 3, 4, 5, 6, 7, 8})) << code;
  }
}

}  // namespace

// The in-order dots against the std::complex sum conj(a) b taken first to last,
// bit for bit (the relativistic kernels had that sum written out), and against a
// closed form: a_k = b_k = k + i k gives sum 2 k^2.
TEST(Cdotseq, EqualsTheInOrderComplexSumToTheBit) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int64_t n : {0, 1, 5, 33}) {
    std::vector<cplx> a(n), b(n);
    for (int64_t k = 0; k < n; ++k) a[k] = {u(g), u(g)}, b[k] = {u(g), u(g)};
    cplx ref{};
    for (int64_t k = 0; k < n; ++k) ref += std::conj(a[k]) * b[k];
    double s[2];
    qv::cdotseq(reinterpret_cast<const double*>(a.data()), reinterpret_cast<const double*>(b.data()), n, s);
    EXPECT_EQ(s[0], ref.real()) << n;
    EXPECT_EQ(s[1], ref.imag()) << n;
    EXPECT_EQ(qv::cdotseq_re(reinterpret_cast<const double*>(a.data()), reinterpret_cast<const double*>(b.data()), n),
              ref.real())
        << n;
  }
  std::vector<cplx> c(4);
  for (int k = 0; k < 4; ++k) c[k] = {double(k), double(k)};
  double s[2];
  qv::cdotseq(reinterpret_cast<const double*>(c.data()), reinterpret_cast<const double*>(c.data()), 4, s);
  EXPECT_EQ(s[0], 28.0);
  EXPECT_EQ(s[1], 0.0);
}
