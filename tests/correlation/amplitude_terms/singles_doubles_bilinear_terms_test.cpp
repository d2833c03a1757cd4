// Terms bilinear in a singles-doubles vector and a doubles vector: the
// spin-orbital kernel against <Y2| H X2 a+_a a_i |0> and <Y2| H X1
// a+_a a+_b a_j a_i |0> on determinants (H Hermitian: one product H |Y2>),
// the restricted kernel against the alpha and alpha-beta elements of the
// spin-orbital one on the images of closed-shell arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Gives 0 for an empty vector. The tests use it as the scale of their relative bounds, so a
// tolerance follows the size of the numbers compared.
double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// Runs over the determinants of x and looks each one up in y. A determinant held by only one of
// the states adds nothing, so the states may differ in size and content.
double dot(const State& x, const State& y) {
  double s = 0;
  for (const auto& [d, c] : x) {
    auto it = y.find(d);
    if (it != y.end()) s += c * it->second;
  }
  return s;
}

// SetUp reads the arena's figure after setting it up, and TearDown reads it again. A kernel that
// returns without giving back its work space makes the two differ and fails the test, even if its
// numbers are right.
class BilinearTerms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

TEST_F(BilinearTerms, SpinOrbitalIsTheDoublesVectorOfHTimesTheTriples) {
  const SpinSystem s = open_system(6, 3, 2, 7300);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec x1 = random_vec(nv * no, 7301), x2 = antisymmetric_doubles(no, nv, 7302),
            y2 = antisymmetric_doubles(no, nv, 7303);
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  // The targets start from random values because the kernel must add to them. A kernel that
  // overwrote its target would leave -r10 / 0.5 in g1.
  const Vec r10 = random_vec(nv * no, 7304), r20 = random_vec(x2.size(), 7305);
  Vec r1 = r10, r2 = r20;
  sci_H12T2(r1.data(), r2.data(), x1.data(), x2.data(), y2.data(), fvo.data(), 0.5, vooo.data(), vvvo.data(),
            int(no), int(nv));
  // H is applied once, outside the loops. Each element below then costs only one excitation and
  // one sparse dot product.
  const State hy = oracle.hamiltonian(oracle.doubles(y2, {{oracle.reference(), 1.0}}));
  Vec w1(r1.size()), w2(r2.size()), g1(r1.size()), g2(r2.size());
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      w1[a + nv * i] = dot(hy, oracle.doubles(x2, oracle.excitation({int(a)}, {int(i)})));
      // Taking off the start value and dividing by the factor 0.5 passed to the kernel leaves the
      // bare term, so a wrong or missing factor shows as well.
      g1[a + nv * i] = (r1[a + nv * i] - r10[a + nv * i]) / 0.5;
    }
  // Runs over all a, b, i, j and not only a < b, i < j, so the signs of the swapped elements and
  // the repeated pairs are compared too.
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const I k = at4(a, b, i, j, nv, nv, no);
          w2[k] = dot(hy, oracle.singles(x1, oracle.excitation({int(a), int(b)}, {int(i), int(j)})));
          g2[k] = (r2[k] - r20[k]) / 0.5;
        }
  // The bounds below are relative, so they mean something only if the reference is well above
  // rounding.
  ASSERT_GT(max_abs(w1), 1e-1);
  ASSERT_GT(max_abs(w2), 1e-1);
  EXPECT_LT(max_diff(g1, w1), 1e-12 * max_abs(w1));
  EXPECT_LT(max_diff(g2, w2), 1e-12 * max_abs(w2));
}

TEST_F(BilinearTerms, RestrictedIsTheClosedShellBlockOfSpinOrbital) {
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const SpinSystem s = closed_system(No + Nv, No, 7310);
  const Vec x1 = random_vec(Nv * No, 7311), x2 = exchange_symmetric_doubles(No, Nv, 7312),
            y2 = exchange_symmetric_doubles(No, Nv, 7313);
  Vec r1(x1.size(), 0.0), r2(x2.size(), 0.0);
  rci_H12T2(r1.data(), r2.data(), x1.data(), x2.data(), y2.data(), s.u_fock("vo", 'a').data(), 0.7,
            s.r_block("vooo").data(), s.r_block("vvvo").data(), int(No), int(Nv));
  // The images double both ranges: 3 occupied and 4 virtual orbitals become 6 and 8. x2 and y2 are
  // built exchange symmetric because they stand for closed-shell doubles.
  const Vec x1s = so_singles(x1, No, Nv), x2s = so_doubles(x2, No, Nv), y2s = so_doubles(y2, No, Nv);
  Vec r1s(x1s.size(), 0.0), r2s(x2s.size(), 0.0);
  sci_H12T2(r1s.data(), r2s.data(), x1s.data(), x2s.data(), y2s.data(), s.so_fock("vo").data(), 0.7,
            s.so_block("vooo").data(), s.so_block("vvvo").data(), int(no), int(nv));
  double d1 = 0, d2 = 0;
  // Only the alpha block is read. The row index is the same but the stride is not: a = 1, i = 2 is
  // element 1 + 4 * 2 = 9 of r1 and 1 + 8 * 2 = 17 of r1s.
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) d1 = std::max(d1, std::fabs(r1[a + Nv * i] - r1s[a + nv * i]));
  // Beta orbitals follow the alpha ones, so the alpha-beta element takes Nv + b and No + j: b = 1,
  // j = 2 become 5 and 5.
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          d2 = std::max(d2, std::fabs(r2[at4(a, b, i, j, Nv, Nv, No)] - r2s[at4(a, Nv + b, i, No + j, nv, nv, no)]));
  ASSERT_GT(max_abs(r1), 1e-1);
  ASSERT_GT(max_abs(r2), 1e-1);
  EXPECT_LT(d1, 1e-12 * max_abs(r1));
  EXPECT_LT(d2, 1e-12 * max_abs(r2));
}

// The matrix-product form against the loops, on general doubles (no pair
// symmetry) and targets that already hold values.
TEST_F(BilinearTerms, RestrictedMatrixProductsAreTheLoops) {
  const I No = 3, Nv = 4;
  const SpinSystem s = closed_system(No + Nv, No, 7320);
  const Vec x1 = random_vec(Nv * No, 7321), x2 = random_vec(Nv * Nv * No * No, 7322),
            y2 = random_vec(Nv * Nv * No * No, 7323), r10 = random_vec(Nv * No, 7324),
            r20 = random_vec(Nv * Nv * No * No, 7325);
  Vec r1 = r10, r2 = r20, m1 = r10, m2 = r20;
  rci_H12T2(r1.data(), r2.data(), x1.data(), x2.data(), y2.data(), s.u_fock("vo", 'a').data(), -0.6,
            s.r_block("vooo").data(), s.r_block("vvvo").data(), int(No), int(Nv));
  rci_H12T2_mm(m1.data(), m2.data(), x1.data(), x2.data(), y2.data(), s.u_fock("vo", 'a').data(), -0.6,
               s.r_block("vooo").data(), s.r_block("vvvo").data(), int(No), int(Nv));
  // d1 and d2 are the largest differences between the two forms, t1 and t2 the largest changes the
  // loops made. The bounds scale with the change, not with the targets, so the random start values
  // cannot hide an error in a small term.
  double d1 = 0, d2 = 0, t1 = 0, t2 = 0;
  for (size_t k = 0; k < r1.size(); ++k) {
    d1 = std::max(d1, std::fabs(r1[k] - m1[k]));
    t1 = std::max(t1, std::fabs(r1[k] - r10[k]));
  }
  for (size_t k = 0; k < r2.size(); ++k) {
    d2 = std::max(d2, std::fabs(r2[k] - m2[k]));
    t2 = std::max(t2, std::fabs(r2[k] - r20[k]));
  }
  ASSERT_GT(t1, 1e-1);
  ASSERT_GT(t2, 1e-1);
  EXPECT_LT(d1, 1e-13 * t1);
  EXPECT_LT(d2, 1e-13 * t2);
}

}  // namespace
}  // namespace qv
