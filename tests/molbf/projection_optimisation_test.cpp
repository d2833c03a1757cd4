// The functional over the coefficient blocks against central differences
// (gradient along random directions, directional changes of the gradient),
// for one and two Fock matrices and the core-projected form; the optimiser
// on an atom whose occupied orbitals the minimal set can span: it reaches
// the sum of the SCF orbital energies, and with one iteration leaves the
// blocks alone.
#include "molbf/projection_optimisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

// Square blocks of one layout.
struct Blocks {
  std::vector<std::vector<double>> data;
  std::vector<double*> ptr;
  std::vector<double**> row;
  const int32_t* L_ = nullptr;
  int natoms_ = 0;
  Blocks(const int32_t* const* n, const int32_t* L, int natoms) : L_(L), natoms_(natoms) {
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) data.emplace_back(static_cast<size_t>(n[a][l]) * n[a][l], 0.0);
    link();
  }
  Blocks(const Blocks& o) : data(o.data), L_(o.L_), natoms_(o.natoms_) { link(); }
  Blocks& operator=(const Blocks&) = delete;
  // The pointer tables into this copy's own data.
  void link() {
    ptr.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) ptr[i] = data[i].data();
    row.clear();
    size_t b = 0;
    for (int a = 0; a < natoms_; ++a) {
      row.push_back(ptr.data() + b);
      b += static_cast<size_t>(L_[a]) + 1;
    }
  }
  double** const* t() { return row.data(); }
  double dot(const Blocks& o) const {
    double s = 0.0;
    for (size_t i = 0; i < data.size(); ++i)
      for (size_t k = 0; k < data[i].size(); ++k) s += data[i][k] * o.data[i][k];
    return s;
  }
  void axpy(const Blocks& o, double x) {
    for (size_t i = 0; i < data.size(); ++i)
      for (size_t k = 0; k < data[i].size(); ++k) data[i][k] += x * o.data[i][k];
  }
};

// Two atoms: O-like (s 3 radial: core 1, occupied 1; p 2: occupied 1) and
// H-like (s 2: occupied 1). Basis 3 + 6 + 2 = 11; MBF 1 + 1 + 3 + 1 = 6.
const int32_t L2[2] = {1, 0};
const int32_t na0[2] = {3, 2}, na1[1] = {2};
const int32_t ca0[2] = {1, 0}, ca1[1] = {0};
const int32_t oa0[2] = {1, 1}, oa1[1] = {1};
const int32_t* n2[2] = {na0, na1};
const int32_t* c2[2] = {ca0, ca1};
const int32_t* o2[2] = {oa0, oa1};
constexpr int N2 = 11;

struct Case {
  int two_fock, core, na, nb;
};

// Readable test names: fock1/2, core0/1, na, nb.
void PrintTo(const Case& k, std::ostream* os) {
  *os << "fock" << (k.two_fock + 1) << "_core" << k.core << "_" << k.na << "_" << k.nb;
}

class MbfEnergy : public ::testing::TestWithParam<Case> {};

TEST_P(MbfEnergy, GradientAndDirectionalChangesEqualDifferences) {
  memm(nullptr, uint64_t{1} << 22, 0);
  const Case k = GetParam();
  std::mt19937 g(31);
  Matrix S = random_spd(N2, g);
  std::vector<double> d(N2);
  for (int i = 0; i < N2; ++i) d[i] = 1.0 / std::sqrt(S[i + N2 * i]);
  for (int i = 0; i < N2; ++i)
    for (int j = 0; j < N2; ++j) S[i + N2 * j] *= d[i] * d[j];
  Matrix F1 = random_matrix(N2, N2, g), F2 = random_matrix(N2, N2, g);
  for (int i = 0; i < N2; ++i)
    for (int j = 0; j < i; ++j) F1[j + N2 * i] = F1[i + N2 * j], F2[j + N2 * i] = F2[i + N2 * j];
  const std::vector<double> Sp = pack(S, N2), F1p = pack(F1, N2), F2p = pack(F2, N2);
  std::uniform_real_distribution<double> u(-1.0, 1.0), wu(0.5, 1.5);
  std::vector<double> w1(6), w2(6);
  for (double& x : w1) x = wu(g);
  for (double& x : w2) x = wu(g);
  Blocks C(n2, L2, 2), dC(n2, L2, 2), dC2(n2, L2, 2);
  for (auto* b : {&C, &dC, &dC2})
    for (auto& v : b->data)
      for (double& x : v) x = u(g);
  for (auto& v : C.data)  // well-conditioned rows
    for (size_t i = 0; i < v.size(); i += static_cast<size_t>(std::sqrt(v.size())) + 1) v[i] += 2.0;
  auto energy = [&](Blocks& B, Blocks* G, Blocks* H1, Blocks* H2, Blocks* D1, Blocks* D2, int count) {
    double E = 0.0;
    double** const* H[2] = {H1 ? H1->t() : nullptr, H2 ? H2->t() : nullptr};
    double** const* D[2] = {D1 ? D1->t() : nullptr, D2 ? D2->t() : nullptr};
    mbf_E(&E, G ? G->t() : nullptr, count ? H : nullptr, B.t(), count ? D : nullptr, F1p.data(), F2p.data(), Sp.data(),
          w1.data(), w2.data(), nullptr, L2, n2, c2, o2, 2, k.na, k.nb, count, k.two_fock, k.core);
    return E;
  };
  Blocks G(n2, L2, 2), H1(n2, L2, 2), H2(n2, L2, 2);
  energy(C, &G, &H1, &H2, &dC, &dC2, 2);
  const double h = 1e-5;
  Blocks Cp(C), Cm(C);
  Cp.axpy(dC, h), Cm.axpy(dC, -h);
  EXPECT_NEAR(G.dot(dC),
              (energy(Cp, nullptr, nullptr, nullptr, nullptr, nullptr, 0) -
               energy(Cm, nullptr, nullptr, nullptr, nullptr, nullptr, 0)) /
                  (2 * h),
              1e-7);
  // H1 is the derivative of G along dC: (G(C + h dC) - G(C - h dC)) / 2h.
  for (int which = 0; which < 2; ++which) {
    Blocks& dir = which == 0 ? dC : dC2;
    Blocks P(C), M(C), Gp(n2, L2, 2), Gm(n2, L2, 2);
    P.axpy(dir, h), M.axpy(dir, -h);
    energy(P, &Gp, nullptr, nullptr, nullptr, nullptr, 0);
    energy(M, &Gm, nullptr, nullptr, nullptr, nullptr, 0);
    const Blocks& Hk = which == 0 ? H1 : H2;
    double worst = 0.0;
    for (size_t b = 0; b < Hk.data.size(); ++b)
      for (size_t i = 0; i < Hk.data[b].size(); ++i)
        worst = std::max(worst, std::fabs(Hk.data[b][i] - (Gp.data[b][i] - Gm.data[b][i]) / (2 * h)));
    EXPECT_LT(worst, 1e-6) << which;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MbfEnergy,
                         ::testing::Values(Case{0, 0, 4, 4}, Case{0, 0, 4, 3}, Case{1, 0, 4, 3}, Case{0, 1, 4, 4},
                                           Case{1, 1, 3, 2}));

// One atom, s 3 radial and p 2, S and F of the form s_l (x) 1, f_l (x) 1
// with generalised roots s: -5, -2, 3 and p: -1, 2; five occupied orbitals
// (two s, three p), the minimal set one core and one occupied s, one p.
struct Atom {
  int32_t L[1] = {1}, n0[2] = {3, 2}, c0[2] = {1, 0}, o0[2] = {1, 1};
  const int32_t* n[1] = {n0};
  const int32_t* c[1] = {c0};
  const int32_t* o[1] = {o0};
  std::vector<double> S, F;
  static constexpr int N = 3 + 6;
  explicit Atom(std::mt19937& g) {
    Matrix Sf(N * N, 0.0), Ff(N * N, 0.0);
    const std::vector<double> roots[2] = {{-5, -2, 3}, {-1, 2}};
    int off = 0;
    for (int l = 0; l < 2; ++l) {
      const int k = n0[l], m = 2 * l + 1;
      const Matrix s = random_spd(k, g), half = matrix_power(s, k, 0.5);
      Matrix A = random_matrix(k, k, g), Q;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j) A[j + k * i] = A[i + k * j];
      std::vector<double> w;
      jacobi_eigen(A, k, w, Q);
      Matrix Dg(k * k, 0.0);
      for (int i = 0; i < k; ++i) Dg[i + k * i] = roots[l][i];
      // f = s^1/2 Q diag Q^T s^1/2.
      Matrix Qt(k * k);
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) Qt[i + k * j] = Q[j + k * i];
      const Matrix fl = mul(half, mul(Q, mul(Dg, mul(Qt, half, k, k, k), k, k, k), k, k, k), k, k, k);
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
          for (int mu = 0; mu < m; ++mu) {
            const int p = off + i * m + mu, q = off + j * m + mu;
            Sf[p + N * q] = s[i + k * j];
            Ff[p + N * q] = fl[i + k * j];
          }
      off += k * m;
    }
    S = pack(Sf, N), F = pack(Ff, N);
  }
};

TEST(MbfC1opt, ReachesTheScfSumWhenTheSetCanSpanTheOccupiedSpace) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(13);
  Atom atom(g);
  // Start: the radial functions themselves.
  Blocks C(atom.n, atom.L, 1);
  for (auto& b : C.data) {
    const int k = static_cast<int>(std::lround(std::sqrt(b.size())));
    for (int i = 0; i < k; ++i) b[i * k + i] = 1.0;
  }
  std::vector<double> es(3), ep(2);
  double* er[2] = {es.data(), ep.data()};
  double** eps[1] = {er};
  const std::vector<double> w(5, 1.0);
  const double E0 = 2 * (-5 - 2 - 3 * 1);
  double E = E0;
  testing::internal::CaptureStdout();
  mbf_c1opt(C.t(), eps, &E, nullptr, atom.F.data(), nullptr, 0.0, 5.9604644775390625e-8, atom.S.data(), w.data(),
            w.data(), nullptr, atom.n, atom.c, atom.o, atom.L, 1, 5, 5, 0, 0, 32);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" nx = 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" conv!\n"), std::string::npos) << out;
  EXPECT_NEAR(E, E0, 1e-10) << out;
  // One iteration: one line ending in " ?", blocks unchanged.
  Blocks C1(C);
  C1.data[0][1] += 0.3;
  const Blocks before(C1);
  E = E0;
  testing::internal::CaptureStdout();
  mbf_c1opt(C1.t(), eps, &E, nullptr, atom.F.data(), nullptr, 0.0, 5.9604644775390625e-8, atom.S.data(), w.data(),
            w.data(), nullptr, atom.n, atom.c, atom.o, atom.L, 1, 5, 5, 0, 0, 1);
  const std::string one = testing::internal::GetCapturedStdout();
  EXPECT_NE(one.find(" ?\n"), std::string::npos) << one;
  EXPECT_EQ(one.find(" d="), std::string::npos) << one;
  EXPECT_EQ(C1.data, before.data);
  EXPECT_GT(E, E0);
}

}  // namespace
}  // namespace qv
