// The density-fitted bench's kernels against sums over the fitted
// four-index integrals (pq|rs) = (pq|m) A (m'|rs) formed explicitly: the
// Coulomb and exchange matrices of an orbital density, and the singles
// product against its direct-summation reference for random vectors, the
// reference element of the corrected singles matrix against the closed-form
// MP2 energy over the fitted integrals, the charge and the atoms of the
// pair-local fit coefficients, the localisation as an orthogonal change of
// basis that does not lower its criterion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/decomp_vijk.hpp"
#include "correlation/orbital_optimised/ri_r_ecis2.hpp"
#include "correlation/orbital_optimised/ri_r_ehf.hpp"
#include "correlation/orbital_optimised/ri_test2c.hpp"
#include "runtime/arena.hpp"

namespace qv::fitted_bench_test {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

Vec random_vec(I n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

class FittedBench : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

constexpr I kN = 5, kM = 4;

// (pq|m) symmetric in p, q; A symmetric.
struct Fit {
  Vec R, A;
};
Fit random_fit(std::mt19937_64& rng) {
  Fit f{random_vec(kN * kN * kM, rng), random_vec(kM * kM, rng)};
  for (I p = 0; p < kN; ++p)
    for (I q = 0; q < p; ++q)
      for (I m = 0; m < kM; ++m) f.R[(q * kN + p) * kM + m] = f.R[(p * kN + q) * kM + m];
  for (I m = 0; m < kM; ++m)
    for (I k = 0; k < m; ++k) f.A[k * kM + m] = f.A[m * kM + k];
  return f;
}

// The fitted (pq|rs) over basis functions.
Vec four_index(const Fit& f) {
  Vec V(kN * kN * kN * kN, 0.0);
  for (I pq = 0; pq < kN * kN; ++pq)
    for (I rs = 0; rs < kN * kN; ++rs) {
      double s = 0.0;
      for (I m = 0; m < kM; ++m)
        for (I k = 0; k < kM; ++k) s += f.R[pq * kM + m] * f.A[m * kM + k] * f.R[rs * kM + k];
      V[pq * kN * kN + rs] = s;
    }
  return V;
}

TEST_F(FittedBench, CoulombAndExchangeEqualSumsOverFourIndexIntegrals) {
  std::mt19937_64 rng(7);
  const Fit f = random_fit(rng);
  const Vec V = four_index(f);
  const Vec C = random_vec(kN * kN, rng);
  const int nocc = 2;
  Vec D(kN * kN, 0.0);
  for (I k = 0; k < nocc; ++k)
    for (I p = 0; p < kN; ++p)
      for (I q = 0; q < kN; ++q) D[p * kN + q] += C[k * kN + p] * C[k * kN + q];
  Vec J(kN * kN, 0.0), K(kN * kN, 0.0);
  rin_FJnnoo(J.data(), C.data(), f.R.data(), f.A.data(), kM, kN, nocc);
  rin_FKnnoo(K.data(), C.data(), f.R.data(), f.A.data(), kM, kN, nocc);
  for (I p = 0; p < kN; ++p)
    for (I q = 0; q < kN; ++q) {
      double j = 0.0, k = 0.0;
      for (I r = 0; r < kN; ++r)
        for (I s = 0; s < kN; ++s) {
          j += V[(p * kN + q) * kN * kN + r * kN + s] * D[r * kN + s];
          k += V[(p * kN + r) * kN * kN + q * kN + s] * D[r * kN + s];
        }
      EXPECT_NEAR(J[p * kN + q], j, 1e-12) << p << " " << q;
      EXPECT_NEAR(K[p * kN + q], -k, 1e-12) << p << " " << q;
    }
}

// Occupied and virtual counts; the last row is one excitation, whose matrix
// element is F_aa - F_ii + 2 (ia|ia) - (ii|aa).
struct Case {
  int No, Nv;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.No << ',' << c.Nv; }
};
class FittedSingles : public FittedBench, public testing::WithParamInterface<Case> {};

TEST_P(FittedSingles, FactorisedProductEqualsDirectSums) {
  const Case c = GetParam();
  std::mt19937_64 rng(11 + c.No * 5 + c.Nv);
  const Fit f = random_fit(rng);
  const Vec C = random_vec(kN * kN, rng);
  Vec F = random_vec(kN * kN, rng);
  for (I p = 0; p < kN; ++p)
    for (I q = 0; q < p; ++q) F[q * kN + p] = F[p * kN + q];
  const I n = I{c.No} * c.Nv;
  const Vec x = random_vec(n, rng);
  const Vec y0 = random_vec(n, rng);  // both accumulate onto it
  Vec y = y0, z = y0;
  const double* Co = C.data();
  const double* Cv = C.data() + I{c.No} * kN;
  rin_H1T1(y.data(), x.data(), Co, Cv, F.data(), f.R.data(), f.A.data(), kM, kN, c.No, c.Nv);
  rin_H1T1_n10(z.data(), x.data(), Co, Cv, F.data(), f.R.data(), f.A.data(), kM, kN, c.No, c.Nv);
  for (I k = 0; k < n; ++k) EXPECT_NEAR(y[k], z[k], 1e-11 * (1.0 + std::fabs(z[k]))) << k;
  if (n == 1) {
    const Vec V = four_index(f);
    const auto fock = [&](const double* a) {
      double s = 0.0;
      for (I p = 0; p < kN; ++p)
        for (I q = 0; q < kN; ++q) s += a[p] * F[p * kN + q] * a[q];
      return s;
    };
    const auto eri = [&](const double* a, const double* b, const double* c2, const double* d) {
      double s = 0.0;
      for (I p = 0; p < kN; ++p)
        for (I q = 0; q < kN; ++q)
          for (I r = 0; r < kN; ++r)
            for (I t = 0; t < kN; ++t) s += a[p] * b[q] * c2[r] * d[t] * V[((p * kN + q) * kN + r) * kN + t];
      return s;
    };
    const double h = fock(Cv) - fock(Co) + 2.0 * eri(Co, Cv, Co, Cv) - eri(Co, Co, Cv, Cv);
    EXPECT_NEAR(y[0] - y0[0], h * x[0], 1e-11);
  }
}

// With only the reference component the doubles are (ia|jb) / D_ij^ab, and
// the reference row receives E2 = sum (ia|jb) [2 (ia|jb) - (ib|ja)] / D_ij^ab
// with the diagonal Fock elements in D; the occupied rows of rin_H1T12 get
// E2 x less its occupied and virtual blocks, which vanish for x = 0.
TEST_F(FittedBench, ReferenceElementIsTheFittedMp2Energy) {
  std::mt19937_64 rng(23);
  const Fit f = random_fit(rng);
  const Vec V = four_index(f);
  const Vec C = random_vec(kN * kN, rng);
  // A symmetric Fock matrix with small off-diagonal elements.
  Vec F = random_vec(kN * kN, rng);
  for (I p = 0; p < kN; ++p)
    for (I q = 0; q < p; ++q) F[q * kN + p] = F[p * kN + q] = 0.05 * F[p * kN + q];
  const int No = 2, Nv = 3;
  const double* Co = C.data();
  const double* Cv = C.data() + No * kN;
  const auto fock = [&](const double* a) {
    double s = 0.0;
    for (I p = 0; p < kN; ++p)
      for (I q = 0; q < kN; ++q) s += a[p] * F[p * kN + q] * a[q];
    return s;
  };
  const auto eri = [&](const double* a, const double* b, const double* c, const double* d) {
    double s = 0.0;
    for (I p = 0; p < kN; ++p)
      for (I q = 0; q < kN; ++q)
        for (I r = 0; r < kN; ++r)
          for (I t = 0; t < kN; ++t) s += a[p] * b[q] * c[r] * d[t] * V[((p * kN + q) * kN + r) * kN + t];
    return s;
  };
  double E2 = 0.0;
  for (I i = 0; i < No; ++i)
    for (I j = 0; j < No; ++j)
      for (I a = 0; a < Nv; ++a)
        for (I b = 0; b < Nv; ++b) {
          const double* ci = Co + i * kN;
          const double* cj = Co + j * kN;
          const double* ca = Cv + a * kN;
          const double* cb = Cv + b * kN;
          const double d = fock(ci) + fock(cj) - fock(ca) - fock(cb);
          E2 += eri(ci, ca, cj, cb) * (2.0 * eri(ci, ca, cj, cb) - eri(ci, cb, cj, ca)) / d;
        }
  const double x0 = 1.0;
  double y0 = 0.0;
  const Vec x(No * Nv, 0.0);
  Vec y(No * Nv, 0.0);
  rin_H1X2T1(&y0, y.data(), &x0, x.data(), Co, Cv, F.data(), f.R.data(), f.A.data(), kM, kN, No, Nv);
  EXPECT_NEAR(y0, E2, 1e-10 * (1.0 + std::fabs(E2)));
  Vec z(No * Nv, 0.0);
  rin_H1T12(z.data(), x.data(), Co, Cv, F.data(), f.R.data(), f.A.data(), kM, kN, No, Nv);
  for (double w : z) EXPECT_EQ(w, 0.0);
}

// Two atoms of 2 and 3 functions with 3 and 2 fit functions: every
// pair-local fitted density carries the charge S_pq of its product, and no
// coefficient sits on an atom outside its pair (none for a pair on one
// atom). Without the constraint the coefficients of a pair over both atoms
// are the plain fit in their fit functions: (pq|m) times the inverse block.
TEST_F(FittedBench, PairLocalFitKeepsTheChargeOnItsAtoms) {
  std::mt19937_64 rng(31);
  const int N = 5, M = 5, natom = 2;
  const int nbasis[] = {0, 2, 5}, nfit[] = {0, 3, 5};
  const I nN = N * (N + 1) / 2;
  const Vec L = random_vec(M * M, rng);
  Vec V(M * M, 0.0);  // L L^T + 1: positive definite
  for (I a = 0; a < M; ++a)
    for (I b = 0; b < M; ++b) {
      for (I k = 0; k < M; ++k) V[a * M + b] += L[a * M + k] * L[b * M + k];
      if (a == b) V[a * M + b] += 1.0;
    }
  const Vec R = random_vec(M * nN, rng), Sm = random_vec(4 * nN, rng), s = random_vec(4 * M, rng);
  Vec d(M * nN), d0(M * nN);
  ri_Cnnm(d.data(), R.data(), V.data(), Sm.data(), s.data(), nfit, nbasis, natom, M, N, 1);
  ri_Cnnm(d0.data(), R.data(), V.data(), Sm.data(), s.data(), nfit, nbasis, natom, M, N, 0);
  const auto atom = [&](I p, const int* at) { return p < at[1] ? 0 : 1; };
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) {
      const I pq = p * (p + 1) / 2 + q;
      double charge = 0.0;
      for (I m = 0; m < M; ++m) {
        charge += d[m * nN + pq] * s[m];
        const I a = atom(m, nfit);
        if (a != atom(p, nbasis) && a != atom(q, nbasis)) {
          EXPECT_EQ(d[m * nN + pq], 0.0) << p << " " << q << " " << m;
        }
      }
      EXPECT_NEAR(charge, Sm[pq], 1e-12) << p << " " << q;
      if (atom(p, nbasis) != atom(q, nbasis)) {
        // Both atoms: the whole fit basis, so d0 = (pq|m) V^-1.
        for (I m = 0; m < M; ++m) {
          double x = 0.0;
          for (I k = 0; k < M; ++k) x += V[m * M + k] * d0[k * nN + pq];
          EXPECT_NEAR(x, R[m * nN + pq], 1e-11) << p << " " << q << " " << m;
        }
      }
    }
}

TEST_F(FittedBench, LocalisationIsAnOrthogonalRotationRaisingItsCriterion) {
  std::mt19937_64 rng(43);
  const I N = 4, M = 3, nN = N * (N + 1) / 2;
  const Vec R0 = random_vec(M * nN, rng);
  Vec R = R0, C(N * N);
  const auto diagonal_sum = [&](const Vec& A) {
    double s = 0.0;
    for (I m = 0; m < M; ++m)
      for (I i = 0; i < N; ++i) s += A[m * nN + i * (i + 1) / 2 + i] * A[m * nN + i * (i + 1) / 2 + i];
    return s;
  };
  localmnn(R.data(), C.data(), int(N), int(M), 1e-10);
  EXPECT_GE(diagonal_sum(R), diagonal_sum(R0));
  const auto at = [&](const Vec& A, I m, I p, I q) {
    return A[m * nN + (p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p)];
  };
  for (I i = 0; i < N; ++i)
    for (I j = 0; j < N; ++j) {
      double s = 0.0;
      for (I k = 0; k < N; ++k) s += C[i * N + k] * C[j * N + k];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13);
    }
  // Row i of C is the i-th vector in the starting basis: R = C R0 C^T.
  for (I m = 0; m < M; ++m)
    for (I i = 0; i < N; ++i)
      for (I j = 0; j <= i; ++j) {
        double s = 0.0;
        for (I p = 0; p < N; ++p)
          for (I q = 0; q < N; ++q) s += C[i * N + p] * at(R0, m, p, q) * C[j * N + q];
        EXPECT_NEAR(at(R, m, i, j), s, 1e-12);
      }
}

INSTANTIATE_TEST_SUITE_P(Counts, FittedSingles, testing::Values(Case{2, 3}, Case{3, 2}, Case{1, 1}));

}  // namespace
}  // namespace qv::fitted_bench_test
