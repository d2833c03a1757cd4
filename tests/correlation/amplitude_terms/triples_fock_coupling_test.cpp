// The Fock coupling of the factorised triples: sci_F33TA against the
// explicit route (T3(X) by the generators, the Fock operator on the
// triples array, the projections), with full symmetric Fock blocks; its
// symmetry under the dot product over both shapes; sci_F330 against the
// diagonal elements of the explicit route on unit pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "runtime/arena.hpp"

namespace qv::triples_fock_coupling_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// Filled as an aggregate in the order no, nv, t2, foo, fvv, so the array sizes must match the two
// counts given first.
struct Coupling {
  I no, nv;
  Vec t2, foo, fvv;
  // G[F3 T3(X)] by the explicit route.
  void explicit_route(const Vec& xo, const Vec& xv, Vec& yo, Vec& yv) const {
    const I n3 = nv * nv * nv * no * no * no;
    // The generators add into t3, which therefore starts at zero; f3 is assigned element by
    // element below.
    Vec t3(n3, 0.0), f3(n3, 0.0);
    sci_T3vooo(t3.data(), t2.data(), xo.data(), int(no), int(nv));
    sci_T3vvvo(t3.data(), t2.data(), xv.data(), int(no), int(nv));
    auto at = [&](I a, I b, I c, I i, I j, I k) { return at6(a, b, c, i, j, k, nv, nv, nv, no, no); };
    for (I k = 0; k < no; ++k)
      for (I j = 0; j < no; ++j)
        for (I i = 0; i < no; ++i)
          for (I c = 0; c < nv; ++c)
            for (I b = 0; b < nv; ++b)
              for (I a = 0; a < nv; ++a) {
                // Each virtual index is contracted with fvv and each occupied one with foo, the
                // latter subtracted. For diagonal blocks this reduces to t3 times the three
                // virtual levels minus the three occupied ones.
                double s = 0;
                for (I d = 0; d < nv; ++d)
                  s += fvv[a + nv * d] * t3[at(d, b, c, i, j, k)] + fvv[b + nv * d] * t3[at(a, d, c, i, j, k)] +
                       fvv[c + nv * d] * t3[at(a, b, d, i, j, k)];
                for (I l = 0; l < no; ++l)
                  s -= foo[i + no * l] * t3[at(a, b, c, l, j, k)] + foo[j + no * l] * t3[at(a, b, c, i, l, k)] +
                       foo[k + no * l] * t3[at(a, b, c, i, j, l)];
                f3[at(a, b, c, i, j, k)] = s;
              }
    // Callers pass empty or used vectors; assign both sizes and clears them before the
    // projections.
    yo.assign(nv * no * no * no, 0.0);
    yv.assign(nv * nv * nv * no, 0.0);
    sci_G3vooo(f3.data(), nullptr, yo.data(), t2.data(), nullptr, int(no), int(nv));
    sci_G3vvvo(f3.data(), nullptr, yv.data(), t2.data(), nullptr, int(no), int(nv));
  }
};

class FockCoupling : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    // Records the free arena space after setup, so that TearDown catches a kernel that does not
    // give back its scratch space.
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
  const Coupling c{4, 5, antisymmetric_doubles(4, 5, 8301), symmetric_matrix(4, 8302), symmetric_matrix(5, 8303)};
};

TEST_F(FockCoupling, FactorisedIsTheExplicitRouteAndSymmetric) {
  const I no = c.no, nv = c.nv;
  const Vec xo = antisymmetric_vooo(no, nv, 8304), xv = antisymmetric_vvvo(no, nv, 8305);
  Vec wo, wv;
  c.explicit_route(xo, xv, wo, wv);
  // The random start shows that sci_F33TA adds to its output: the start is subtracted again before
  // comparing, so an overwrite would leave a visible difference.
  const Vec o0 = random_vec(wo.size(), 8306), v0 = random_vec(wv.size(), 8307);
  Vec yo = o0, yv = v0;
  sci_F33TA(yo.data(), yv.data(), xo.data(), xv.data(), c.t2.data(), c.foo.data(), c.fvv.data(), int(no), int(nv));
  for (std::size_t k = 0; k < yo.size(); ++k) yo[k] -= o0[k];
  for (std::size_t k = 0; k < yv.size(); ++k) yv[k] -= v0[k];
  const double scale = std::max(max_abs(wo), max_abs(wv));
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(max_diff(yo, wo), 1e-12 * scale);
  EXPECT_LT(max_diff(yv, wv), 1e-12 * scale);
  // <X'| A X> = <X| A X'>.
  const Vec po = antisymmetric_vooo(no, nv, 8308), pv = antisymmetric_vvvo(no, nv, 8309);
  Vec zo(po.size(), 0.0), zv(pv.size(), 0.0);
  sci_F33TA(zo.data(), zv.data(), po.data(), pv.data(), c.t2.data(), c.foo.data(), c.fvv.data(), int(no), int(nv));
  double l = 0, r = 0;
  // Both shapes go into one sum because the operator couples them; the vooo part of the input also
  // feeds the vvvo part of the output, so neither shape need balance alone.
  for (std::size_t k = 0; k < po.size(); ++k) l += po[k] * yo[k], r += xo[k] * zo[k];
  for (std::size_t k = 0; k < pv.size(); ++k) l += pv[k] * yv[k], r += xv[k] * zv[k];
  ASSERT_GT(std::fabs(l), 1e-1);
  EXPECT_LT(std::fabs(l - r), 1e-11 * std::fabs(l));
}

// One column of the explicit route for each unit pair: on 3 occupied and 4
// virtual orbitals (every index pattern the diagonal separates, at a small
// part of the cost of the fixture's 4 and 5).
TEST_F(FockCoupling, DiagonalIsTheOperatorOnUnitPairs) {
  // The explicit route runs once per unit pair: 4 * 3 * 6 = 72 times for vooo and 3 * 4 * 12 = 144
  // times for vvvo, each on 1728 triples elements instead of 8000.
  const Coupling small{3, 4, antisymmetric_doubles(3, 4, 8311), symmetric_matrix(3, 8312), symmetric_matrix(4, 8313)};
  const I no = small.no, nv = small.nv;
  // The start value 7 shows that sci_F330 overwrites its output, including the zeros at repeated
  // indices.
  Vec dvooo(nv * no * no * no, 7.0), dvvvo(nv * nv * nv * no, 7.0);
  sci_F330(dvooo.data(), dvvvo.data(), small.t2.data(), small.foo.data(), small.fvv.data(), int(no), int(nv));
  double worst = 0, scale = 0;
  const Vec zo(dvooo.size(), 0.0), zv(dvvvo.size(), 0.0);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I m = 0; m < no; ++m)
        for (I a = 0; a < nv; ++a) {
          const I at = at4(a, m, i, j, nv, no, no);
          // For i == j the two writes below would hit the same element, so no antisymmetric unit
          // pair exists.
          if (i == j) {
            EXPECT_EQ(dvooo[at], 0.0);
            continue;
          }
          Vec u = zo, yo, yv;
          u[at] = 1;
          // The partner of opposite sign keeps the input antisymmetric in i and j. The element
          // read back at the same place is thus the diagonal for the pair, with the exchange
          // element included.
          u[at4(a, m, j, i, nv, no, no)] = -1;
          small.explicit_route(u, zv, yo, yv);
          scale = std::max(scale, std::fabs(yo[at]));
          worst = std::max(worst, std::fabs(dvooo[at] - yo[at]));
        }
  for (I i = 0; i < no; ++i)
    for (I e = 0; e < nv; ++e)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const I at = at4(a, b, e, i, nv, nv, nv);
          if (a == b) {
            EXPECT_EQ(dvvvo[at], 0.0);
            continue;
          }
          // Here the antisymmetric pair is a and b, the first two indices, and the vooo part of
          // the input stays zero.
          Vec u = zv, yo, yv;
          u[at] = 1;
          u[at4(b, a, e, i, nv, nv, nv)] = -1;
          small.explicit_route(zo, u, yo, yv);
          scale = std::max(scale, std::fabs(yv[at]));
          worst = std::max(worst, std::fabs(dvvvo[at] - yv[at]));
        }
  // Both loops share one scale and one worst deviation, so the bound covers the two shapes
  // together.
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
}

}  // namespace
}  // namespace qv::triples_fock_coupling_test
