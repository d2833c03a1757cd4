// Record arithmetic, energy weights, excitation order and smeared
// occupations against closed forms: theta's end points and symmetry, integer
// filling across a wide gap, aufbau for unbound levels, the electron count
// of the Fermi-level search, and S C diag(e) C^T S seen in the orbitals.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "scf/hartree_fock/kernel_fixture.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {
namespace {

TEST(Smearing, StepEndsAndMiddle) {
  EXPECT_EQ(f1frocc(-1.0), 1.0);
  EXPECT_EQ(f1frocc(0.0), 0.5);
  EXPECT_EQ(f1frocc(1.0), 0.0);
  EXPECT_EQ(f1frocc(-3.0), 1.0);
  EXPECT_EQ(f1frocc(3.0), 0.0);
  for (double x : {0.1, 0.37, 0.8, 0.999}) EXPECT_NEAR(f1frocc(x) + f1frocc(-x), 1.0, 1e-15) << x;
}

TEST(Smearing, FermiLevelSearch) {
  const double e[] = {-1.0, -0.8, -0.5, -0.3, 0.4, 0.9};
  double occ[6];
  // Absolute width far below the gap: integer filling.
  EXPECT_EQ(frocc(occ, e, 6, 2, 0.01, 4.0), 4);
  for (int p = 0; p < 6; ++p) EXPECT_NEAR(occ[p], p < 4 ? 1.0 : 0.0, 1e-12) << p;
  // Relative width across close levels: fractional, summing to N.
  const double f[] = {-1.0, -0.52, -0.5, -0.48, -0.1};
  const int k = frocc(occ, f, 5, 1, 0.2, 2.5);
  double sum = 0.0;
  for (int p = 0; p < 5; ++p) sum += occ[p];
  EXPECT_NEAR(sum, 2.5, 1e-10);
  EXPECT_GT(occ[1], occ[3]);
  EXPECT_GE(k, 3);
  // The highest level needed is not bound: aufbau, the last one fractional.
  const double g[] = {-0.6, 0.2, 0.5};
  double a[3] = {-9.0, -9.0, -9.0};
  EXPECT_EQ(frocc(a, g, 3, 1, 0.1, 1.5), 2);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], 0.5);
  EXPECT_EQ(a[2], -9.0);
}

// The pair sort takes its work space from the arena.
class EnergyWeights : public Kernels {};

TEST_F(EnergyWeights, PairsInExcitationOrder) {
  const double eo[] = {-1.0, -0.4, -0.35}, ev[] = {0.1, 0.3, 0.75};
  int32_t pairs[18];
  sort_ievo(pairs, eo, ev, 3, 3);
  std::set<std::pair<int, int>> seen;
  double last = -1e9;
  for (int k = 0; k < 9; ++k) {
    const double d = ev[pairs[2 * k]] - eo[pairs[2 * k + 1]];
    EXPECT_GE(d, last);
    last = d;
    seen.insert({pairs[2 * k], pairs[2 * k + 1]});
  }
  EXPECT_EQ(seen.size(), 9u);
  sort_ievo(pairs, eo, ev, 1, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pairs[2 * k], k);
}

TEST_F(EnergyWeights, BlocksOfTheWeightedDensity) {
  // n = 3, one occupied orbital: W(i, j) = -(e_i + e_j) P / 2 in blocks,
  // W(a, i) = -e_i P(a, i) between them.
  const double e[] = {-2.0, 0.5, 1.5}, P[] = {1, 2, 3, 4, 5, 6};
  double W[6] = {};
  addeoo(W, P, e, 0, 1, -0.5);
  addeoo(W, P, e, 1, 2, -0.5);
  addeov(W, P, e, 0, 1, 1, -1.0, 2);
  const double want[] = {2.0 * 1, 2.0 * 2, -0.5 * 3, 2.0 * 4, -1.0 * 5, -1.5 * 6};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(W[k], want[k]) << k;
}

TEST_F(Kernels, RecordArithmetic) {
  put("X", {1, 2, 3, 4});
  put("Y", {10, 20, 30, 40});
  add_Xn("T", "missing", "missing", 0, 0, 0, 0.0, 0.0, 3);  // nothing read
  EXPECT_EQ(get("T", 3), (std::vector<double>{0, 0, 0}));
  add_Xn("X", "X", "missing", 1, 1, 0, 3.0, 0.0, 2);  // in place
  EXPECT_EQ(get("X", 4), (std::vector<double>{1, 6, 9, 4}));
  add_Xn("T", "X", "Y", 1, 2, 0, 1.0, -1.0, 2);
  EXPECT_EQ(get("T", 3), (std::vector<double>{0, -1, -16}));
  double d = 0.0, m = 0.0;
  dot_Xn("X", "Y", &d, 1, 2, 2);
  EXPECT_EQ(d, 6 * 30 + 9 * 40);
  max_Xn("T", &m, 0, 3);
  EXPECT_EQ(m, 16.0);
  max_Xn("T", &m, 0, 0);
  EXPECT_EQ(m, 0.0);
}

TEST_F(Kernels, FockFromOrbitalsAndEnergies) {
  const int n = 5;
  std::vector<double> S(15);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S[pk(i, j)] = i == j ? 1.0 : 0.1 * std::cos(1.0 + i + 0.5 * j);
  put("S", S);
  put("C", full(n, n, 0.4));
  orthCnn("S", "C", n);
  const std::vector<double> e = {-1.5, -0.2, 0.3, 0.8, 2.0};
  put("e", e);
  scfSCeCS("F", "S", "C", "e", n);
  const auto F = get("F", 15), C = get("C", 25);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) EXPECT_NEAR(sandwich(C, a, F, C, b, n), a == b ? e[a] : 0.0, 1e-12);
}

}  // namespace
}  // namespace qv
