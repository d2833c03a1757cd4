// The doubles term cubic in the singles: against <D| H T1^3 / 6 |0> on
// determinants, against the singles-doubles product term on the doubles
// T1 T1 / 2, and its degrees in the two singles arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Checks one kernel, sci_H2T111, in three ways on a small random open-shell system. The fixture
// sets up the arena and builds the Hamiltonian blocks before each test, term() wraps the kernel
// call, and each test compares the result with an array obtained by another route. max_abs
// supplies the scale: it makes the error bounds relative and, in the guard assertions, shows that
// the compared arrays are not nearly zero.
double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

class CubicSinglesDoubles : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    // This reading has to follow the initialisation above, because TearDown expects the same
    // figure again; a kernel that kept arena memory would make the two differ.
    memm(&free_at_start, 0, 'm');
    fvo = s.so_fock("vo");
    vooo = s.so_block("vooo");
    vvvo = s.so_block("vvvo");
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  Vec term(const Vec& u1, const Vec& t1, double x) const {
    Vec r(nv * nv * no * no, 0.0);
    sci_H2T111(r.data(), u1.data(), t1.data(), fvo.data(), vooo.data(), vvvo.data(), x, int(no), int(nv));
    return r;
  }
  uint64_t free_at_start = 0;
  const SpinSystem s = open_system(6, 3, 2, 7200);
  // s must stay declared above these two: members are initialised in declaration order, and both
  // sizes are read from it.
  const I no = s.no(), nv = s.nv();
  Vec fvo, vooo, vvvo;
};

TEST_F(CubicSinglesDoubles, IsTheDoublesProjectionOfHTimesT1CubedOverSix) {
  const DeterminantOracle oracle(s);
  const Vec t1 = random_vec(nv * no, 7201);
  const Vec r = term(t1, t1, 1.0 / 6);
  // Three applications of the singles operator to the reference give T1^3 |0>; dividing the
  // coefficients by 3! = 6 then matches the factor 1/6 passed to the kernel.
  State y{{oracle.reference(), 1.0}};
  for (int k = 0; k < 3; ++k) y = oracle.singles(t1, y);
  for (auto& [d, c] : y) c /= 6;
  const State hy = oracle.hamiltonian(y);
  Vec want(r.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(CubicSinglesDoubles, IsTheSinglesDoublesTermOfTheDoublesOfT1SquaredOverTwo) {
  const Vec t1 = random_vec(nv * no, 7211);
  Vec t11(nv * nv * no * no);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          t11[at4(a, b, i, j, nv, nv, no)] = t1[a + nv * i] * t1[b + nv * j] - t1[a + nv * j] * t1[b + nv * i];
  const Vec r = term(t1, t1, 0.3);
  Vec want(r.size(), 0.0);
  // t11 holds the antisymmetrised doubles of T1^2 / 2, so its product with T1 amounts to T1^3 / 2
  // and needs twice the factor: 0.6 / 2 = 0.3.
  sci_H2T12(want.data(), t1.data(), t11.data(), fvo.data(), vooo.data(), vvvo.data(), 0.6, int(no), int(nv));
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(CubicSinglesDoubles, IsLinearInU1AndQuadraticInT1) {
  const Vec u1 = random_vec(nv * no, 7221), t1 = random_vec(nv * no, 7222);
  Vec u3 = u1, t3 = t1;
  for (double& v : u3) v *= -3;
  for (double& v : t3) v *= -3;
  const Vec r = term(u1, t1, 1.0), ru = term(u3, t1, 1.0), rt = term(u1, t3, 1.0);
  Vec wu(r.size()), wt(r.size());
  // A factor of -3 separates the degrees: one power gives -3 and two give 9, so a wrong power or a
  // lost sign shows up.
  for (std::size_t k = 0; k < r.size(); ++k) wu[k] = -3 * r[k], wt[k] = 9 * r[k];
  ASSERT_GT(max_abs(r), 1e-1);
  EXPECT_LT(max_diff(ru, wu), 1e-12 * max_abs(wu));
  EXPECT_LT(max_diff(rt, wt), 1e-12 * max_abs(wt));
  EXPECT_EQ(max_abs(term(Vec(u1.size(), 0.0), t1, 1.0)), 0.0);
}

}  // namespace
}  // namespace qv
