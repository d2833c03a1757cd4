// The projected source terms of the factorised triples: both forms against
// the projections sci_G3vooo, sci_G3vvvo of the fourth-order numerator that
// sci_T3vooo and sci_T3vvvo build from the integral blocks, added to what
// the outputs held; the repeated-pair elements are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "runtime/arena.hpp"

namespace qv::triples_source_terms_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// The reference comes in two steps, the numerator w4 from both integral blocks and then its
// projections go and gv; each form is then run on its own copies of the random starts.
TEST(TriplesSourceTerms, BothFormsAreTheProjectionsOfTheFourthOrderNumerator) {
  memm(nullptr, uint64_t{1} << 24, 0);
  uint64_t free0 = 0, free1 = 0;
  memm(&free0, 0, 'm');
  const SpinSystem s = open_system(6, 3, 2, 8200);
  const I no = s.no(), nv = s.nv();
  const Vec t2 = antisymmetric_doubles(no, nv, 8201), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  Vec w4(nv * nv * nv * no * no * no, 0.0);
  sci_T3vooo(w4.data(), t2.data(), vooo.data(), int(no), int(nv));
  // Goes into the same w4, so each projection below sees the vooo and vvvo parts together.
  sci_T3vvvo(w4.data(), t2.data(), vvvo.data(), int(no), int(nv));
  Vec go(vooo.size()), gv(vvvo.size());
  sci_G3vooo(w4.data(), nullptr, go.data(), t2.data(), nullptr, int(no), int(nv));
  sci_G3vvvo(w4.data(), nullptr, gv.data(), t2.data(), nullptr, int(no), int(nv));
  const Vec o0 = random_vec(go.size(), 8202), v0 = random_vec(gv.size(), 8203);
  for (int form = 0; form < 2; ++form) {
    Vec ro = o0, rv = v0;
    (form == 0 ? sci_G32TA : sci_G32TA_n7)(ro.data(), rv.data(), t2.data(), vooo.data(), vvvo.data(), int(no),
                                          int(nv));
    for (std::size_t k = 0; k < ro.size(); ++k) ro[k] -= o0[k];
    for (std::size_t k = 0; k < rv.size(); ++k) rv[k] -= v0[k];
    // The bounds are relative to go and gv, so both must be clearly nonzero first; a largest
    // element of 0.5 allows a deviation of 5e-13.
    ASSERT_GT(max_abs(go), 1e-1);
    ASSERT_GT(max_abs(gv), 1e-1);
    EXPECT_LT(max_diff(ro, go), 1e-12 * max_abs(go)) << form;
    EXPECT_LT(max_diff(rv, gv), 1e-12 * max_abs(gv)) << form;
    if (form == 0) {
      // The last two occupied indices are both 2 here, and the two leading virtuals are both 3 in
      // the next check. An untouched element gives exactly zero once its start is subtracted, so
      // no tolerance is needed.
      EXPECT_EQ(ro[at4(1, 0, 2, 2, nv, no, no)], 0.0);
      EXPECT_EQ(rv[at4(3, 3, 1, 0, nv, nv, nv)], 0.0);
    }
  }
  memm(&free1, 0, 'm');
  EXPECT_EQ(free1, free0);
}

}  // namespace
}  // namespace qv::triples_source_terms_test
