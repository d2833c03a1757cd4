// The product forms of the CCSDT terms against the loops they replace
// (sci_H3T3, sci_H3T22, sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13, sci_H2T22,
// and sci_H1T3 on the leading elements of a doubles array), every element, on
// random antisymmetric amplitudes and the spin-orbital blocks of random
// Hamiltonians; a system
// with two occupied spin orbitals has no distinct triple and only has its
// repeated-index elements zeroed. The kernels that keep the loops' sums and
// write the signed copies by one sweep (sci_T12, sci_H3T1, sci_H3T2, sci_T3
// beside their _spread forms) agree exactly, and a residual whose terms leave
// the copies to one closing sweep equals the one each term sweeps. (The
// closed-shell products: restricted_triples_products_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/arena_fixture.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

class TriplesMatrixProducts : public ArenaTest<testing::TestWithParam<int>> {};

// Systems: (spatial orbitals, alpha, beta electrons, seed).
struct Case {
  I n, noa, nob;
  unsigned seed;
};
constexpr Case kCases[] = {{6, 3, 2, 9101}, {5, 2, 2, 9111}, {4, 1, 1, 9121}};

// The largest |x - y| and the largest |y|.
std::pair<double, double> deviation(const Vec& x, const Vec& y) {
  double worst = 0, scale = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    worst = std::max(worst, std::fabs(x[k] - y[k]));
    scale = std::max(scale, std::fabs(y[k]));
  }
  return {worst, scale};
}

TEST_P(TriplesMatrixProducts, AgreeWithTheLoopsOnEveryElement) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv"), vvoo = s.so_block("vvoo");
  const Vec t2 = antisymmetric_doubles(no, nv, c.seed + 1), t3 = antisymmetric_triples(no, nv, c.seed + 2);
  // A start with nonzero repeated-index elements: the triples-triples term zeroes them.
  const Vec r0 = random_vec(t3.size(), c.seed + 3);
  for (const bool fock : {true, false}) {
    Vec loops = r0, products = r0;
    sci_H3T3(loops.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
             vovo.data(), vvvv.data(), int(no), int(nv));
    sci_H3T3_mm(products.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
                vovo.data(), vvvv.data(), int(no), int(nv));
    const auto [worst, scale] = deviation(products, loops);
    if (no < 3) {
      EXPECT_EQ(scale, 0.0);
      EXPECT_EQ(worst, 0.0);
      continue;
    }
    ASSERT_GT(scale, 1e-1);
    EXPECT_LT(worst, 1e-13 * scale) << "H3T3, Fock " << fock;
  }
  const Vec a3 = antisymmetric_triples(no, nv, c.seed + 4), t1 = random_vec(nv * no, c.seed + 5);
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  const Vec y2 = antisymmetric_doubles(no, nv, c.seed + 7);
  for (const int term : {0, 1, 2}) {
    const bool doubles = term == 0;
    Vec loops = a3, products = a3;
    if (term == 2) {
      sci_H3T22(loops.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.3, int(no), int(nv));
      sci_H3T22_mm(products.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.3, int(no),
                   int(nv));
    } else if (doubles) {
      sci_H3T23(loops.data(), t2.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H3T23_mm(products.data(), t2.data(), t3.data(), vvoo.data(), int(no), int(nv));
    } else {
      sci_H3T13(loops.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, int(no), int(nv));
      sci_H3T13_mm(products.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, int(no),
                   int(nv));
    }
    const auto [worst, scale] = deviation(products, loops);
    EXPECT_EQ(scale > 1e-1, no >= 3);
    EXPECT_LE(worst, 1e-13 * scale) << "term " << term;
  }
  // Into doubles, repeated-index elements zeroed.
  const Vec g0 = random_vec(t2.size(), c.seed + 6);
  for (const bool singles : {false, true}) {
    Vec loops = g0, products = g0;
    if (singles) {
      sci_H2T22(loops.data(), y2.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
      sci_H2T22_mm(products.data(), y2.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
      sci_H2T13(loops.data(), t1.data(), t3.data(), vvoo.data(), 1.7, int(no), int(nv));
      sci_H2T13_mm(products.data(), t1.data(), t3.data(), vvoo.data(), 1.7, int(no), int(nv));
    } else {
      sci_H1T3(loops.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H1T3_mm(products.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H2T3(loops.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
      sci_H2T3_mm(products.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
    }
    const auto [worst, scale] = deviation(products, loops);
    ASSERT_GT(scale, 1e-1);
    EXPECT_LE(worst, 1e-13 * scale) << (singles ? "H2T22 + H2T13" : "H1T3 + H2T3");
  }
}

// The swept kernels sum as the loops, in their order: equal on every element.
TEST_P(TriplesMatrixProducts, SweptCopiesEqualTheScatteredOnes) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo"), vooo = s.so_block("vooo"),
            vvvo = s.so_block("vvvo"), vvoo = s.so_block("vvoo");
  const Vec t1 = random_vec(nv * no, c.seed + 11), t2 = antisymmetric_doubles(no, nv, c.seed + 12);
  const Vec g3 = antisymmetric_triples(no, nv, c.seed + 13), r0 = random_vec(g3.size(), c.seed + 14);
  for (int term = 0; term < 4; ++term) {
    Vec loops = r0, swept = r0;
    switch (term) {
      case 0:
        sci_T12(loops.data(), t1.data(), t2.data(), -0.4, int(no), int(nv));
        sci_T12_spread(swept.data(), t1.data(), t2.data(), -0.4, int(no), int(nv));
        break;
      case 1:
        sci_H3T1(loops.data(), t1.data(), vvoo.data(), int(no), int(nv));
        sci_H3T1_spread(swept.data(), t1.data(), vvoo.data(), int(no), int(nv));
        break;
      case 2:
        sci_H3T2(loops.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        sci_H3T2_spread(swept.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        break;
      default:
        sci_T3(loops.data(), g3.data(), foo.data(), fvv.data(), 0.2, int(no), int(nv));
        sci_T3_spread(swept.data(), g3.data(), foo.data(), fvv.data(), 0.2, int(no), int(nv));
    }
    const auto [worst, scale] = deviation(swept, loops);
    EXPECT_EQ(scale > 1e-1, no >= 3) << "term " << term;
    EXPECT_EQ(worst, 0.0) << "term " << term;
  }
}

// A CCSDT triples residual both ways, from a start whose copies are stale (as
// the driver's arrays between iterations): equal on every element.
TEST_P(TriplesMatrixProducts, OneClosingSweepEqualsASweepPerTerm) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo"), oooo = s.so_block("oooo"),
            vovo = s.so_block("vovo"), vvvv = s.so_block("vvvv"), vooo = s.so_block("vooo"),
            vvvo = s.so_block("vvvo"), vvoo = s.so_block("vvoo");
  const Vec t1 = random_vec(nv * no, c.seed + 21), t2 = antisymmetric_doubles(no, nv, c.seed + 22),
            y2 = antisymmetric_doubles(no, nv, c.seed + 23), t3 = antisymmetric_triples(no, nv, c.seed + 24),
            stale = random_vec(t3.size(), c.seed + 25);
  auto residual = [&](Vec& r3, Vec& x3, Copies copies) {
    sci_H3T1_spread(r3.data(), t1.data(), vvoo.data(), int(no), int(nv), copies);
    sci_H3T2_spread(r3.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv), copies);
    sci_H3T3_mm(r3.data(), t3.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), int(no),
                int(nv), copies);
    sci_H3T22_mm(r3.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv),
                 copies);
    sci_H3T13_mm(r3.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), 1.0, int(no), int(nv),
                 copies);
    // X3 = T3/2 + T1 ^ T2 / 3 formed on the canonical elements of a stale array, or copied whole.
    if (copies == Copies::left) {
      sci_T3_canonical(x3.data(), t3.data(), 0.5, int(no), int(nv));
    } else {
      x3 = t3;
      for (double& v : x3) v *= 0.5;
    }
    sci_T12_spread(x3.data(), t1.data(), t2.data(), 1.0 / 3.0, int(no), int(nv));
    sci_H3T23_mm(r3.data(), y2.data(), x3.data(), vvoo.data(), int(no), int(nv), copies);
    if (copies == Copies::left) sci_T3_copies(r3.data(), int(no), int(nv));
  };
  Vec each(t3.size(), 0.0), once = stale, x_each = stale, x_once = stale;
  residual(each, x_each, Copies::written);
  amplitude::for_distinct_triples(nv, no, [&](I a, I b, I c, I i, I j, I k) {
    once[amplitude::at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = 0.0;
  });
  residual(once, x_once, Copies::left);
  const auto [worst, scale] = deviation(once, each);
  EXPECT_EQ(scale > 1e-1, no >= 3);
  EXPECT_EQ(worst, 0.0);
  EXPECT_EQ(deviation(x_once, x_each).first, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Systems, TriplesMatrixProducts, testing::Range(0, 3));

}  // namespace
}  // namespace qv
