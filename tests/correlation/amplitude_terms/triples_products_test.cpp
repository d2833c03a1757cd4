// Product terms into triples against the triples projections applied
// determinant by determinant: sci_H3T22 of H T2^2 / 2 and of H T2 T2' (the
// symmetric sum of the two orders), sci_H3T13 of H T1 T3, sci_H3T23 of
// H T2 T3; repeated-index elements are not touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Each test hands compare a start array and a kernel's result. T2 T2 and T1 T3 lie one excitation
// above the triples, so fvo, vooo and vvvo connect them; T2 T3 lies two above, which leaves vvoo
// alone.
class TriplesProducts : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    fvo = s.so_fock("vo");
    vooo = s.so_block("vooo");
    vvvo = s.so_block("vvvo");
  }
  void TearDown() override {
    uint64_t now = 0;
    // Read again after the test body: a kernel that kept arena space would leave a figure other
    // than the one SetUp stored.
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  // The largest deviation of the canonical elements of r - r0 from <T| H - E0 |y>, and the largest reference.
  std::pair<double, double> compare(const Vec& r, const Vec& r0, const State& y) const {
    const State hy = oracle.hamiltonian(y);
    double worst = 0, scale = 0;
    // Strictly increasing indices visit each distinct element once, starting with (0, 1, 2), and
    // never a repeated index.
    for (I k = 2; k < no; ++k)
      for (I j = 1; j < k; ++j)
        for (I i = 0; i < j; ++i)
          for (I c = 2; c < nv; ++c)
            for (I b = 1; b < c; ++b)
              for (I a = 0; a < b; ++a) {
                const double want =
                    oracle.element(oracle.excitation({int(a), int(b), int(c)}, {int(i), int(j), int(k)}), y, hy);
                const I at = at6(a, b, c, i, j, k, nv, nv, nv, no, no);
                scale = std::max(scale, std::fabs(want));
                // Subtracting r0 isolates what the kernel added, so a kernel that overwrote its
                // output would fail wherever r0 is nonzero.
                worst = std::max(worst, std::fabs(r[at] - r0[at] - want));
              }
    return {worst, scale};
  }
  uint64_t free_at_start = 0;
  // Members are initialised in declaration order, so s must stay ahead of oracle, no and nv, which
  // are built from it.
  const SpinSystem s = open_system(6, 3, 2, 7700);
  const DeterminantOracle oracle{s};
  const I no = s.no(), nv = s.nv();
  Vec fvo, vooo, vvvo;
};

TEST_F(TriplesProducts, DoublesDoublesIsTheTriplesProjectionOfHTimesT2SquaredOverTwo) {
  const Vec t2 = antisymmetric_doubles(no, nv, 7701), r0 = antisymmetric_triples(no, nv, 7702);
  Vec r = r0;
  sci_H3T22(r.data(), t2.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv));
  State y = oracle.doubles(t2, oracle.doubles(t2, {{oracle.reference(), 1.0}}));
  // The reference binding scales the coefficients inside y itself; with a copy, y would stay T2 T2
  // and lack the 1/2 that the kernel's factor 0.5 carries.
  for (auto& [d, c] : y) c /= 2;
  const auto [worst, scale] = compare(r, r0, y);
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
}

TEST_F(TriplesProducts, DoublesDoublesSymmetricSumIsTheProjectionOfTheProduct) {
  const Vec x2 = antisymmetric_doubles(no, nv, 7711), y2 = antisymmetric_doubles(no, nv, 7712);
  const Vec r0(nv * nv * nv * no * no * no, 0.0);
  Vec r = r0;
  // Each order carries 0.5, so the two calls sum to one whole product; with x2 = y2 = t2 they
  // would give T2 T2, twice the value of the test above.
  sci_H3T22(r.data(), x2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv));
  sci_H3T22(r.data(), y2.data(), x2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv));
  const State y = oracle.doubles(x2, oracle.doubles(y2, {{oracle.reference(), 1.0}}));
  const auto [worst, scale] = compare(r, r0, y);
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
  // compare skips repeated indices, so an element with a = b = 0 is read directly; it must keep
  // the zero it started with in r0.
  EXPECT_EQ(r[at6(0, 0, 1, 0, 1, 2, nv, nv, nv, no, no)], 0.0);
}

TEST_F(TriplesProducts, SinglesTriplesIsTheTriplesProjectionOfHTimesT1T3) {
  const Vec t1 = random_vec(nv * no, 7721), t3 = antisymmetric_triples(no, nv, 7722),
            r0 = antisymmetric_triples(no, nv, 7723);
  Vec r = r0;
  // A factor that is neither 1 nor positive makes a lost factor or sign show against the scaled
  // oracle state.
  sci_H3T13(r.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), -1.5, int(no), int(nv));
  State y = oracle.singles(t1, oracle.triples(t3, {{oracle.reference(), 1.0}}));
  for (auto& [d, c] : y) c *= -1.5;
  const auto [worst, scale] = compare(r, r0, y);
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
}

TEST_F(TriplesProducts, DoublesTriplesIsTheTriplesProjectionOfHTimesT2T3) {
  const Vec t2 = antisymmetric_doubles(no, nv, 7731), t3 = antisymmetric_triples(no, nv, 7732),
            r0 = antisymmetric_triples(no, nv, 7733), vvoo = s.so_block("vvoo");
  Vec r = r0;
  sci_H3T23(r.data(), t2.data(), t3.data(), vvoo.data(), int(no), int(nv));
  const State y = oracle.doubles(t2, oracle.triples(t3, {{oracle.reference(), 1.0}}));
  const auto [worst, scale] = compare(r, r0, y);
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
}

}  // namespace
}  // namespace qv
