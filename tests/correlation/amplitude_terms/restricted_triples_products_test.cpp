// The product forms of the closed-shell triples sigma terms against the loops
// they replace (rci_H3T3 with and without the Fock blocks and rci_H2T3 on
// antisymmetric triples, rci_H3T2 on any doubles; compared after the part
// with the closed-shell symmetries is taken), every element, the integrals random numbers with no
// symmetry at all: each term of the loops is a linear map on its own, so a
// term with a wrong label, sign or factor shows at the size of the numbers,
// far above rounding.
#include "correlation/amplitude_terms/restricted_triples_products.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/arena_fixture.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

class RestrictedTriplesProducts : public ArenaTest<testing::Test> {};

// (occupied, virtual orbitals, seed): the shape of water in STO-3G (whose
// second CISDT root stalled once the products broke the symmetries at
// rounding), more virtuals than occupied and the reverse, and one occupied
// orbital.
struct Case {
  I no, nv;
  unsigned seed;
};
constexpr Case kCases[] = {{5, 2, 7141}, {3, 4, 7101}, {2, 5, 7111}, {4, 2, 7121}, {1, 3, 7131}};

// The largest |x - y| and the largest change |y - y0| the loops made.
std::pair<double, double> deviation(const Vec& x, const Vec& y, const Vec& y0) {
  double worst = 0, change = 0;
  for (std::size_t p = 0; p < x.size(); ++p) {
    worst = std::max(worst, std::fabs(x[p] - y[p]));
    change = std::max(change, std::fabs(y[p] - y0[p]));
  }
  return {worst, change};
}

TEST_F(RestrictedTriplesProducts, AgreeWithTheLoopsOnEveryElement) {
  for (const Case& c : kCases) {
    const I no = c.no, nv = c.nv, n3 = no * no * no * nv * nv * nv;
    const Vec foo = random_vec(no * no, c.seed), fvv = random_vec(nv * nv, c.seed + 1),
              oooo = random_vec(no * no * no * no, c.seed + 2), vovo = random_vec(nv * no * nv * no, c.seed + 3),
              vvoo = random_vec(nv * nv * no * no, c.seed + 4), vvvv = random_vec(nv * nv * nv * nv, c.seed + 5),
              t3 = random_vec(n3, c.seed + 6), g0 = random_vec(n3, c.seed + 7);
    // rci_H3T3_mm forms each set of images once: compared on antisymmetric T3
    // after both results are made antisymmetric.
    Vec a3 = t3;
    rci_G3_antisymmetric(a3.data(), int(no), int(nv));
    for (const bool fock : {true, false}) {
      Vec loops = g0, products = g0;
      rci_H3T3(loops.data(), a3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
               vovo.data(), vvoo.data(), vvvv.data(), int(no), int(nv));
      rci_H3T3_mm(products.data(), a3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
                  vovo.data(), vvoo.data(), vvvv.data(), int(no), int(nv));
      Vec start = g0;
      for (Vec* x : {&loops, &products, &start}) rci_G3_antisymmetric(x->data(), int(no), int(nv));
      const auto [worst, change] = deviation(products, loops, start);
      if (no < 2 || nv < 2) {
        EXPECT_EQ(change, 0.0);  // every element has a repeated pair
        EXPECT_EQ(worst, 0.0);
        continue;
      }
      ASSERT_GT(change, 1e-1) << "No " << no << " Nv " << nv;
      EXPECT_LT(worst, 1e-13 * change) << "No " << no << " Nv " << nv << " Fock " << fock;
    }
    const Vec fvo = random_vec(nv * no, c.seed + 8), vooo = random_vec(nv * no * no * no, c.seed + 9),
              vvvo = random_vec(nv * nv * nv * no, c.seed + 10), t2 = random_vec(nv * nv * no * no, c.seed + 11),
              d0 = random_vec(nv * nv * no * no, c.seed + 12);
    for (const bool into_triples : {true, false}) {
      Vec loops = into_triples ? g0 : d0, products = loops;
      if (into_triples) {
        rci_H3T2(loops.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        rci_H3T2_mm(products.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
      } else {
        rci_H2T3(loops.data(), a3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        rci_H2T3_mm(products.data(), a3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
      }
      // Each set of images is formed once: compared on the part with the
      // closed-shell symmetries.
      Vec start = into_triples ? g0 : d0;
      for (Vec* x : {&loops, &products, &start})
        if (into_triples)
          rci_G3_antisymmetric(x->data(), int(no), int(nv));
        else
          rci_G2_symmetric(x->data(), int(no), int(nv));
      const auto [worst, change] = deviation(products, loops, start);
      if (no < 2 || nv < 2) {  // every antisymmetric element has a repeated pair
        EXPECT_EQ(change, 0.0);
        EXPECT_EQ(worst, 0.0);
        continue;
      }
      ASSERT_GT(change, 1e-1) << "No " << no << " Nv " << nv;
      EXPECT_LT(worst, 1e-13 * change) << "No " << no << " Nv " << nv << (into_triples ? " H3T2" : " H2T3");
    }
  }
}

// The projections: the images of every element negatives (equals) to the
// bit, each element the average of its four (two) signed images, repeated
// pairs zero.
TEST_F(RestrictedTriplesProducts, ProjectionsKeepTheImagesToTheBit) {
  for (const Case& c : kCases) {
    const I no = c.no, nv = c.nv;
    const Vec g0 = random_vec(no * no * no * nv * nv * nv, c.seed + 20),
              d0 = random_vec(nv * nv * no * no, c.seed + 21);
    Vec g = g0, d = d0;
    rci_G3_antisymmetric(g.data(), int(no), int(nv));
    rci_G2_symmetric(d.data(), int(no), int(nv));
    for (I k = 0; k < no; ++k)
      for (I j = 0; j < no; ++j)
        for (I i = 0; i < no; ++i)
          for (I cc = 0; cc < nv; ++cc)
            for (I b = 0; b < nv; ++b)
              for (I a = 0; a < nv; ++a) {
                auto p = [&](I x, I y, I u, I w) { return at6(x, y, cc, u, w, k, nv, nv, nv, no, no); };
                const double want =
                    (a == b || i == j)
                        ? 0.0
                        : (g0[p(a, b, i, j)] - g0[p(b, a, i, j)] - g0[p(a, b, j, i)] + g0[p(b, a, j, i)]) / 4;
                EXPECT_NEAR(g[p(a, b, i, j)], want, 1e-15);
                EXPECT_EQ(g[p(a, b, i, j)], -g[p(b, a, i, j)]);
                EXPECT_EQ(g[p(a, b, i, j)], -g[p(a, b, j, i)]);
              }
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I b = 0; b < nv; ++b)
          for (I a = 0; a < nv; ++a) {
            EXPECT_NEAR(d[at4(a, b, i, j, nv, nv, no)],
                        (d0[at4(a, b, i, j, nv, nv, no)] + d0[at4(b, a, j, i, nv, nv, no)]) / 2, 1e-15);
            EXPECT_EQ(d[at4(a, b, i, j, nv, nv, no)], d[at4(b, a, j, i, nv, nv, no)]);
          }
  }
}

}  // namespace
}  // namespace qv
