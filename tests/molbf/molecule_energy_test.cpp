// The one-process energy of a training molecule: gradient and directional
// change against central differences (two atoms sharing one element row),
// the full span reproducing the reference sum of the dense generalised
// roots, and the three-set second-order energy against Gram-Schmidt written
// out for one function per set.
#include "molbf/molecule_energy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/second_order.hpp"
#include "runtime/arena.hpp"

namespace qv::molecule_energy_test {
namespace {

using namespace qv_test;

// Rows: 0 O-like (s 3: core 1, occupied 1, virtual 1; p 2: occupied 1,
// virtual 1), 1 H-like (s 2: occupied 1, virtual 1); atoms on rows 0, 1, 1.
const int32_t L[2] = {1, 0};
const int32_t n0[2] = {3, 2}, n1[1] = {2};
const int32_t c0[2] = {1, 0}, c1[1] = {0};
const int32_t o0[2] = {1, 1}, o1[1] = {1};
const int32_t v0[2] = {1, 1}, v1[1] = {1};
const int32_t f0[2] = {1, 1}, f1[1] = {1};  // the rest of each block for the full span
const int32_t* n[2] = {n0, n1};
const int32_t* c[2] = {c0, c1};
const int32_t* o[2] = {o0, o1};
const int32_t* v[2] = {v0, v1};
const int32_t* full[2] = {f0, f1};
const int32_t rows[3] = {0, 1, 1};
constexpr int N = 3 + 6 + 2 + 2;

struct Blocks {
  std::vector<double> s0, p0, s1;
  double* r0[2];
  double* r1[1];
  double** t[2];
  Blocks() : s0(9, 0.0), p0(4, 0.0), s1(4, 0.0) { link(); }
  Blocks(const Blocks& b) : s0(b.s0), p0(b.p0), s1(b.s1) { link(); }
  Blocks& operator=(const Blocks&) = delete;
  void link() {
    r0[0] = s0.data(), r0[1] = p0.data(), r1[0] = s1.data();
    t[0] = r0, t[1] = r1;
  }
  double dot(const Blocks& b) const {
    double x = 0.0;
    for (size_t i = 0; i < 9; ++i) x += s0[i] * b.s0[i];
    for (size_t i = 0; i < 4; ++i) x += p0[i] * b.p0[i] + s1[i] * b.s1[i];
    return x;
  }
  void axpy(const Blocks& b, double h) {
    for (size_t i = 0; i < 9; ++i) s0[i] += h * b.s0[i];
    for (size_t i = 0; i < 4; ++i) p0[i] += h * b.p0[i], s1[i] += h * b.s1[i];
  }
  void random(std::mt19937& g) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto* v : {&s0, &p0, &s1})
      for (double& x : *v) x = u(g);
    for (int i = 0; i < 3; ++i) s0[i * 3 + i] += 2.0;
    for (int i = 0; i < 2; ++i) p0[i * 2 + i] += 2.0, s1[i * 2 + i] += 2.0;
  }
};

struct Molecule {
  Matrix S, F;
  std::vector<double> Sp, Fp;
  explicit Molecule(std::mt19937& g) {
    S = random_spd(N, g);
    std::vector<double> d(N);
    for (int i = 0; i < N; ++i) d[i] = 1.0 / std::sqrt(S[i + N * i]);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) S[i + N * j] *= d[i] * d[j];
    F = random_matrix(N, N, g);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < i; ++j) F[j + N * i] = F[i + N * j];
    Sp = pack(S, N), Fp = pack(F, N);
  }
};

TEST(MoleculeEnergy, DerivativesEqualDifferences) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(71);
  const Molecule m(g);
  Blocks C, dC;
  C.random(g), dC.random(g);
  const double w = 0.7, h = 1e-5;
  for (int mode : {0, 1})
    for (const int32_t* const* vv :
         {static_cast<const int32_t* const*>(nullptr), static_cast<const int32_t* const*>(v)}) {
      auto energy = [&](const Blocks& B, Blocks* G, Blocks* G2) {
        Blocks Bc(B);
        Blocks D(dC);
        double E = 0.0;
        mbf_E_1p(&E, G ? G->t : nullptr, G2 ? G2->t : nullptr, Bc.t, G2 ? D.t : nullptr, m.Fp.data(), w, m.Sp.data(),
                 rows, L, n, c, o, vv, 3, 3, 3, G2 ? 1 : 0, mode);
        return E;
      };
      Blocks G, G2;
      energy(C, &G, &G2);
      Blocks P(C), M(C);
      P.axpy(dC, h), M.axpy(dC, -h);
      EXPECT_NEAR(G.dot(dC), w * (energy(P, nullptr, nullptr) - energy(M, nullptr, nullptr)) / (2 * h), 1e-7) << mode;
      Blocks Gp, Gm;
      energy(P, &Gp, nullptr);
      energy(M, &Gm, nullptr);
      Gp.axpy(Gm, -1.0);
      Blocks diff(G2);
      diff.axpy(Gp, -1.0 / (2 * h));
      EXPECT_LT(std::sqrt(diff.dot(diff)), 1e-6) << mode << (vv != nullptr);
    }
}

TEST(MoleculeEnergy, FullSpanGivesTheReference) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(5);
  const Molecule m(g);
  Blocks C;
  C.random(g);
  // Reference: the four lowest generalised roots, twice.
  std::vector<double> e;
  Matrix V;
  const Matrix X = matrix_power(m.S, N, -0.5);
  jacobi_eigen(mul(X, mul(m.F, X, N, N, N), N, N, N), N, e, V);
  std::sort(e.begin(), e.end());
  const double want = 2 * (e[0] + e[1] + e[2] + e[3]);
  double Eref = 0.0;
  Blocks P;  // packed blocks fit in the square ones
  mbf_Dm(&Eref, P.t, m.Fp.data(), m.Sp.data(), rows, L, 1.0, n, 3, N, 4, 4);
  EXPECT_NEAR(Eref, want, 1e-10);
  // The core, occupied and remaining functions of every block span it all.
  double E = 0.0;
  mbf_E_1p(&E, nullptr, nullptr, C.t, nullptr, m.Fp.data(), 1.0, m.Sp.data(), rows, L, n, c, o, full, 3, 4, 4, 0, 0);
  EXPECT_NEAR(E, want, 1e-10);
  // Both hydrogens add to the one element row: its s block carries their
  // populations, the O row its own.
  EXPECT_GT(P.s1[0] + P.s1[2], 0.0);
}

TEST(MoleculeEnergy, ThreeSetSecondOrderAgainstGramSchmidt) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(41);
  const int m = 3;
  Matrix S = random_spd(m, g), F = random_matrix(m, m, g);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < i; ++j) F[j + m * i] = F[i + m * j];
  Matrix P(m * m, 0.0);
  for (int k = 0; k < m; ++k) {
    std::vector<double> x(m, 0.0);
    x[k] = 1.0;
    for (int q = 0; q < k; ++q) {
      double s = 0.0;
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) s += P[i + m * q] * S[i + m * j] * x[j];
      for (int i = 0; i < m; ++i) x[i] -= s * P[i + m * q];
    }
    double norm = 0.0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) norm += x[i] * S[i + m * j] * x[j];
    for (int i = 0; i < m; ++i) P[i + m * k] = x[i] / std::sqrt(norm);
  }
  const Matrix Fo = tmul(P, mul(F, P, m, m, m), m, m, m);
  // One atom, one l, the identity block: the three sets are the functions.
  const int32_t Lq[1] = {0}, nq0[1] = {3}, one[1] = {1};
  const int32_t* nq[1] = {nq0};
  const int32_t* sets[1] = {one};
  std::vector<double> I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double* b[1] = {I.data()};
  double** C[1] = {b};
  double E = 0.0;
  testing::internal::CaptureStdout();
  mbf_E2v_1p(&E, pack(F, m).data(), pack(S, m).data(), C, nullptr, Lq, nq, sets, sets, sets, 1, 1, 1, 1, 2, 2, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const double e0 = Fo[0], e1 = Fo[4], e2 = Fo[8];
  const double want = 2 * (e0 + e1) + 2 * Fo[2] * Fo[2] / (e0 - e2) + 2 * Fo[5] * Fo[5] / (e1 - e2);
  EXPECT_NEAR(E, want, 1e-10) << out;
  EXPECT_NE(out.find(" E2c = "), std::string::npos);
}

}  // namespace
}  // namespace qv::molecule_energy_test
