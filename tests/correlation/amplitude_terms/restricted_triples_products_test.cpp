// The product form of the closed-shell triples-triples sigma term against the
// loops it replaces (rci_H3T3), every element, with and without the Fock
// blocks, on blocks of random numbers with no symmetry at all: each term of
// the loops is a linear map on its own, so a term with a wrong label, sign or
// factor shows at the size of the numbers, far above rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/restricted_triples_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

class RestrictedTriplesProducts : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 25, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

// (occupied, virtual orbitals, seed): more virtuals than occupied and the
// reverse, and one occupied orbital.
struct Case {
  I no, nv;
  unsigned seed;
};
constexpr Case kCases[] = {{3, 4, 7101}, {2, 5, 7111}, {4, 2, 7121}, {1, 3, 7131}};

TEST_F(RestrictedTriplesProducts, AgreeWithTheLoopsOnEveryElement) {
  for (const Case& c : kCases) {
    const I no = c.no, nv = c.nv, n3 = no * no * no * nv * nv * nv;
    const Vec foo = random_vec(no * no, c.seed), fvv = random_vec(nv * nv, c.seed + 1),
              oooo = random_vec(no * no * no * no, c.seed + 2), vovo = random_vec(nv * no * nv * no, c.seed + 3),
              vvoo = random_vec(nv * nv * no * no, c.seed + 4), vvvv = random_vec(nv * nv * nv * nv, c.seed + 5),
              t3 = random_vec(n3, c.seed + 6), g0 = random_vec(n3, c.seed + 7);
    for (const bool fock : {true, false}) {
      Vec loops = g0, products = g0;
      rci_H3T3(loops.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
               vovo.data(), vvoo.data(), vvvv.data(), int(no), int(nv));
      rci_H3T3_mm(products.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
                  vovo.data(), vvoo.data(), vvvv.data(), int(no), int(nv));
      double worst = 0, change = 0;
      for (I p = 0; p < n3; ++p) {
        worst = std::max(worst, std::fabs(products[p] - loops[p]));
        change = std::max(change, std::fabs(loops[p] - g0[p]));
      }
      ASSERT_GT(change, 1e-1) << "No " << no << " Nv " << nv;
      EXPECT_LT(worst, 1e-13 * change) << "No " << no << " Nv " << nv << " Fock " << fock;
    }
  }
}

}  // namespace
}  // namespace qv
