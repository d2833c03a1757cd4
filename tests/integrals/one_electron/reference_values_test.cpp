// One-electron matrices and the nuclear repulsion against reference values:
// water in STO-3G at two geometries (psi4 1.3.2, same basis, spherical
// functions, agreeing to 1e-10; E_nn and its gradient in closed form), H2 in
// STO-3G (Szabo and Ostlund, Modern Quantum Chemistry, table 3.5 and
// eq. 3.229-3.235), single primitives in closed form, and the matrices at
// the default threshold against the same matrices unscreened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "integrals/one_electron/mixed_overlap_derivatives.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "one_electron_fixture.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST_F(OneElectron, WaterGeometryB) {
  load(water_b());
  ASSERT_EQ(n_, 7);
  std::vector<double> S(npk()), T(npk()), V(npk(), 0.0);
  SbbNN(S.data(), b_, 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  const double tol = 1e-9;
  EXPECT_NEAR(at(S, 0, 1), 0.2367039365, tol);
  EXPECT_NEAR(at(S, 1, 5), 0.4729709212, tol);
  EXPECT_NEAR(at(S, 2, 5), 0.2402809909, tol);
  EXPECT_NEAR(at(S, 4, 5), 0.3103271999, tol);
  EXPECT_NEAR(at(S, 4, 6), -0.3103271999, tol);
  EXPECT_NEAR(at(S, 5, 6), 0.2501925476, tol);
  const double tdiag[] = {29.0031999455, 0.8081279549, 2.5287311982, 2.5287311982, 2.5287311982, 0.7600318836,
                          0.7600318836};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(at(T, i, i), tdiag[i], tol) << i;
  EXPECT_NEAR(at(V, 0, 0), -61.7209074277, tol);
  EXPECT_NEAR(at(V, 5, 5), -5.8251176727, tol);
  EXPECT_NEAR(at(V, 4, 5), -2.2461603334, tol);
  EXPECT_NEAR(at(V, 5, 6), -1.6041039279, tol);

  std::vector<double> vec(49), e(7), Sc = S;
  jacdiag(Sc.data(), vec.data(), e.data(), 7, 0);
  std::sort(e.begin(), e.end());
  const double eref[] = {0.3440529559, 0.4185540579, 0.8857386801, 1.0, 1.0930860375, 1.3312533945, 1.9273148742};
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(e[k], eref[k], tol) << k;

  std::vector<double> g(9);
  EXPECT_NEAR(Enn(g.data(), nullptr, m_->xyz, m_->charge, 3), 9.168193296600, 1e-10);
  const double gref[] = {0, 0, 2.9763593583, 0, -2.0435139078, -1.4881796791, 0, 2.0435139078, -1.4881796791};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(g[k], gref[k], 1e-9) << k;
}

TEST_F(OneElectron, WaterGeometryA) {
  load(water_a());
  std::vector<double> S(npk()), T(npk()), V(npk(), 0.0);
  SbbNN(S.data(), b_, 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  EXPECT_NEAR(at(S, 0, 5), 0.0384055998, 1e-9);
  EXPECT_NEAR(at(T, 0, 0), 29.0031999455, 1e-9);
  EXPECT_NEAR(at(V, 0, 0), -61.5805953581, 1e-9);
  EXPECT_NEAR(Enn(nullptr, nullptr, m_->xyz, m_->charge, 3), 8.002367061811, 1e-10);
}

// At the run's default threshold (1e-10) the kinetic and attraction matrices
// hold the unscreened values: Psi4 1.3.2 (mints ao_kinetic, ao_potential;
// 6-31G, puream true) at the elements a screen at the threshold itself moved
// most (by 2e-10 to 1.8e-8: tight-diffuse pairs around a nucleus, N2's 2p
// pairs at the cut). Function order per N or O: 1s, 2s, 3s, 2p (z, x, y),
// 3p; then H. Geometries in bohr: HNO as the writer decks, N2 R = 2.074.
TEST_F(OneElectron, DefaultThresholdKeepsTightPairs) {
  const std::vector<TestAtom> hno = {{7, 0.0, 0.0, 0.0, "6-31G"},
                                     {8, 2.290348064055, 0.0, 0.0, "6-31G"},
                                     {1, -0.640718721342, 1.903857156971, 0.0, "6-31G"}};
  const std::vector<TestAtom> n2 = {{7, 0.0, 0.0, 0.0, "6-31G"}, {7, 0.0, 0.0, 2.074, "6-31G"}};
  const struct {
    const std::vector<TestAtom>* atoms;
    char matrix;
    int i, j;
    double psi4;
  } rows[] = {
      {&hno, 'V', 9, 4, -0.748830195556408},    {&hno, 'V', 13, 0, 0.3430735544905286},
      {&hno, 'V', 9, 1, -0.3042937240219056},   {&hno, 'T', 18, 9, -0.001178420701236137},
      {&n2, 'V', 9, 0, -0.0001429569701619686}, {&n2, 'T', 12, 3, -0.5381938046651382},
      {&n2, 'T', 9, 3, -0.03891097553734894},   {&n2, 'T', 10, 3, 0.1975473808015848},
  };
  const std::vector<TestAtom>* loaded = nullptr;
  std::vector<double> T, V;
  for (const auto& r : rows) {
    if (r.atoms != loaded) {
      load(*r.atoms);
      loaded = r.atoms;
      T.assign(npk(), 0.0);
      V.assign(npk(), 0.0);
      TbbNN(T.data(), b_, 1e-10);
      VbbqNN(V.data(), b_, m_, 1e-10);
    }
    EXPECT_NEAR(at(r.matrix == 'T' ? T : V, r.i, r.j), r.psi4, 1e-11) << r.matrix << r.i << "," << r.j;
  }
}

// At the run's default threshold (1e-10) the overlap, moment and London
// matrices and the overlap's nuclear derivatives hold their unscreened
// values (every pair kept, thr 1e-30) to a fifth of the threshold. The pair
// test leaves out the angular factors and the distances that (R_mu - R_nu) x r
// and the moment's centre carry, so that a screen at the threshold itself
// lost in benzene/aug-cc-pVDZ 1.7e-9 (S, whole H 2p-2p elements), 4.1e-9
// (Sr), 1.0e-8 (Srr), 9.9e-9 (Sx), 1.7e-8 (Sh), 2.5e-7 (Th), 6.7e-7 (Vh),
// 7.1e-10 (Vm) and 1.1e-8 (Vmh), up to 1.2e-9 in HNO/6-31G (tight N and O
// pairs) and 2.6e-10 in HBr/cc-pVDZ (Vmh); kept to 1e-4 of it, at most
// 4.7e-12 (Vh, benzene). The contracted forms, over random densities,
// likewise (benzene before: 2.6e-8 to 1.3e-7 for the overlap derivatives,
// after at most 6.1e-12, SxyD). Moments at the first two nuclei.
TEST_F(OneElectron, DefaultThresholdMatricesAreUnscreened) {
  const double R = 2.6391, Rh = 4.6929, c = 0.8660254037844386;  // bohr, benzene's ring radii
  const double s[6][2] = {{0, 1}, {c, 0.5}, {c, -0.5}, {0, -1}, {-c, -0.5}, {-c, 0.5}};
  std::vector<TestAtom> benzene;
  for (int k = 0; k < 6; ++k) {
    benzene.push_back({6, R * s[k][0], R * s[k][1], 0.0, "aug-cc-pVDZ"});
    benzene.push_back({1, Rh * s[k][0], Rh * s[k][1], 0.0, "aug-cc-pVDZ"});
  }
  // The largest first: the test records keep the size of their first write.
  const std::vector<std::pair<const char*, std::vector<TestAtom>>> molecules = {
      {"benzene/aug-cc-pVDZ", benzene},
      {"HNO/6-31G",
       {{7, 0.0, 0.0, 0.0, "6-31G"},
        {8, 2.290348064055, 0.0, 0.0, "6-31G"},
        {1, -0.640718721342, 1.903857156971, 0.0, "6-31G"}}},
      {"HBr/cc-pVDZ", {{35, 0.0, 0.0, 0.0, "cc-pVDZ"}, {1, 0.0, 0.0, 2.6721, "cc-pVDZ"}}},
  };
  constexpr double kDefault = 1e-10, kAll = 1e-30, kTol = 0.2 * kDefault;
  for (const auto& [name, atoms] : molecules) {
    load(atoms);
    const int64_t np = npk();
    const int N = std::min(m_->natom, 2);
    const double* C = m_->xyz;
    const double* z = m_->nucexp;
    const int64_t n3 = 3 * int64_t{m_->natom};
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> P3(3 * np), P(np), W(int64_t{n_} * n_);
    for (double& v : P3) v = u(rng);
    for (double& v : P) v = u(rng);
    for (double& v : W) v = u(rng);
    for (int q = 0; q < 3; ++q)
      for (int mu = 0; mu < n_; ++mu) P3[q * np + int64_t{mu} * (mu + 1) / 2 + mu] = 0.0;
    struct Matrix {
      const char* name;
      int64_t size;
      std::function<void(double*, double)> make;
    };
    const Matrix matrices[] = {
        {"S", np, [&](double* o, double t) { SbbNN(o, b_, t); }},
        {"Sab", int64_t{n_} * n_, [&](double* o, double t) { SabNN(b_, b_, o, t); }},
        {"Sr", 3 * np, [&](double* o, double t) { SbbrNN(o, b_, t); }},
        {"Srr", 6 * np, [&](double* o, double t) { SbbrrNN(b_, o, t); }},
        {"Sx", n3 * np, [&](double* o, double t) { SbbxNN(o, b_, 0, m_->natom, t); }},
        {"SxD", n3, [&](double* o, double t) { SbbxDNN(o, P.data(), b_, t); }},
        {"SxyD", n3 * (n3 + 1) / 2, [&](double* o, double t) { SbbxyDNN(o, P.data(), b_, t); }},
        {"SxrD", 3 * n3, [&](double* o, double t) { SbbxrDNN(o, P.data(), b_, t); }},
        {"SabxD", n3, [&](double* o, double t) { SabxDNN(o, W.data(), b_, b_, t); }},
        {"Sh", 3 * np, [&](double* o, double t) { SbbhNN(o, b_, t); }},
        {"Th", 3 * np, [&](double* o, double t) { TbbhNN(o, b_, t); }},
        {"Vh", 3 * np, [&](double* o, double t) { VbbqhNN(o, b_, m_, t); }},
        {"Vm", 3 * N * np, [&](double* o, double t) { VbbqmNNM(o, b_, C, z, N, t); }},
        {"Vmh", 9 * N * np, [&](double* o, double t) { VbbqmhNNM(o, b_, C, z, N, t); }},
    };
    for (const auto& M : matrices) {
      std::vector<double> x(M.size, 0.0), ref(M.size, 0.0);
      M.make(x.data(), kDefault);
      M.make(ref.data(), kAll);
      double worst = 0.0;
      for (int64_t k = 0; k < M.size; ++k) worst = std::max(worst, std::abs(x[k] - ref[k]));
      EXPECT_LT(worst, kTol) << name << " " << M.name;
    }
    std::vector<double> m(9 * N, 0.0), mref(9 * N, 0.0), w(9 * N, 0.0), wref(9 * N, 0.0);
    VbbqmNN(P3.data(), m.data(), b_, C, z, N, kDefault);
    VbbqmNN(P3.data(), mref.data(), b_, C, z, N, kAll);
    VbbqmhNN(P.data(), w.data(), b_, C, z, N, kDefault);
    VbbqmhNN(P.data(), wref.data(), b_, C, z, N, kAll);
    for (int k = 0; k < 9 * N; ++k) {
      EXPECT_NEAR(m[k], mref[k], kTol) << name << " VbbqmNN " << k;
      EXPECT_NEAR(w[k], wref[k], kTol) << name << " VbbqmhNN " << k;
    }
  }
}

TEST_F(OneElectron, HydrogenMolecule) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}, {1, 0.0, 0.0, 1.4, "STO-3G"}});
  std::vector<double> S(npk()), T(npk()), VA(npk());
  SbbNN(S.data(), b_, 0.0);
  TbbNN(T.data(), b_, 0.0);
  const double zeta = 0.0, one = 1.0;
  VbbqNNM(VA.data(), b_, m_->xyz, &one, &zeta, 1, 0.0);
  // The book's six digits come from its rounded contraction; the library's
  // STO-3G differs in the seventh.
  const double tol = 2e-6;
  EXPECT_NEAR(at(S, 0, 1), 0.659319, tol);
  EXPECT_NEAR(at(T, 0, 0), 0.760033, tol);
  EXPECT_NEAR(at(T, 0, 1), 0.236455, tol);
  EXPECT_NEAR(at(VA, 0, 0), -1.226615, tol);
  EXPECT_NEAR(at(VA, 0, 1), -0.597418, tol);
  EXPECT_NEAR(at(VA, 1, 1), -0.653828, tol);
}

// One normalised primitive of every degree 0..9 (one exponent serving all):
// unit diagonal overlap, kinetic energy a(2l+3)/2, zero off-diagonal.
TEST_F(OneElectron, SinglePrimitivesOfEveryDegree) {
  const double a = 0.8;
  std::vector<StagedShell> shells;
  for (int l = 0; l <= 9; ++l) shells.push_back(staged_shell(l, {a}, {1.0}));
  double xyz[3] = {0.3, -0.2, 0.5};
  b_ = staged_basis({shells}, xyz);
  n_ = b_->nbf;
  ASSERT_EQ(n_, 100);
  std::vector<double> S(npk()), T(npk());
  SbbNN(S.data(), b_, 0.0);
  TbbNN(T.data(), b_, 0.0);
  for (int l = 0, f = 0; l <= 9; ++l)
    for (int m = 0; m < 2 * l + 1; ++m, ++f) {
      EXPECT_NEAR(at(S, f, f), 1.0, 1e-12) << l;
      EXPECT_NEAR(at(T, f, f), a * (2 * l + 3) / 2.0, 1e-11 * (l + 1)) << l;
      for (int g = 0; g < f; ++g) {
        EXPECT_NEAR(at(S, f, g), 0.0, 1e-12) << f << " " << g;
        EXPECT_NEAR(at(T, f, g), 0.0, 1e-11) << f << " " << g;
      }
    }
}

// Closed forms of s Gaussians: exp(-r^2) with coefficient 1 has
// S = (pi/2)^(3/2), T = 3/2 S; the attraction of a unit charge at the centre
// of the normalised exp(-r^2) is -2 sqrt(2/pi).
TEST_F(OneElectron, SGaussianClosedForms) {
  double xyz[3] = {0.0, 0.0, 0.0};
  b_ = staged_basis({{staged_shell(0, {1.0}, {1.0})}}, xyz, true);
  n_ = 1;
  double S = 0.0, T = 0.0;
  SbbNN(&S, b_, 0.0);
  TbbNN(&T, b_, 0.0);
  EXPECT_NEAR(S, 1.9687012432153024, 1e-14);
  EXPECT_NEAR(T, 2.9530518648229536, 1e-14);
  BasisBlock* nb = staged_basis({{staged_shell(0, {1.0}, {1.0})}}, xyz);
  const double one = 1.0, zeta = 0.0;
  double V = 0.0;
  VbbqNNM(&V, nb, xyz, &one, &zeta, 1, 0.0);
  EXPECT_NEAR(V, -1.5957691216057308, 1e-14);
}

TEST(NuclearRepulsion, TwoChargesGhostsAndOneAtom) {
  const double xyz[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0};
  const double q[2] = {1.0, 1.0};
  double g[6], H[21];
  for (double& v : g) v = 7.0;
  EXPECT_DOUBLE_EQ(Enn(g, H, xyz, q, 2), 0.5);
  const double gref[6] = {0.0, 0.0, 0.25, 0.0, 0.0, -0.25};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(g[k], gref[k]);
  // d2E/dz2 = 2/r^3 on both atoms, d2E/dx2 = -1/r^3.
  EXPECT_DOUBLE_EQ(H[5], 0.25);
  EXPECT_DOUBLE_EQ(H[0], -0.125);
  EXPECT_DOUBLE_EQ(H[5 * 6 / 2 + 2], -0.25);

  // A charge-0 ghost on a nucleus (counterpoise) adds nothing.
  const double xyz3[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 2.0};
  const double q3[3] = {1.0, 1.0, 0.0};
  double g3[9];
  EXPECT_DOUBLE_EQ(Enn(g3, nullptr, xyz3, q3, 3), 0.5);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(g3[6 + k], 0.0);

  double g1[3] = {1.0, 2.0, 3.0}, H1[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Enn(g1, H1, xyz, q, 1), 0.0);
  for (double v : g1) EXPECT_EQ(v, 0.0);
  for (double v : H1) EXPECT_EQ(v, 0.0);

  double m[9];
  ptquad(m, xyz, q, 0);
  for (double v : m) EXPECT_EQ(v, 0.0);
  ptquad(m, xyz3, q3, 3);
  EXPECT_DOUBLE_EQ(m[2], 2.0);
  EXPECT_DOUBLE_EQ(m[5], 4.0);
}

TEST(NuclearRepulsion, CoincidentChargedNucleiStop) {
  const double xyz[6] = {0.0, 0.0, 1.0, 0.0, 0.0, 1.0};
  const double q[2] = {1.0, 8.0};
  QV_EXPECT_STOP(Enn(nullptr, nullptr, xyz, q, 2), "Enn: atoms 1 and 2 are at the same point");
}

// A shell above the kernels' degree 9 (which the basis reader refuses) is
// stopped at the driver's entry with a reason, not read past its tables.
TEST_F(OneElectron, ShellsAboveTheLimitStop) {
  load(water_b());
  b_->atoms[1]->lmax = 10;
  std::vector<double> S(npk());
  QV_EXPECT_STOP(SbbNN(S.data(), b_, 0.0), "SbbNN: shell l = 10 on atom 2 exceeds 9");
  QV_EXPECT_STOP(VbbqNN(S.data(), b_, m_, 0.0), "VbbqNN: shell l = 10 on atom 2 exceeds 9");
}

}  // namespace
}  // namespace qv
