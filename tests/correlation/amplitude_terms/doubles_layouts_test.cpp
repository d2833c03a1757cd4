// Doubles symmetrisations, transfers and the packed vo x vo form against the
// element formulas applied at every index, and the round trips.
#include <gtest/gtest.h>

#include <algorithm>

#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

TEST(DoublesLayouts, AntisymmetricProjection) {
  const I No = 3, Nv = 4;
  const Vec t0 = random_vec(No * No * Nv * Nv, 1);
  Vec t(t0);
  sci_sym2(t.data(), No, Nv);
  EXPECT_EQ(sci_asym2(t.data(), No, Nv), 0.0);
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const double e = (a == b || i == j) ? 0.0
                                              : (t0[at4(a, b, i, j, Nv, Nv, No)] - t0[at4(b, a, i, j, Nv, Nv, No)] -
                                                 t0[at4(a, b, j, i, Nv, Nv, No)] + t0[at4(b, a, j, i, Nv, Nv, No)]) /
                                                    4;
          EXPECT_NEAR(t[at4(a, b, i, j, Nv, Nv, No)], e, 1e-15);
        }
  Vec again(t);
  sci_sym2(again.data(), No, Nv);  // a projection: the second call changes nothing
  EXPECT_LT(max_diff(again, t), 1e-16);
}

TEST(DoublesLayouts, ExchangeSymmetrisation) {
  const I No = 2, Nv = 3;
  const Vec sym = exchange_symmetric_doubles(No, Nv, 2);
  Vec t(sym);
  rci_sym2(t.data(), No, Nv);
  EXPECT_EQ(t, sym);  // bit for bit
  const Vec r = random_vec(sym.size(), 3);
  t = r;
  rci_sym2(t.data(), No, Nv);
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          EXPECT_EQ(t[at4(a, b, i, j, Nv, Nv, No)],
                    (r[at4(a, b, i, j, Nv, Nv, No)] + r[at4(b, a, j, i, Nv, Nv, No)]) / 2);
}

TEST(DoublesLayouts, SubRangeTransfer) {
  const I No = 2, Nu = 4, Nw = 3;
  const Vec a0 = random_vec(Nu * Nu * No * No, 4), b0 = random_vec(Nw * Nw * No * No, 5);
  for (int direction : {-1, 0, 1, 2}) {
    Vec a(a0), b(b0);
    rci_move_uuoo(a.data(), b.data(), No, Nu, Nw, direction);
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I y = 0; y < Nu; ++y)
          for (I x = 0; x < Nu; ++x) {
            const I p = at4(x, y, i, j, Nu, Nu, No);
            const bool shared = x < Nw && y < Nw;
            const I q = at4(x, y, i, j, Nw, Nw, No);
            if (direction <= 0) {
              EXPECT_EQ(a[p], shared ? a0[p] + b0[q] : a0[p]);
              if (shared) {
                EXPECT_EQ(b[q], b0[q]);
              }
            } else {
              EXPECT_EQ(a[p], a0[p]);
              if (shared) {
                EXPECT_EQ(b[q], b0[q] + a0[p]);
              }
            }
          }
  }
  // Nw = Nu adds whole arrays.
  Vec a(a0), b(a0);
  rci_move_uuoo(a.data(), b.data(), No, Nu, Nu, 0);
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], 2 * a0[k]);
}

TEST(DoublesLayouts, DiagonalAndDomainMask) {
  const I No = 3, Nv = 4;
  const Vec x = random_vec(No * No * Nv * Nv, 6);
  Vec d(No * Nv, -9.0);
  rci_Raaii(d.data(), x.data(), No, Nv);
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) EXPECT_EQ(d[a + Nv * i], x[at4(a, a, i, i, Nv, Nv, No)]);

  // Domains: virtual a belongs to occupied i when (a + i) % 3 != 0; then the
  // mask is 1 exactly when a and b each lie in the union of the two domains.
  Vec p(No * Nv);
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) p[a + Nv * i] = (a + i) % 3 != 0 ? 1.0 : 0.0;
  Vec w(x.size(), -9.0);
  rci_pvopvo(w.data(), p.data(), No, Nv);
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const bool in = ((a + i) % 3 != 0 || (a + j) % 3 != 0) && ((b + i) % 3 != 0 || (b + j) % 3 != 0);
          EXPECT_EQ(w[at4(a, b, i, j, Nv, Nv, No)], in ? 1.0 : 0.0);
        }
}

// Packed vo x vo: element (p,q) is X at the compound indices, so an
// exchange-symmetric X survives the round trip, and any X keeps its elements
// with q <= p, copied onto their partners.
TEST(DoublesLayouts, PackedVoVo) {
  for (const auto& [No, Nv] : {std::pair<I, I>{2, 3}, {3, 2}, {1, 1}}) {
    const I n = No * Nv;
    const Vec sym = exchange_symmetric_doubles(No, Nv, 7);
    Vec m(n * (n + 1) / 2, -99.0);
    rci_X2vovo(m.data(), sym.data(), No, Nv);
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) {
        const I a = p % Nv, i = p / Nv, b = q % Nv, j = q / Nv;
        EXPECT_EQ(m[std::min(p, q) + std::max(p, q) * (std::max(p, q) + 1) / 2], sym[at4(a, b, i, j, Nv, Nv, No)]);
      }
    Vec back(sym.size(), -99.0);
    rci_X2vvoo(back.data(), m.data(), No, Nv);
    EXPECT_EQ(back, sym);

    const Vec r = random_vec(sym.size(), 8);
    rci_X2vovo(m.data(), r.data(), No, Nv);
    rci_X2vvoo(back.data(), m.data(), No, Nv);
    for (I p = 0; p < n; ++p)
      for (I q = 0; q <= p; ++q) {
        const I a = p % Nv, i = p / Nv, b = q % Nv, j = q / Nv;
        EXPECT_EQ(back[at4(b, a, j, i, Nv, Nv, No)], r[at4(b, a, j, i, Nv, Nv, No)]);
        EXPECT_EQ(back[at4(a, b, i, j, Nv, Nv, No)], r[at4(b, a, j, i, Nv, Nv, No)]);
      }
  }
}

}  // namespace
}  // namespace qv
