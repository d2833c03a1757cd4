// The fifth-order triples-triples terms against the stored-triples form:
// T3(A) from the generators, each two-electron block applied to it as a
// triples array, then the projections sci_G3vooo, sci_G3vvvo (the ladders
// carry half of them); and the overlap identities 1/72 (ladders) and 1/36
// (ring) of Sum T3 W3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_fifth_order.hpp"

namespace qv::triples_fifth_order_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// The system has 3 occupied and 5 virtual spin orbitals, the fewest occupied that still allow a
// triple without a repeated index. That keeps the six-index loops small: n3 = 125 * 27 = 3375.
TEST(TriplesFifthOrder, EachBlockIsTheProjectionOfItsStoredTriplesTerm) {
  const SpinSystem s = open_system(4, 2, 1, 8400);
  const I no = s.no(), nv = s.nv(), n3 = nv * nv * nv * no * no * no;
  const Vec t2 = antisymmetric_doubles(no, nv, 8401), ao = antisymmetric_vooo(no, nv, 8402);
  const Vec av = antisymmetric_vvvo(no, nv, 8403);
  // Both generators add into this one array, so it must start at zero.
  Vec t3(n3, 0.0);
  sci_T3vooo(t3.data(), t2.data(), ao.data(), int(no), int(nv));
  sci_T3vvvo(t3.data(), t2.data(), av.data(), int(no), int(nv));
  auto T = [&](I a, I b, I c, I i, I j, I k) { return t3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)]; };
  const Vec oooo = s.so_block("oooo"), vvvv = s.so_block("vvvv"), vovo = s.so_block("vovo");
  auto ro = [&](I i, I j, I k, I l) { return oooo[at4(i, j, k, l, no, no, no)]; };
  auto rv = [&](I a, I b, I c, I d) { return vvvv[at4(a, b, c, d, nv, nv, nv)]; };
  auto rr = [&](I a, I i, I b, I j) { return vovo[at4(a, i, b, j, nv, no, nv)]; };
  for (int block = 0; block < 3; ++block) {
    Vec w3(n3);
    for (I k = 0; k < no; ++k)
      for (I j = 0; j < no; ++j)
        for (I i = 0; i < no; ++i)
          for (I c = 0; c < nv; ++c)
            for (I b = 0; b < nv; ++b)
              for (I a = 0; a < nv; ++a) {
                const I o[3] = {i, j, k}, v[3] = {a, b, c};
                double x = 0;
                // The pairs (i,j), (j,k), (k,i) are taken cyclically with the spectator index
                // last. Each such order is an even permutation of i, j, k, so all three terms
                // enter with a plus sign.
                if (block == 0)
                  for (I m = 0; m < no; ++m)
                    for (I l = 0; l < no; ++l)
                      x += ro(l, m, i, j) * T(a, b, c, l, m, k) + ro(l, m, j, k) * T(a, b, c, l, m, i) +
                           ro(l, m, k, i) * T(a, b, c, l, m, j);
                if (block == 1)
                  for (I e = 0; e < nv; ++e)
                    for (I d = 0; d < nv; ++d)
                      x += rv(d, e, a, b) * T(d, e, c, i, j, k) + rv(d, e, b, c) * T(d, e, a, i, j, k) +
                           rv(d, e, c, a) * T(d, e, b, i, j, k);
                // Each of the nine choices replaces one virtual by d and one occupied by l. For p
                // = 1, q = 2 the term is -rr(d, k, b, l) * T(a, d, c, i, j, l).
                if (block == 2)
                  for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q)
                      for (I l = 0; l < no; ++l)
                        for (I d = 0; d < nv; ++d) {
                          I vv[3] = {a, b, c}, oo[3] = {i, j, k};
                          vv[p] = d;
                          oo[q] = l;
                          x -= rr(d, o[q], v[p], l) * T(vv[0], vv[1], vv[2], oo[0], oo[1], oo[2]);
                        }
                w3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = x;
              }
    Vec go(ao.size()), gv(av.size());
    sci_G3vooo(w3.data(), nullptr, go.data(), t2.data(), nullptr, int(no), int(nv));
    sci_G3vvvo(w3.data(), nullptr, gv.data(), t2.data(), nullptr, int(no), int(nv));
    // The ladder sums run freely over both summed indices, so (l, m) and (m, l) give the same
    // product and each pair counts twice. The ring has no such pair. Scaling after the projection
    // is enough because the projection is linear in w3.
    const double f = block == 2 ? 1.0 : 0.5;
    for (double& x : go) x *= f;
    for (double& x : gv) x *= f;
    Vec ho(ao.size(), 0.0), hv(av.size(), 0.0);
    // The block number selects the integrals here and the kernel below; both choices must keep the
    // order oooo, vvvv, vovo.
    const double* r = block == 0 ? oooo.data() : block == 1 ? vvvv.data() : vovo.data();
    (block == 0 ? sci_H3T3A_oooo : block == 1 ? sci_H3T3A_vvvv : sci_H3T3A_vovo)(
        ho.data(), hv.data(), ao.data(), av.data(), t2.data(), r, int(no), int(nv));
    const double scale = std::max(max_abs(go), max_abs(gv));
    // Without a sizeable reference, a pair of near-zero results would say nothing about the
    // kernel.
    ASSERT_GT(scale, 1e-1) << block;
    EXPECT_LT(max_diff(ho, go), 1e-12 * scale) << block;
    EXPECT_LT(max_diff(hv, gv), 1e-12 * scale) << block;
    double lhs = 0, rhs = 0;
    for (std::size_t q = 0; q < ho.size(); ++q) lhs += ao[q] * ho[q];
    for (std::size_t q = 0; q < hv.size(); ++q) lhs += av[q] * hv[q];
    for (I q = 0; q < n3; ++q) rhs += t3[q] * w3[q];
    // The free sum meets each distinct triple 3! * 3! = 36 times. The ladder w3 still carries its
    // double count, which was halved only in go and gv, hence 2 * 36 = 72.
    rhs /= block == 2 ? 36 : 72;
    EXPECT_LT(std::fabs(lhs - rhs), 1e-11 * std::max(1.0, std::fabs(rhs))) << block;
  }
}

}  // namespace
}  // namespace qv::triples_fifth_order_test
