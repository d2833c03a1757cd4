// Orbital-energy functionals against central differences: E by packed
// element of F and S gives D and Wn (an off-diagonal element moves two
// entries of the symmetric matrix), D and Wn along a random perturbation
// give dD and dWn; the energy against the roots of the dense generalised
// problem solved here; mbf_Eco with a core equals mbf_Eo on the dense
// core-projected pair built here.
#include "molbf/orbital_energy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

constexpr int n = 5, nc = 2, na = 3, nb = 2;
const int np = n * (n + 1) / 2;

struct Out {
  double E = 0.0;
  std::vector<double> D, W, dD, dW;
};

// kind 0: mbf_Eo; otherwise mbf_Eco with nc core functions.
Out run(int kind, const std::vector<double>& w, const std::vector<double>& F, const std::vector<double>& S,
        const std::vector<double>& dF, const std::vector<double>& dS, int count) {
  Out o;
  o.D.assign(np, 0.0), o.W.assign(np, 0.0), o.dD.assign(np * count + 1, 0.0), o.dW.assign(np * count + 1, 0.0);
  if (kind == 0)
    mbf_Eo(&o.E, o.D.data(), o.W.data(), o.dD.data(), o.dW.data(), w.data(), F.data(), S.data(), dF.data(), dS.data(),
           n, na, nb, count);
  else
    mbf_Eco(&o.E, o.D.data(), o.W.data(), o.dD.data(), o.dW.data(), w.data(), F.data(), S.data(), dF.data(), dS.data(),
            kind, n - kind, na, nb, count);
  return o;
}

class OrbitalEnergy : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    std::mt19937 g(23);
    Matrix Sd = random_spd(n, g);
    std::vector<double> d(n);
    for (int i = 0; i < n; ++i) d[i] = 1.0 / std::sqrt(Sd[i + n * i]);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Sd[i + n * j] *= d[i] * d[j];
    Matrix Fd = random_matrix(n, n, g), dFd = random_matrix(n, n, g), dSd = random_matrix(n, n, g);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j)
        Fd[j + n * i] = Fd[i + n * j], dFd[j + n * i] = dFd[i + n * j], dSd[j + n * i] = dSd[i + n * j];
    S = pack(Sd, n), F = pack(Fd, n), dF = pack(dFd, n), dS = pack(dSd, n);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    w.resize(n);
    for (double& x : w) x = u(g);
  }
  std::vector<double> S, F, dF, dS, w;
};

TEST_P(OrbitalEnergy, DerivativesEqualCentralDifferences) {
  const int kind = GetParam();
  const Out o = run(kind, w, F, S, dF, dS, 1);
  const double h = 1e-5;
  double worst = 0.0;
  for (int which = 0; which < 2; ++which)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int p = i * (i + 1) / 2 + j;
        std::vector<double> Fp = F, Fm = F, Sp = S, Sm = S;
        (which == 0 ? Fp : Sp)[p] += h;
        (which == 0 ? Fm : Sm)[p] -= h;
        const double diff = (run(kind, w, Fp, Sp, dF, dS, 0).E - run(kind, w, Fm, Sm, dF, dS, 0).E) / (2 * h);
        const double analytic = (which == 0 ? o.D : o.W)[p] * (i == j ? 1.0 : 2.0);
        worst = std::max(worst, std::fabs(diff - analytic));
      }
  EXPECT_LT(worst, 1e-7);
  // D and Wn along (dF, dS).
  std::vector<double> Fp = F, Fm = F, Sp = S, Sm = S;
  for (int p = 0; p < np; ++p) Fp[p] += h * dF[p], Fm[p] -= h * dF[p], Sp[p] += h * dS[p], Sm[p] -= h * dS[p];
  const Out a = run(kind, w, Fp, Sp, dF, dS, 0), b = run(kind, w, Fm, Sm, dF, dS, 0);
  double dworst = 0.0;
  for (int p = 0; p < np; ++p) {
    dworst = std::max(dworst, std::fabs((a.D[p] - b.D[p]) / (2 * h) - o.dD[p]));
    dworst = std::max(dworst, std::fabs((a.W[p] - b.W[p]) / (2 * h) - o.dW[p]));
  }
  EXPECT_LT(dworst, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(CoreCounts, OrbitalEnergy, ::testing::Values(0, nc));

TEST_F(OrbitalEnergy, EnergyFromTheGeneralisedRootsAndScaling) {
  // Closed shell with unit weights: twice the two lowest roots.
  const Matrix X = matrix_power(unpack(S.data(), n), n, -0.5);
  std::vector<double> e;
  Matrix V;
  jacobi_eigen(mul(X, mul(unpack(F.data(), n), X, n, n, n), n, n, n), n, e, V);
  std::sort(e.begin(), e.end());
  std::vector<double> ones(n, 1.0), Dv(np), Wv(np), none(1);
  double E = 0.0;
  mbf_Eo(&E, Dv.data(), Wv.data(), none.data(), none.data(), ones.data(), F.data(), S.data(), nullptr, nullptr, n, 2, 2,
         0);
  EXPECT_NEAR(E, 2 * (e[0] + e[1]), 1e-12);
  // tr(D S) counts the electrons, tr(D F) is E.
  const Matrix Dm = unpack(Dv.data(), n), Sm = unpack(S.data(), n), Fm = unpack(F.data(), n);
  double ne = 0.0, ef = 0.0;
  for (int i = 0; i < n * n; ++i) ne += Dm[i] * Sm[i], ef += Dm[i] * Fm[i];
  EXPECT_NEAR(ne, 4.0, 1e-12);
  EXPECT_NEAR(ef, E, 1e-12);
  // dS = S, dF = F scales both: energies unchanged, dD = -D, dWn = -Wn.
  const Out o = run(0, w, F, S, F, S, 1);
  for (int p = 0; p < np; ++p) {
    EXPECT_NEAR(o.dD[p], -o.D[p], 1e-12);
    EXPECT_NEAR(o.dW[p], -o.W[p], 1e-12);
  }
  // No electrons: everything zero.
  mbf_Eo(&E, Dv.data(), Wv.data(), none.data(), none.data(), w.data(), F.data(), S.data(), nullptr, nullptr, n, 0, 0,
         0);
  EXPECT_EQ(E, 0.0);
  EXPECT_EQ(*std::max_element(Dv.begin(), Dv.end()), 0.0);
}

TEST_F(OrbitalEnergy, CoreProjectionEqualsTheDenseProjectedPair) {
  // M = 1 - S_cc^-1 S_co in the core-valence block; F~ without its
  // core-valence coupling.
  const Matrix Sm = unpack(S.data(), n), Fm = unpack(F.data(), n);
  Matrix Scc(nc * nc);
  for (int i = 0; i < nc; ++i)
    for (int j = 0; j < nc; ++j) Scc[i + nc * j] = Sm[i + n * j];
  const Matrix Ai = matrix_power(Scc, nc, -1.0);
  Matrix M(n * n, 0.0);
  for (int i = 0; i < n; ++i) M[i + n * i] = 1.0;
  for (int i = 0; i < nc; ++i)
    for (int j = nc; j < n; ++j)
      for (int k = 0; k < nc; ++k) M[i + n * j] -= Ai[i + nc * k] * Sm[k + n * j];
  const Matrix St = tmul(M, mul(Sm, M, n, n, n), n, n, n);
  Matrix Ft = tmul(M, mul(Fm, M, n, n, n), n, n, n);
  for (int i = 0; i < nc; ++i)
    for (int j = nc; j < n; ++j) Ft[i + n * j] = Ft[j + n * i] = 0.0;
  for (int i = 0; i < nc; ++i)
    for (int j = nc; j < n; ++j) EXPECT_NEAR(St[i + n * j], 0.0, 1e-13);
  const Out proj = run(0, w, pack(Ft, n), pack(St, n), dF, dS, 0), core = run(nc, w, F, S, dF, dS, 0);
  EXPECT_NEAR(core.E, proj.E, 1e-12);
}

}  // namespace
}  // namespace qv
