// Factorised quadruples terms against their explicit routes through a
// stored quadruples array: sci_S22T22 (both orders) against sci_T22 then
// sci_S22T4, and one order against twice sci_H2T22 with L2 in the place of
// the integrals; sci_H22T3 against sci_H4T3 then sci_S22T4; sci_H22T22
// (both orders) against sci_T22, sci_H4T4 and sci_S22T4. The spin
// Hamiltonian supplies blocks with their spin-orbital symmetries; the
// comparisons run over the canonical elements a < b, i < j.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

class FactorisedQuadruples : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  // Largest deviation over the canonical elements, and the largest reference element.
  std::pair<double, double> canonical_diff(const Vec& r, const Vec& want) const {
    double worst = 0, scale = 0;
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < j; ++i)
        for (I b = 0; b < nv; ++b)
          for (I a = 0; a < b; ++a) {
            const I k = at4(a, b, i, j, nv, nv, no);
            scale = std::max(scale, std::fabs(want[k]));
            worst = std::max(worst, std::fabs(r[k] - want[k]));
          }
    return {worst, scale};
  }
  uint64_t free_at_start = 0;
  const SpinSystem s = open_system(5, 3, 2, 7800);
  const I no = s.no(), nv = s.nv(), n4 = nv * nv * nv * nv * no * no * no * no;
};

TEST_F(FactorisedQuadruples, S22T22PairIsTheExplicitRouteAndOneOrderTwiceTheQuadraticTerm) {
  const Vec l2 = antisymmetric_doubles(no, nv, 7801), x2 = antisymmetric_doubles(no, nv, 7802),
            y2 = antisymmetric_doubles(no, nv, 7803), r0 = antisymmetric_doubles(no, nv, 7804);
  Vec r = r0;
  sci_S22T22(r.data(), l2.data(), x2.data(), y2.data(), 0.6, int(no), int(nv));
  Vec single(r0.size(), 0.0);
  sci_H2T22(single.data(), x2.data(), y2.data(), l2.data(), 1.2, int(no), int(nv));
  for (std::size_t k = 0; k < single.size(); ++k) single[k] += r0[k];
  auto [w1, s1] = canonical_diff(r, single);
  ASSERT_GT(s1, 1e-1);
  EXPECT_LT(w1, 1e-12 * s1);

  sci_S22T22(r.data(), l2.data(), y2.data(), x2.data(), 0.6, int(no), int(nv));
  Vec q4(n4, 0.0), want = r0;
  sci_T22(q4.data(), x2.data(), y2.data(), 1.0, int(no), int(nv));
  sci_S22T4(want.data(), l2.data(), q4.data(), 1.2, int(no), int(nv));
  auto [w2, s2] = canonical_diff(r, want);
  ASSERT_GT(s2, 1e-1);
  EXPECT_LT(w2, 1e-12 * s2);
}

TEST_F(FactorisedQuadruples, H22T3IsTheExplicitRoute) {
  const Vec l2 = antisymmetric_doubles(no, nv, 7811), x3 = antisymmetric_triples(no, nv, 7812),
            r0 = antisymmetric_doubles(no, nv, 7813);
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  Vec r = r0;
  sci_H22T3(r.data(), l2.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, int(no), int(nv));
  Vec q4(n4, 0.0), want = r0;
  sci_H4T3(q4.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
  sci_S22T4(want.data(), l2.data(), q4.data(), -0.7, int(no), int(nv));
  auto [w, sc] = canonical_diff(r, want);
  ASSERT_GT(sc, 1e-1);
  EXPECT_LT(w, 1e-12 * sc);
}

TEST_F(FactorisedQuadruples, H22T22PairIsTheExplicitRoute) {
  const Vec l2 = antisymmetric_doubles(no, nv, 7821), x2 = antisymmetric_doubles(no, nv, 7822),
            y2 = antisymmetric_doubles(no, nv, 7823), r0 = antisymmetric_doubles(no, nv, 7824);
  // Symmetric Fock blocks: sci_H4T4 reads Fvv(e,a) and Foo(m,i) where HX reads Fvv(a,e) and Foo(i,m).
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"),
            vovo = s.so_block("vovo"), vvvv = s.so_block("vvvv");
  Vec r = r0;
  sci_H22T22(r.data(), l2.data(), x2.data(), y2.data(), foo.data(), fvv.data(), 0.4, oooo.data(), vovo.data(),
             vvvv.data(), int(no), int(nv));
  sci_H22T22(r.data(), l2.data(), y2.data(), x2.data(), foo.data(), fvv.data(), 0.4, oooo.data(), vovo.data(),
             vvvv.data(), int(no), int(nv));
  Vec p4(n4, 0.0), h4(n4, 0.0), want = r0;
  sci_T22(p4.data(), x2.data(), y2.data(), 1.0, int(no), int(nv));
  sci_H4T4(h4.data(), p4.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), int(no), int(nv));
  sci_S22T4(want.data(), l2.data(), h4.data(), 0.8, int(no), int(nv));
  auto [w, sc] = canonical_diff(r, want);
  ASSERT_GT(sc, 1e-1);
  EXPECT_LT(w, 1e-12 * sc);
}

}  // namespace
}  // namespace qv
