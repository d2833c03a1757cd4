// The QM_N3 dense kernels over 1, 2 and 3 processes: the block orbitals
// span the same space, stay orthonormal and diagonalise F within it; the
// second-order Fock part equals its sums written out, and the coupling
// density is half the central differences of tr(X P) along F1, plain and
// shell-damped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "models/qm/energy/n3/n3_kernels.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

// The kernels lend their scratch from the arena; made once, when no other
// test of the program has made it.
void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

dvec random_vector(size_t n, unsigned seed, double lo, double hi) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  dvec v(n);
  for (double& x : v) x = u(g);
  return v;
}

double packed(const dvec& A, int i, int j) { return i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i]; }

// tr(X P) of two packed symmetric matrices.
double trace_packed(const dvec& X, const dvec& P, int N) {
  double t = 0.0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) t += packed(X, i, j) * packed(P, i, j);
  return t;
}

// A positive packed density and set-0 values below the set-1 ones.
struct Coupling {
  int N, N1;
  std::vector<int32_t> shells;
  dvec F1, P, w;
  Coupling(int n, int n1, std::vector<int32_t> sh, unsigned seed) : N(n), N1(n1), shells(std::move(sh)) {
    F1 = random_vector(static_cast<size_t>(N) * N1, seed, -0.6, 0.6);
    const dvec B = random_vector(static_cast<size_t>(N) * N, seed + 1, -0.5, 0.5);
    P.assign(static_cast<size_t>(N) * (N + 1) / 2, 0.0);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k < N; ++k) P[i * (i + 1) / 2 + j] += B[i * N + k] * B[j * N + k];
    w = random_vector(static_cast<size_t>(N + N1), seed + 2, -1.5, -0.5);
    for (int a = 0; a < N1; ++a) w[N + a] += 2.5;
  }
  double d(int i, int a) const { return w[N + a] - w[i]; }
};

void second_order(dvec& X, dvec& Y, const Coupling& c, const dvec& F1, bool damped) {
  X.assign(static_cast<size_t>(c.N) * (c.N + 1) / 2, 0.0);
  Y.assign(static_cast<size_t>(c.N) * c.N1, 0.0);
  if (damped)
    qm_n3_F2w(X.data(), Y.data(), F1.data(), c.P.data(), c.w.data(), c.shells.data(), c.N, c.N1);
  else
    qm_n3_F2(X.data(), Y.data(), F1.data(), c.P.data(), c.w.data(), c.N, c.N1);
}

// X_ij = -sum_a u_i T_ia F1_ja symmetrised, u the shell weights (1 undamped).
dvec dense_fock(const Coupling& c, bool damped) {
  dvec u(c.N, 1.0);
  if (damped) {
    int first = 0;
    for (int s = 0; c.shells[s] != 0; ++s) {
      double mean = 0.0;
      for (int i = first; i < first + c.shells[s]; ++i)
        for (int a = 0; a < c.N1; ++a) mean += std::pow(c.F1[i * c.N1 + a] / c.d(i, a), 2);
      mean /= c.shells[s];
      for (int i = first; i < first + c.shells[s]; ++i) u[i] = 1.0 / (1.0 + mean);
      first += c.shells[s];
    }
  }
  dvec X(static_cast<size_t>(c.N) * (c.N + 1) / 2, 0.0);
  for (int i = 0; i < c.N; ++i)
    for (int j = 0; j <= i; ++j)
      for (int a = 0; a < c.N1; ++a)
        X[i * (i + 1) / 2 + j] -= 0.5 * (u[i] * c.F1[i * c.N1 + a] / c.d(i, a) * c.F1[j * c.N1 + a] +
                                         u[j] * c.F1[j * c.N1 + a] / c.d(j, a) * c.F1[i * c.N1 + a]);
  return X;
}

class QmN3SecondOrderMpi : public ::testing::TestWithParam<bool> {};

TEST_P(QmN3SecondOrderMpi, FockPartAndHalfTheChangeOfItsEnergy) {
  arena();
  const bool damped = GetParam();
  const Coupling c(7, 5, {3, 1, 3, 0}, 11);
  dvec X, Y;
  second_order(X, Y, c, c.F1, damped);
  const dvec Xref = dense_fock(c, damped);
  // Central differences of tr(X P) along each element of F1.
  const double h = 1e-5;
  dvec Xp, Yp, dE(c.F1.size());
  for (size_t k = 0; k < c.F1.size(); ++k) {
    dvec F1 = c.F1;
    F1[k] += h;
    second_order(Xp, Yp, c, F1, damped);
    const double ep = trace_packed(Xp, c.P, c.N);
    F1[k] -= 2 * h;
    second_order(Xp, Yp, c, F1, damped);
    dE[k] = (ep - trace_packed(Xp, c.P, c.N)) / (2 * h);
  }
  if (!master) return;
  for (size_t k = 0; k < X.size(); ++k) EXPECT_NEAR(X[k], Xref[k], 1e-13) << k;
  for (size_t k = 0; k < Y.size(); ++k) EXPECT_NEAR(2 * Y[k], dE[k], 1e-8) << k;
}

INSTANTIATE_TEST_SUITE_P(PlainAndDamped, QmN3SecondOrderMpi, ::testing::Values(false, true));

TEST(QmN3SecondOrderMpiEdges, OneFunctionEachAndNoCoupling) {
  arena();
  // N = N1 = 1, P = 2: X = -F1^2 / d, Y = -2 F1 / d in the plain form.
  const double F1 = 0.3, P = 2.0, w[2] = {-0.4, 0.9}, d = 1.3;
  const int32_t one[2] = {1, 0};
  double X = 0.0, Y = 0.0;
  qm_n3_F2(&X, &Y, &F1, &P, w, 1, 1);
  if (master) {
    EXPECT_NEAR(X, -F1 * F1 / d, 1e-15);
    EXPECT_NEAR(Y, -2 * F1 / d, 1e-15);
  }
  // The damped form: weight 1 / (1 + (F1/d)^2), and Y from the changes.
  const double u = 1.0 / (1.0 + F1 * F1 / (d * d));
  qm_n3_F2w(&X, &Y, &F1, &P, w, one, 1, 1);
  if (master) {
    EXPECT_NEAR(X, -u * F1 * F1 / d, 1e-15);
    EXPECT_NEAR(Y, -2 * u * u * F1 / d, 1e-15);  // d/dF1 of -2 F1^2 u / d, halved
  }
  // No coupling: nothing of either.
  Coupling c(6, 4, {1, 3, 2, 0}, 5);
  c.F1.assign(c.F1.size(), 0.0);
  for (const bool damped : {false, true}) {
    dvec Xz, Yz;
    second_order(Xz, Yz, c, c.F1, damped);
    if (!master) continue;
    for (double x : Xz) EXPECT_EQ(x, 0.0);
    for (double y : Yz) EXPECT_EQ(y, 0.0);
  }
}

// F packed symmetric N; C m orthonormal columns of N (Gram-Schmidt).
struct Block {
  int N, m;
  dvec F, C;
  Block(int n, int mm, unsigned seed) : N(n), m(mm) {
    F = random_vector(static_cast<size_t>(N) * (N + 1) / 2, seed, -1.0, 1.0);
    C = random_vector(static_cast<size_t>(N) * m, seed + 1, -1.0, 1.0);
    for (int k = 0; k < m; ++k) {
      double* c = C.data() + k * N;
      for (int l = 0; l < k; ++l) {
        const double* b = C.data() + l * N;
        double s = 0.0;
        for (int i = 0; i < N; ++i) s += b[i] * c[i];
        for (int i = 0; i < N; ++i) c[i] -= s * b[i];
      }
      double s = 0.0;
      for (int i = 0; i < N; ++i) s += c[i] * c[i];
      for (int i = 0; i < N; ++i) c[i] /= std::sqrt(s);
    }
  }
  // a^T F b of columns of A and B.
  double fock(const dvec& A, int k, const dvec& B, int l) const {
    double s = 0.0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) s += A[k * N + i] * packed(F, i, j) * B[l * N + j];
    return s;
  }
};

TEST(QmN3BlockOrbitalsMpi, DiagonaliseTheFockMatrixWithinTheirSpan) {
  struct Case {
    int N, m;
  };
  arena();
  for (const Case t : {Case{9, 4}, Case{6, 1}, Case{5, 5}}) {
    const Block b(t.N, t.m, 3 + t.m);
    dvec C = b.C, e(t.m, 7.0);
    qm_n3_eo(b.F.data(), C.data(), e.data(), t.N, t.m);
    if (!master) continue;
    for (int k = 0; k < t.m; ++k) {
      if (k > 0) {
        EXPECT_LE(e[k - 1], e[k]);
      }
      for (int l = 0; l < t.m; ++l) {
        double s = 0.0;
        for (int i = 0; i < t.N; ++i) s += C[k * t.N + i] * C[l * t.N + i];
        EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-13) << t.N << " " << k << " " << l;
        EXPECT_NEAR(b.fock(C, k, C, l), k == l ? e[k] : 0.0, 1e-12) << t.N << " " << k << " " << l;
      }
    }
    // Same span: the projector C C^T is unchanged.
    for (int i = 0; i < t.N; ++i)
      for (int j = 0; j < t.N; ++j) {
        double p = 0.0, q = 0.0;
        for (int k = 0; k < t.m; ++k) {
          p += C[k * t.N + i] * C[k * t.N + j];
          q += b.C[k * t.N + i] * b.C[k * t.N + j];
        }
        EXPECT_NEAR(p, q, 1e-13);
      }
    if (t.m == 1) {
      EXPECT_NEAR(e[0], b.fock(b.C, 0, b.C, 0), 1e-13);
      for (int i = 0; i < t.N; ++i) EXPECT_NEAR(std::fabs(C[i]), std::fabs(b.C[i]), 1e-14);
    }
  }
  // An empty block changes nothing.
  const Block b(4, 1, 2);
  dvec C = b.C, e(1, 7.0);
  qm_n3_eo(b.F.data(), C.data(), e.data(), 4, 0);
  if (master) {
    EXPECT_EQ(C, b.C);
    EXPECT_EQ(e[0], 7.0);
  }
}

}  // namespace
}  // namespace qv
