// The gradient and Hessian of sum H D against central differences of the
// matrices of the value builders, for every three-centre correction kind;
// the F0 matrix; the term-1 layouts; the translation sum rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmOneElectronDerivatives = test::RandomSet;

// sum over all entries of the symmetric matrices H D (packed).
double contract(const std::vector<double>& H, const std::vector<double>& D, int n) {
  double e = 0;
  // Off-diagonal entries stand for two elements of the full matrix. With n = 2 and both H and D
  // packed as {1, 2, 3} the result is 1 + 2 * 4 + 9 = 18.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) e += (r == c ? 1.0 : 2.0) * H[r * (r + 1) / 2 + c] * D[r * (r + 1) / 2 + c];
  return e;
}

using Energy = std::function<double(const double*)>;
using Grad = std::function<void(double*, const double*)>;

// Works as a chain: G is compared with differences of E, then H with differences of G, so a
// Hessian failure means little while the gradient comparison fails too. All three callbacks must
// describe the same energy with the same fixed density.
void check(const Energy& E, const Grad& G, const Grad& H, const char* what) {
  const int n3 = 12;
  std::vector<double> g(n3, 0.0), h(n3 * (n3 + 1) / 2, 0.0);
  G(g.data(), kR4);
  H(h.data(), kR4);
  double sum[3] = {0, 0, 0};
  // Coordinates are stored x, y, z per atom, so q % 3 is the axis. The net force along each axis
  // must vanish, because the energy depends on relative positions.
  for (int q = 0; q < n3; ++q) sum[q % 3] += g[q];
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-10) << what;
  for (int p = 0; p < n3; ++p) {
    double xp[12], xm[12];
    for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    EXPECT_NEAR(g[p], (E(xp) - E(xm)) / 2e-4, 1e-7 * std::max(1.0, std::fabs(g[p]))) << what << " " << p;
    std::vector<double> gp(n3, 0.0), gm(n3, 0.0);
    G(gp.data(), xp);
    G(gm.data(), xm);
    for (int q = 0; q < n3; ++q) {
      // The loops visit both (p, q) and (q, p), but h stores one triangle: p = 2, q = 5 reads h[5
      // * 6 / 2 + 2] = h[17]. One stored element is thus held against two independent differences.
      const double d2 = (gp[q] - gm[q]) / 2e-4, hv = h[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p];
      EXPECT_NEAR(hv, d2, 1e-6 * std::max(1.0, std::fabs(d2))) << what << " " << p << "," << q;
    }
  }
}

TEST_F(QmOneElectronDerivatives, AgainstDifferencesOfSumHD) {
  const struct {
    const char* m;
    bool set2;
    int ukind;
  } kinds[] = {{"m 1 0 0 0", false, -1}, {"m 1 0 fo uo", true, -1}, {"m 1 0 fs uo", true, 2},
               {"m 1 0 fb 0", true, -1}, {"m 1 0 fc uc", false, -1}};
  for (const auto& k : kinds) {
    char* b = make(k.m, k.set2);
    if (k.ukind >= 0) qmp::seti(b, qmp::kUKind, k.ukind);
    int32_t T0, T1;
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ4, b, 4);
    const int n = T0 + T1;
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> D(n * (n + 1) / 2);
    // D is drawn once per kind and stays fixed while the atoms move, so the differences see the
    // change of H alone.
    for (auto& x : D) x = u(g);
    check(
        [&](const double* X) {
          std::vector<double> H(D.size());
          qm_Hn_1p(H.data(), X, kZ4, b, 4, 0);
          return contract(H, D, n);
        },
        [&](double* gr, const double* X) { qm_HxDn_1p(gr, D.data(), X, kZ4, b, 4); },
        [&](double* hs, const double* X) { qm_HxxDn_1p(hs, D.data(), X, kZ4, b, 4); }, k.m);
    // Two of the five kinds get here, the plain one and "fc uc": the others have set2 on.
    if (k.ukind < 0 && !k.set2) {
      // F0 covers set 0 alone, so its density is a triangle of order T0, not n.
      std::vector<double> D0(T0 * (T0 + 1) / 2);
      for (auto& x : D0) x = u(g);
      check(
          [&](const double* X) {
            std::vector<double> F(D0.size());
            qm_F0n_1p(F.data(), X, kZ4, b, 4);
            return contract(F, D0, T0);
          },
          [&](double* gr, const double* X) { qm_F0xDn_1p(gr, D0.data(), X, kZ4, b, 4); },
          [&](double* hs, const double* X) { qm_F0xxDn_1p(hs, D0.data(), X, kZ4, b, 4); }, "F0");
      // Term 1 in the full layout: sum 2 H1 D1 over the N0 x N1 matrix.
      std::vector<double> D1(T0 * T1);
      for (auto& x : D1) x = u(g);
      check(
          [&](const double* X) {
            std::vector<double> H1(D1.size());
            qm_H1n_1p(H1.data(), X, kZ4, b, 4, 1, 0);
            double e = 0;
            // The T0 x T1 rectangle holds one of the two mirror blocks of the symmetric matrix, so
            // each element counts twice, with no diagonal to treat apart.
            for (size_t q = 0; q < D1.size(); ++q) e += 2 * H1[q] * D1[q];
            return e;
          },
          [&](double* gr, const double* X) { qm_H1xDn_1p(gr, D1.data(), X, kZ4, b, 4, 1); },
          [&](double* hs, const double* X) { qm_H1xxDn_1p(hs, D1.data(), X, kZ4, b, 4, 1); }, "term 1 full");
    }
    arena_free(b);
  }
}

}  // namespace
}  // namespace qv
