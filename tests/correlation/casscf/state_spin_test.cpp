// <S^2> of CI vectors against closed forms: two electrons in two orbitals
// (the closed shell, the open-shell singlet and the Ms = 0 triplet), and the
// same vector in the level layout and in the complete one; the spin flip's
// map, whose even and odd parts S^2 does not couple; both above 2^22
// complete determinants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/casscf/state_spin.hpp"
#include "correlation/casscf/spin_fixture.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/determinant_layouts.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

class StateSpin : public CiSpinStore {};

// Complete layout I = rank(beta) 2 + rank(alpha), alpha before beta: the
// open-shell singlet (|0a 1b| - |0b 1a|)/sqrt2 is (I = 2) + (I = 1), the
// triplet (I = 2) - (I = 1).
TEST_F(StateSpin, TwoInTwo) {
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(spin({1, 0, 0, 0}, 1, 1, 2, -1, false), 0.0, 1e-14);
  EXPECT_NEAR(spin({0, h, h, 0}, 1, 1, 2, -1, false), 0.0, 1e-14);
  EXPECT_NEAR(spin({0, -h, h, 0}, 1, 1, 2, -1, false), 2.0, 1e-14);
  EXPECT_NEAR(spin({0, -2, 2, 0}, 1, 1, 2, -1, false), 2.0, 1e-14);  // normalised inside
  EXPECT_STREQ(spin_name(0.0), "singlet");
  EXPECT_STREQ(spin_name(2.0 + 1e-6), "triplet");
  EXPECT_STREQ(spin_name(6.0), "quintet");
  EXPECT_EQ(spin_name(1.0), nullptr);
}

// The complete layout of six electrons in 25 orbitals, 5.29 million
// determinants: closed shell 0 1 with orbitals 2 and 3 open, alpha ranks
// 0 ({0 1 2}) and 1 ({0 1 3}), as in two in two: x (I = NA) + y (I = 1) is
// (x + y)/2 singlet and (x - y)/2 triplet, beside the closed shell {0 1 2}
// twice (I = 0) at z: <S^2> = (x - y)^2 / (x^2 + y^2 + z^2).
TEST_F(StateSpin, CompleteLayoutAboveFourMillion) {
  const int64_t NA = ncomb(25, 3);
  std::vector<double> v(NA * NA, 0.0);
  v[NA] = 1.0;
  v[1] = -0.5;
  v[0] = 0.5;
  EXPECT_NEAR(spin(v, 3, 3, 25, -1, false), 1.5, 1e-12);
}

// A vector of the level layout (full level) carried over by hand gives the
// <S^2> of the complete-layout vector.
TEST_F(StateSpin, LevelLayoutAsComplete) {
  const int cases[][3] = {{2, 2, 4}, {2, 1, 4}, {3, 3, 5}};
  std::mt19937_64 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const auto& c : cases) {
    const int na = c[0], nb = c[1], n = c[2], K = na + nb;
    const int64_t NE = int64_t{ncomb(n, na)} * ncomb(n, nb);
    std::vector<double> x(NE), full(NE);
    for (double& v : x) v = u(g);
    std::vector<int64_t> index(NE);
    std::vector<double> sign(NE);
    level_to_full(index.data(), sign.data(), na, nb, n, K);
    for (int64_t i = 0; i < NE; ++i) full[index[i]] = sign[i] * x[i];
    const double level = spin(x, na, nb, n, K, true), complete = spin(full, na, nb, n, -1, false);
    EXPECT_NEAR(level, complete, 1e-12) << na << nb << n;
    // Ms = (na - nb)/2 bounds it below.
    EXPECT_GE(level, 0.25 * (na - nb) * (na - nb + 2) - 1e-12);
  }
}

// The flip map is an involution with one sign per pair; two electrons in two
// orbitals: the even part of |0a 1b| is the open-shell singlet, the odd part
// the Ms = 0 triplet. S^2 commutes with the flip, so for any vector x with
// even and odd parts e and o, |x|^2 <S^2>(x) = |e|^2 <S^2>(e) + |o|^2 <S^2>(o),
// which a wrong sign breaks; on level layouts cut at K and complete ones.
TEST_F(StateSpin, FlipMap) {
  CiFlipMap two;
  ASSERT_TRUE(ci_flip_map(1, 1, 2, 2, true, &two));
  ASSERT_EQ(two.partner.size(), 4u);
  for (int i = 1; i < 3; ++i) {
    std::vector<double> even(4, 0.0), odd(4, 0.0);
    even[i] = odd[i] = 1.0;
    even[two.partner[i]] += two.sign[i];
    odd[two.partner[i]] -= two.sign[i];
    EXPECT_NEAR(spin(even, 1, 1, 2, 2, true), 0.0, 1e-14);
    EXPECT_NEAR(spin(odd, 1, 1, 2, 2, true), 2.0, 1e-14);
  }
  CiFlipMap none;
  EXPECT_FALSE(ci_flip_map(2, 1, 4, 3, true, &none));
  // Eight electrons in nineteen orbitals to single replacements: 121 level
  // determinants of 15.0 million complete ones, the reference its own partner.
  CiFlipMap big;
  ASSERT_TRUE(ci_flip_map(4, 4, 19, 1, true, &big));
  ASSERT_EQ(big.partner.size(), 121u);
  EXPECT_EQ(big.partner[0], 0);
  for (int64_t i = 0; i < 121; ++i) EXPECT_EQ(big.partner[big.partner[i]], i);
  const int cases[][4] = {{2, 4, 4, 1}, {3, 6, 2, 1}, {3, 6, 3, 1}, {3, 5, -1, 0}};
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const auto& c : cases) {
    const int na = c[0], n = c[1], K = c[2];
    const bool level = c[3] != 0;
    CiFlipMap f;
    ASSERT_TRUE(ci_flip_map(na, na, n, K, level, &f));
    int64_t NT = static_cast<int64_t>(f.partner.size());
    if (level) {
      int32_t MT = 0;
      ciNT_size(na, na, n, K, &NT, &MT);
    }
    ASSERT_EQ(static_cast<int64_t>(f.partner.size()), NT);
    for (int64_t i = 0; i < NT; ++i) {
      ASSERT_EQ(f.partner[f.partner[i]], i);
      ASSERT_EQ(f.sign[f.partner[i]], f.sign[i]);
      ASSERT_EQ(std::fabs(f.sign[i]), 1.0);
    }
    std::vector<double> x(NT), e(NT), o(NT);
    for (double& v : x) v = u(g);
    double xx = 0, ee = 0, oo = 0;
    for (int64_t i = 0; i < NT; ++i) {
      e[i] = 0.5 * (x[i] + f.sign[i] * x[f.partner[i]]);
      o[i] = 0.5 * (x[i] - f.sign[i] * x[f.partner[i]]);
      xx += x[i] * x[i];
      ee += e[i] * e[i];
      oo += o[i] * o[i];
    }
    const double Sx = spin(x, na, na, n, K, level), Se = spin(e, na, na, n, K, level), So = spin(o, na, na, n, K, level);
    EXPECT_NEAR(xx * Sx, ee * Se + oo * So, 1e-10) << na << n << K;
    // The closed-shell reference (level layout: vector position 0) is even.
    if (level) {
      EXPECT_EQ(f.partner[0], 0);
    }
  }
}

}  // namespace
}  // namespace qv
