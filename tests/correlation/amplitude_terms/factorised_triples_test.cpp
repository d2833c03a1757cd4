// The factorised triples: the two generators on Rvooo, Rvvvo against
// sci_H3T2 without its Fock term, the antisymmetry of T3(A), and the
// projections as the derivatives of 1/36 Z3 . T3(A) with respect to the
// intermediates and to T2 (the generators are linear in each, so the
// derivatives are values on unit arrays).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

double dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

TEST(FactorisedTriples, IntegralBlocksGiveTheFourthOrderNumerator) {
  const SpinSystem s = open_system(5, 3, 2, 8100);
  const I no = s.no(), nv = s.nv();
  const Vec t2 = antisymmetric_doubles(no, nv, 8101), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  Vec w4(nv * nv * nv * no * no * no, 0.0), want(w4.size(), 0.0);
  sci_T3vooo(w4.data(), t2.data(), vooo.data(), int(no), int(nv));
  sci_T3vvvo(w4.data(), t2.data(), vvvo.data(), int(no), int(nv));
  const Vec zero(nv * no, 0.0);
  sci_H3T2(want.data(), t2.data(), zero.data(), vooo.data(), vvvo.data(), int(no), int(nv));
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(w4, want), 1e-12 * max_abs(want));
  // Antisymmetric, for antisymmetric inputs.
  for (I k = 0; k < no; ++k)
    for (I c = 0; c < nv; ++c)
      EXPECT_NEAR(w4[at6(0, 1, c, 1, 2, k, nv, nv, nv, no, no)], -w4[at6(1, 0, c, 1, 2, k, nv, nv, nv, no, no)],
                  1e-12 * max_abs(want));
}

TEST(FactorisedTriples, ProjectionsAreTheDerivativesOfTheTriplesOverlap) {
  const I no = 3, nv = 4;
  const Vec t2 = antisymmetric_doubles(no, nv, 8111), z3 = antisymmetric_triples(no, nv, 8112);
  const Vec avooo = antisymmetric_vooo(no, nv, 8113);
  const Vec avvvo = antisymmetric_vvvo(no, nv, 8114);
  const I n3 = nv * nv * nv * no * no * no;
  // S(T2, Ao, Av) = 1/36 Z3 . T3(A), each half linear in T2 and in its intermediate.
  auto half = [&](bool occupied, const Vec& d2, const Vec& a) {
    Vec t3(n3, 0.0);
    if (occupied)
      sci_T3vooo(t3.data(), d2.data(), a.data(), int(no), int(nv));
    else
      sci_T3vvvo(t3.data(), d2.data(), a.data(), int(no), int(nv));
    return dot(z3, t3) / 36;
  };
  Vec gvooo(avooo.size(), 7.0), gvvvo(avvvo.size(), 7.0), gvvoo_o(t2.size(), 7.0), gvvoo_v(t2.size(), 7.0);
  sci_G3vooo(z3.data(), gvvoo_o.data(), gvooo.data(), t2.data(), avooo.data(), int(no), int(nv));
  sci_G3vvvo(z3.data(), gvvoo_v.data(), gvvvo.data(), t2.data(), avvvo.data(), int(no), int(nv));
  // The scalar identity.
  const double s = half(true, t2, avooo) + half(false, t2, avvvo);
  ASSERT_GT(std::fabs(s), 1e-2);
  EXPECT_LT(std::fabs(dot(avooo, gvooo) + dot(avvvo, gvvvo) - s), 1e-12 * max_abs(z3) * max_abs(t2) * 1e3);
  // Derivatives with respect to the (pair-antisymmetric) intermediates on antisymmetrised unit arrays.
  double dv = 0, dvv = 0, scale = 0;
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < k; ++j)
      for (I i = 0; i < no; ++i)
        for (I a = 0; a < nv; ++a) {
          Vec u(avooo.size(), 0.0);
          u[at4(a, i, j, k, nv, no, no)] = 1;
          u[at4(a, i, k, j, nv, no, no)] = -1;
          const double want = half(true, t2, u);
          scale = std::max(scale, std::fabs(want));
          dv = std::max(dv, std::fabs(gvooo[at4(a, i, j, k, nv, no, no)] - gvooo[at4(a, i, k, j, nv, no, no)] - want));
        }
  for (I i = 0; i < no; ++i)
    for (I c = 0; c < nv; ++c)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < b; ++a) {
          Vec u(avvvo.size(), 0.0);
          u[at4(a, b, c, i, nv, nv, nv)] = 1;
          u[at4(b, a, c, i, nv, nv, nv)] = -1;
          const double want = half(false, t2, u);
          scale = std::max(scale, std::fabs(want));
          dvv = std::max(dvv, std::fabs(gvvvo[at4(a, b, c, i, nv, nv, nv)] - gvvvo[at4(b, a, c, i, nv, nv, nv)] - want));
        }
  ASSERT_GT(scale, 1e-2);
  EXPECT_LT(dv, 1e-12 * scale);
  EXPECT_LT(dvv, 1e-12 * scale);
  // Gvvoo: derivative of the Avooo half with respect to T2(a,b,i,j), minus
  // that of the Avvvo half with respect to T2(b,a,i,j).
  double d2 = 0, s2 = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          Vec u(t2.size(), 0.0);
          u[at4(a, b, i, j, nv, nv, no)] = 1;
          const double wo = half(true, u, avooo);
          Vec w(t2.size(), 0.0);
          w[at4(b, a, i, j, nv, nv, no)] = 1;
          const double wv = -half(false, w, avvvo);
          s2 = std::max({s2, std::fabs(wo), std::fabs(wv)});
          d2 = std::max({d2, std::fabs(gvvoo_o[at4(a, b, i, j, nv, nv, no)] - wo),
                         std::fabs(gvvoo_v[at4(a, b, i, j, nv, nv, no)] - wv)});
        }
  ASSERT_GT(s2, 1e-2);
  EXPECT_LT(d2, 1e-12 * s2);
  // A null Gvvoo skips the second contraction.
  Vec g(avooo.size(), 0.0);
  sci_G3vooo(z3.data(), nullptr, g.data(), t2.data(), nullptr, int(no), int(nv));
  EXPECT_EQ(g, gvooo);
}

}  // namespace
}  // namespace qv
