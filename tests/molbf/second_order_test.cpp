// The atomic-energy term by hand and by central differences (it is
// quadratic, so differences are exact to rounding), and the block energies
// with their second-order sums against Gram-Schmidt written out here for
// one function per block.
#include "molbf/second_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "molbf/atomic_energy.hpp"
#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

TEST(AtomicEnergy, ValueGradientAndDirectionalChange) {
  memm(nullptr, uint64_t{1} << 22, 0);
  // One atom: s (2 radial, 1 core), p (2 radial, 1 occupied).
  const int32_t L[1] = {1}, n0[2] = {2, 2}, c0[2] = {1, 0}, o0[2] = {0, 1};
  const int32_t* n[1] = {n0};
  const int32_t* c[1] = {c0};
  const int32_t* o[1] = {o0};
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> Cs(4), Cp(4), As(3), Ap(3), dCs(4), dCp(4);
  for (auto* v : {&Cs, &Cp, &As, &Ap, &dCs, &dCp})
    for (double& x : *v) x = u(g);
  double* Aa[2] = {As.data(), Ap.data()};
  double* dCa[2] = {dCs.data(), dCp.data()};
  double** A[1] = {Aa};
  double** dC1[1] = {dCa};
  double** const* dC[1] = {dC1};
  const double weight = 0.3;
  auto energy = [&](double h) {
    std::vector<double> s = Cs, p = Cp;
    for (int i = 0; i < 4; ++i) s[i] += h * dCs[i], p[i] += h * dCp[i];
    double* t[2] = {s.data(), p.data()};
    double** Ct[1] = {t};
    double E = 0.0;
    mbf_Ea(&E, nullptr, nullptr, Ct, nullptr, A, weight, n, c, o, L, 1, 0);
    return E;
  };
  // By hand: function 0 of s and function 0 of p (three components).
  auto quad = [](const std::vector<double>& Ab, const double* x) {
    return Ab[0] * x[0] * x[0] + 2 * Ab[1] * x[0] * x[1] + Ab[2] * x[1] * x[1];
  };
  EXPECT_NEAR(energy(0.0), 2 * weight * (quad(As, Cs.data()) + 3 * quad(Ap, Cp.data())), 1e-14);
  // Gradient and its change along dC against differences of E and of G.
  auto grads = [&](double h, std::vector<double>& Gs, std::vector<double>& Gp, std::vector<double>* Hs,
                   std::vector<double>* Hp) {
    std::vector<double> s = Cs, p = Cp;
    for (int i = 0; i < 4; ++i) s[i] += h * dCs[i], p[i] += h * dCp[i];
    double* t[2] = {s.data(), p.data()};
    double** Ct[1] = {t};
    Gs.assign(4, 0.0), Gp.assign(4, 0.0);
    double* Gt[2] = {Gs.data(), Gp.data()};
    double** G[1] = {Gt};
    double E = 0.0;
    if (Hs == nullptr) {
      mbf_Ea(&E, G, nullptr, Ct, nullptr, A, weight, n, c, o, L, 1, 0);
      return;
    }
    Hs->assign(4, 0.0), Hp->assign(4, 0.0);
    double* Ht[2] = {Hs->data(), Hp->data()};
    double** H1[1] = {Ht};
    double** const* H[1] = {H1};
    mbf_Ea(&E, G, H, Ct, dC, A, weight, n, c, o, L, 1, 1);
  };
  std::vector<double> Gs, Gp, Hs, Hp, Gs1, Gp1, Gs2, Gp2;
  grads(0.0, Gs, Gp, &Hs, &Hp);
  const double h = 1e-3;
  double directional = 0.0;
  for (int i = 0; i < 4; ++i) directional += Gs[i] * dCs[i] + Gp[i] * dCp[i];
  EXPECT_NEAR(directional, (energy(h) - energy(-h)) / (2 * h), 1e-10);
  grads(h, Gs1, Gp1, nullptr, nullptr);
  grads(-h, Gs2, Gp2, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Hs[i], (Gs1[i] - Gs2[i]) / (2 * h), 1e-10) << i;
    EXPECT_NEAR(Hp[i], (Gp1[i] - Gp2[i]) / (2 * h), 1e-10) << i;
  }
  EXPECT_EQ(Gs[2], 0.0);  // rows past the core and occupied functions untouched
  EXPECT_EQ(Gp[3], 0.0);
}

// Captures standard output of f.
template <class Fn>
std::string printed(Fn f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

double value_after(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? NAN : std::stod(text.substr(at + key.size() + 3));
}

TEST(SecondOrder, OneFunctionPerBlockAgainstGramSchmidt) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(41);
  const int n = 3;
  Matrix S = random_spd(n, g), F = random_matrix(n, n, g);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) F[j + n * i] = F[i + n * j];
  const std::vector<double> w = {0.9, 1.1, 0.7};
  // phi_1 = f_1 / |f_1|, phi_2, phi_3 orthogonalised in turn.
  Matrix P(n * n, 0.0);
  for (int k = 0; k < n; ++k) {
    std::vector<double> x(n, 0.0);
    x[k] = 1.0;
    for (int q = 0; q < k; ++q) {
      double s = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s += P[i + n * q] * S[i + n * j] * x[j];
      for (int i = 0; i < n; ++i) x[i] -= s * P[i + n * q];
    }
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) norm += x[i] * S[i + n * j] * x[j];
    for (int i = 0; i < n; ++i) P[i + n * k] = x[i] / std::sqrt(norm);
  }
  const Matrix Fo = tmul(P, mul(F, P, n, n, n), n, n, n);
  const double ec = Fo[0], eo = Fo[4], ev = Fo[8], foc = Fo[1], fvc = Fo[2], fvo = Fo[5];
  struct Case {
    int na, nb;
    double E1, E2oc, E2vc, E2vo;
  };
  const Case cases[] = {
      // Closed shell with core and valence occupied: two spins of each sum.
      {2, 2, 2 * (w[0] * ec + w[1] * eo), 0.0, 2 * fvc * fvc / (ec - ev), 2 * w[1] * fvo * fvo / (eo - ev)},
      // Second spin with the core alone: its valence orbital is empty.
      {2, 1, 2 * w[0] * ec + w[1] * eo, foc * foc / (ec - eo), 2 * fvc * fvc / (ec - ev), w[1] * fvo * fvo / (eo - ev)},
  };
  for (const Case& k : cases) {
    double E = 0.0;
    const std::string out =
        printed([&] { mbf_E2o(&E, pack(F, n).data(), pack(S, n).data(), w.data(), 1, 1, 1, k.na, k.nb); });
    EXPECT_NEAR(value_after(out, " E2oc"), k.E2oc, 1e-9) << out;
    EXPECT_NEAR(value_after(out, " E2vc"), k.E2vc, 1e-9) << out;
    EXPECT_NEAR(value_after(out, " E2vo"), k.E2vo, 1e-9) << out;
    EXPECT_NEAR(E, k.E1 + k.E2oc + k.E2vc + k.E2vo, 1e-12);
  }
  // No virtual block and every orbital occupied: three zero sums.
  double E = 0.0;
  const std::string out = printed([&] { mbf_E2o(&E, pack(F, n).data(), pack(S, n).data(), w.data(), 1, 2, 0, 3, 3); });
  EXPECT_NE(out.find(" E2   =  0.0000000000"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
