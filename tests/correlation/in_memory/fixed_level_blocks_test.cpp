// The fixed-level spin-orbital blocks: the pairs 01/10, 02/20 and 12/21
// (ov, ooov, ovvv) are exact transposes, <y, B x> = <B^T y, x>, and the
// same-level blocks are symmetric, <y, B x> = <B y, x>, for random blocks
// and vectors; sCC22ovov returns E_c = T.W and leaves T = 0 unchanged;
// elements of magnitude 1e-8 in ovov and vvvv count as zero.
#include "correlation/in_memory/fixed_level_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qv {
namespace {

using Vec = std::vector<double>;

Vec random_vec(int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(static_cast<size_t>(n > 0 ? n : 1));
  for (double& x : v) x = u(rng);
  return v;
}

double dot(const Vec& x, const Vec& y, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += x[k] * y[k];
  return s;
}

using Block = void (*)(double*, const double*, const double*, int, int);

struct Sizes {
  int64_t level[3];
  int64_t Poo, Pvv, nov;
};

Sizes sizes(int No, int Nv) {
  const int64_t Poo = No * (No - 1) / 2, Pvv = Nv * (Nv - 1) / 2, nov = No * Nv;
  return {{1, nov, Poo * Pvv}, Poo, Pvv, nov};
}

// <y_p, B x_q> with B from level q into level p.
double form(Block b, const Vec& block, int p, int q, unsigned seed, int No, int Nv, bool swap) {
  const Sizes s = sizes(No, Nv);
  const Vec x = random_vec(s.level[q], seed), y = random_vec(s.level[p], seed + 1);
  if (!swap) {
    Vec bx(static_cast<size_t>(s.level[p]), 0.0);
    b(bx.data(), block.data(), x.data(), No, Nv);
    return dot(y, bx, s.level[p]);
  }
  Vec by(static_cast<size_t>(s.level[q]), 0.0);
  b(by.data(), block.data(), y.data(), No, Nv);
  return dot(by, x, s.level[q]);
}

struct Shape {
  int No, Nv;
};
constexpr Shape kShapes[] = {{4, 5}, {3, 6}, {1, 3}, {2, 1}};

TEST(FixedLevelBlocks, PairsAreTransposes) {
  struct Pair {
    Block up, down;  // level p <- q and q <- p
    int p, q;
    int which;  // 0 Fov, 1 oovv, 2 ooov, 3 ovvv
    const char* name;
  };
  const Pair pairs[] = {
      {sCI10ov, sCI01ov, 1, 0, 0, "ov 1<-0"},       {sCI20oovv, sCI02oovv, 2, 0, 1, "oovv 2<-0"},
      {sCI21ov, sCI12ov, 2, 1, 0, "ov 2<-1"},       {sCI21ooov, sCI12ooov, 2, 1, 2, "ooov 2<-1"},
      {sCI21ovvv, sCI12ovvv, 2, 1, 3, "ovvv 2<-1"},
  };
  for (const Shape& sh : kShapes)
    for (const Pair& r : pairs) {
      SCOPED_TRACE(r.name);
      SCOPED_TRACE(sh.No * 100 + sh.Nv);
      const Sizes s = sizes(sh.No, sh.Nv);
      const int64_t n[4] = {s.nov, s.Poo * s.Pvv, s.Poo * s.nov, s.Pvv * s.nov};
      const Vec block = random_vec(n[r.which], 77u + r.which);
      const double a = form(r.up, block, r.p, r.q, 5u, sh.No, sh.Nv, false);
      const double b = form(r.down, block, r.p, r.q, 5u, sh.No, sh.Nv, true);
      EXPECT_NEAR(a, b, 1e-12 * (1.0 + std::fabs(a)));
      if (s.level[2] > 0 || r.p < 2) {
        EXPECT_NE(a, 0.0);
      }
    }
}

TEST(FixedLevelBlocks, SameLevelBlocksAreSymmetric) {
  struct Same {
    Block b;
    int level;
    int which;  // packed order: 0 No, 1 Nv, 2 nov, 3 Poo, 4 Pvv
    const char* name;
  };
  const Same same[] = {
      {sCI11oo, 1, 0, "11oo"}, {sCI11vv, 1, 1, "11vv"},     {sCI11ovov, 1, 2, "11ovov"}, {sCI22oo, 2, 0, "22oo"},
      {sCI22vv, 2, 1, "22vv"}, {sCI22oooo, 2, 3, "22oooo"}, {sCI22ovov, 2, 2, "22ovov"}, {sCI22vvvv, 2, 4, "22vvvv"},
  };
  for (const Shape& sh : kShapes)
    for (const Same& r : same) {
      SCOPED_TRACE(r.name);
      SCOPED_TRACE(sh.No * 100 + sh.Nv);
      const Sizes s = sizes(sh.No, sh.Nv);
      const int64_t order[5] = {sh.No, sh.Nv, s.nov, s.Poo, s.Pvv};
      const Vec block = random_vec(order[r.which] * (order[r.which] + 1) / 2, 91u + r.which);
      const double a = form(r.b, block, r.level, r.level, 13u, sh.No, sh.Nv, false);
      const double b = form(r.b, block, r.level, r.level, 13u, sh.No, sh.Nv, true);
      EXPECT_NEAR(a, b, 1e-12 * (1.0 + std::fabs(a)));
    }
}

TEST(FixedLevelBlocks, ScreeningOfSmallElements) {
  // One vvvv element between the pairs (0,1) and (0,2) of Nv = 3, one
  // occupied pair: 1e-8 is dropped, 1.0000001e-8 is applied.
  const int No = 2, Nv = 3;
  for (double w : {1e-8, 1.0000001e-8}) {
    Vec vvvv(6, 0.0);
    vvvv[1 * 2 / 2 + 0] = w;  // (pair 1, pair 0)
    Vec x = {0.0, 1.0, 0.0}, y(3, 0.0);
    sCI22vvvv(y.data(), vvvv.data(), x.data(), No, Nv);
    EXPECT_EQ(y[0], w > 1e-8 ? w : 0.0);
  }
}

TEST(FixedLevelBlocks, CoupledClusterEnergyAndZeroAmplitudes) {
  const int No = 4, Nv = 5;
  const Sizes s = sizes(No, Nv);
  const int64_t d = s.level[2];
  const Vec W = random_vec(d, 3u), T = random_vec(d, 4u);
  Vec Z(static_cast<size_t>(s.nov * s.nov)), O(No * No), Vi(Nv * Nv), M(static_cast<size_t>(s.Poo * s.Poo));
  Vec Y(static_cast<size_t>(d), 0.0);
  double e = 0.0;
  sCC22ovov(Y.data(), W.data(), T.data(), Z.data(), O.data(), Vi.data(), &e, No, Nv);
  EXPECT_NEAR(e, dot(T, W, d), 1e-12);
  const Vec zero(static_cast<size_t>(d), 0.0);
  Vec Y0(static_cast<size_t>(d), 0.5);
  sCC22ovov(Y0.data(), W.data(), zero.data(), Z.data(), O.data(), Vi.data(), &e, No, Nv);
  sCC22oooo(Y0.data(), W.data(), zero.data(), M.data(), No, Nv);
  EXPECT_EQ(e, 0.0);
  for (double y : Y0) EXPECT_EQ(y, 0.5);
}

}  // namespace
}  // namespace qv
