// The MMA pair potentials: closed forms at the minimum, the curvature there
// by differences, the gradient against differences, and the all-pairs and
// cell-grid loops on random clusters.
#include "models/mm/force_field/pair_models.hpp"

#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Atom j sits at the origin and atom i at distance R on the x axis, so gi[0] is dE/dR and is the
// one component handed back through g.
double pair_energy(MmaPair f, const double* p, double R, double* g = nullptr) {
  const double ri[3] = {R, 0, 0}, rj[3] = {0, 0, 0};
  double E = 0, gi[3] = {}, gj[3] = {};
  f(&E, gi, gj, ri, rj, p);
  if (g) *g = gi[0];
  return E;
}

TEST(PairModels, ClosedForms) {
  double p[9] = {1.0, 1.0};
  mma_r52p(p);
  EXPECT_NEAR(pair_energy(mma_r52ij, p, 0.5), std::pow(0.5, 2.5), 1e-15);  // 0.1767766953
  EXPECT_EQ(pair_energy(mma_r52ij, p, 1.0), 0.0);
  for (const auto& [f, a, b] : {std::tuple<MmaPair, int, int>{mma_p4ij, 30, 4}, std::tuple<MmaPair, int, int>{mma_p7ij, 50, 7}}) {
    // Only q[0] = 1.3, the distance of the minimum, and q[1] = 0.7, its depth, are given. mma_pmnp
    // fills derived entries such as q[7] in the same array, so it has to run before the pair
    // function.
    double q[9] = {1.3, 0.7};
    mma_pmnp(q, a, b);
    double g = 1;
    EXPECT_NEAR(pair_energy(f, q, 1.3, &g), -0.7, 1e-14);
    EXPECT_NEAR(g, 0.0, 1e-12);
    const double h = 1e-4;
    // Second central difference at the minimum, where 72 u / r^2 is also the curvature of a 12-6
    // Lennard-Jones well of the same depth and distance.
    const double curvature =
        (pair_energy(f, q, 1.3 + h) - 2 * pair_energy(f, q, 1.3) + pair_energy(f, q, 1.3 - h)) / (h * h);
    EXPECT_NEAR(curvature, 72 * 0.7 / (1.3 * 1.3), 2e-4);  // 29.82249
    // q[7] is the cut-off: at it and beyond it the energy is exactly 0, hence no tolerance.
    EXPECT_EQ(pair_energy(f, q, q[7]), 0.0);
    EXPECT_EQ(pair_energy(f, q, q[7] + 0.1), 0.0);
  }
}

TEST(PairModels, LoopsAgreeAndGradientsMatchDifferences) {
  test::test_arena();
  MmaData rec{};
  rec.A = 2;
  rec.z[0] = 18;
  rec.z[1] = 10;
  // Two types make 2 * 3 / 2 = 3 unordered pairs, so there are three distances and three depths.
  const double r[3] = {1.1, 0.9, 1.3}, u[3] = {0.5, 0.3, 0.8};
  for (const int form : {0, 1, 2}) {
    for (int k = 0; k < 3; ++k) {
      double* p = rec.pair[k];
      p[0] = r[k];
      p[1] = u[k];
      if (form == 0)
        mma_r52p(p);
      else
        mma_pmnp(p, form == 1 ? 50 : 30, form == 1 ? 7 : 4);
    }
    // The function has to match the preparation chosen by form above, since each reads the derived
    // entries its own preparation wrote.
    const MmaPair f = form == 2 ? mma_p4ij : form == 0 ? mma_r52ij : mma_p7ij;
    for (const int N : {2, 17, 60}) {
      std::vector<double> x(3 * N);
      std::vector<int32_t> type(N);
      for (int i = 0; i < N; ++i) {
        // The box edge grows with the cube root of N, so the density stays the same: 1.9 for 2
        // atoms, 5.9 for 60. The sines make the positions scattered but the same on every run.
        for (int k = 0; k < 3; ++k) x[3 * i + k] = 3.0 * std::cbrt(N / 8.0) * (0.5 + 0.5 * std::sin(7.1 * i + 2.3 * k));
        type[i] = i % 3 == 0;
      }
      double E2 = 0, E1 = 0;
      std::vector<double> g2(3 * N), g1(3 * N);
      mma_n2_1(&E2, g2.data(), x.data(), type.data(), &rec, f, N);
      mma_n1_1(&E1, g1.data(), x.data(), type.data(), &rec, f, N);
      // The same pairs in another order: equal to the rounding of the sums.
      EXPECT_NEAR(E1, E2, 1e-12 * std::max(1.0, std::fabs(E2))) << form << " " << N;
      for (int k = 0; k < 3 * N; ++k) EXPECT_NEAR(g1[k], g2[k], 1e-12 * std::max(1.0, std::fabs(g2[k])));
      const double h = 1e-6;
      // Differences cover at most the first four atoms; with N = 2 the bound is 3 * N = 6.
      for (int k = 0; k < std::min(3 * N, 12); ++k) {
        std::vector<double> p = x, m = x, gg(3 * N);
        p[k] += h;
        m[k] -= h;
        double ep = 0, em = 0;
        mma_n2_1(&ep, gg.data(), p.data(), type.data(), &rec, f, N);
        mma_n2_1(&em, gg.data(), m.data(), type.data(), &rec, f, N);
        EXPECT_NEAR(g2[k], (ep - em) / (2 * h), 1e-6 * std::max(1.0, std::fabs(g2[k]))) << form << " " << k;
      }
    }
  }
  // One atom, and no pair of the types present: energy 0, no grid.
  double E = 5, g[6] = {1, 1, 1, 1, 1, 1};
  const double one[3] = {0, 0, 0};
  const int32_t t0[1] = {0};
  // E starts at 5 and g at 1, so the zeros below show that the loop sets its results instead of
  // adding to them.
  mma_n1_1(&E, g, one, t0, &rec, mma_p4ij, 1);
  EXPECT_EQ(E, 0.0);
  EXPECT_EQ(g[0], 0.0);
  // Types: the first type of the atomic number, else 0.
  const int32_t z[3] = {10, 18, 7};
  int32_t ty[3];
  // rec.z is {18, 10}: 10 gives type 1 and 18 type 0. The unknown 7 also gives 0, so the result
  // alone cannot tell it from a real match.
  mma_typ(ty, z, &rec, 3);
  EXPECT_EQ(ty[0], 1);
  EXPECT_EQ(ty[1], 0);
  EXPECT_EQ(ty[2], 0);
}

}  // namespace
}  // namespace qv
