// The general-level spin-orbital blocks: at levels 1 and 2 they equal the
// fixed-level blocks (written apart, over the singles and doubles layouts);
// at levels 3 and 4 each block into a lower level is the exact transpose of
// its partner and every same-level block is symmetric, for random blocks
// and vectors; the worked cases of two holes and two particles.
#include "correlation/in_memory/general_level_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fixed_level_blocks.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using LevelVec = std::vector<double>;
using Fixed = void (*)(double*, const double*, const double*, int, int);
using General = void (*)(double*, const double*, const double*, int, int, int);

LevelVec random_vec(int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  LevelVec v(static_cast<size_t>(n > 0 ? n : 1));
  for (double& x : v) x = u(rng);
  return v;
}

int64_t level_count(int No, int Nv, int m) { return m < 0 ? 0 : so_binomial(No, m) * so_binomial(Nv, m); }

// Block sizes by kind: 0 Foo, 1 Fvv, 2 Fov, 3 oooo, 4 oovv, 5 ovov, 6 vvvv, 7 ooov, 8 ovvv.
int64_t block_size(int kind, int No, int Nv) {
  const int64_t Poo = No * (No - 1) / 2, Pvv = Nv * (Nv - 1) / 2, nov = No * Nv;
  const int64_t s[9] = {No * (No + 1) / 2,   Nv * (Nv + 1) / 2, nov,
                        Poo * (Poo + 1) / 2, Poo * Pvv,         nov * (nov + 1) / 2,
                        Pvv * (Pvv + 1) / 2, Poo * nov,         Pvv * nov};
  return s[kind];
}

double dot(const LevelVec& x, const LevelVec& y, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += x[k] * y[k];
  return s;
}

class GeneralLevelBlocks : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

TEST_F(GeneralLevelBlocks, EqualTheFixedLevelBlocks) {
  struct Row {
    General g;
    Fixed f;
    int n, target, source, kind;
    const char* name;
  };
  const Row rows[] = {
      {sCINNoo, sCI11oo, 1, 1, 1, 0, "NNoo 1"},       {sCINNoo, sCI22oo, 2, 2, 2, 0, "NNoo 2"},
      {sCINNvv, sCI11vv, 1, 1, 1, 1, "NNvv 1"},       {sCINNvv, sCI22vv, 2, 2, 2, 1, "NNvv 2"},
      {sCINNovov, sCI11ovov, 1, 1, 1, 5, "NNovov 1"}, {sCINNovov, sCI22ovov, 2, 2, 2, 5, "NNovov 2"},
      {sCINNoooo, sCI22oooo, 2, 2, 2, 3, "NNoooo 2"}, {sCINNvvvv, sCI22vvvv, 2, 2, 2, 6, "NNvvvv 2"},
      {sCIN1ov, sCI10ov, 1, 1, 0, 2, "N1ov 1"},       {sCIN1ov, sCI21ov, 2, 2, 1, 2, "N1ov 2"},
      {sCI1Nov, sCI01ov, 1, 0, 1, 2, "1Nov 1"},       {sCI1Nov, sCI12ov, 2, 1, 2, 2, "1Nov 2"},
      {sCI1Nooov, sCI12ooov, 2, 1, 2, 7, "1Nooov 2"}, {sCIN1ooov, sCI21ooov, 2, 2, 1, 7, "N1ooov 2"},
      {sCI1Novvv, sCI12ovvv, 2, 1, 2, 8, "1Novvv 2"}, {sCIN1ovvv, sCI21ovvv, 2, 2, 1, 8, "N1ovvv 2"},
      {sCI2Noovv, sCI02oovv, 2, 0, 2, 4, "2Noovv 2"}, {sCIN2oovv, sCI20oovv, 2, 2, 0, 4, "N2oovv 2"},
  };
  const int No = 4, Nv = 5;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const LevelVec block = random_vec(block_size(r.kind, No, Nv), 41u + r.kind);
    const LevelVec x = random_vec(level_count(No, Nv, r.source), 7u);
    const int64_t nt = level_count(No, Nv, r.target);
    LevelVec yg(static_cast<size_t>(nt), 0.25), yf(static_cast<size_t>(nt), 0.25);
    r.g(yg.data(), block.data(), x.data(), No, Nv, r.n);
    r.f(yf.data(), block.data(), x.data(), No, Nv);
    for (int64_t k = 0; k < nt; ++k) EXPECT_NEAR(yg[k], yf[k], 1e-12) << "element " << k;
  }
}

TEST_F(GeneralLevelBlocks, TransposesAndSymmetryAtHigherLevels) {
  struct Pair {
    General down, up;  // into n - d from n, and back
    int d, kind;
    const char* name;
  };
  const Pair pairs[] = {{sCI1Nov, sCIN1ov, 1, 2, "ov"},
                        {sCI1Nooov, sCIN1ooov, 1, 7, "ooov"},
                        {sCI1Novvv, sCIN1ovvv, 1, 8, "ovvv"},
                        {sCI2Noovv, sCIN2oovv, 2, 4, "oovv"}};
  struct Same {
    General g;
    int kind;
    const char* name;
  };
  const Same same[] = {
      {sCINNoo, 0, "oo"}, {sCINNvv, 1, "vv"}, {sCINNoooo, 3, "oooo"}, {sCINNvvvv, 6, "vvvv"}, {sCINNovov, 5, "ovov"}};
  const int No = 5, Nv = 6;
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    for (const Pair& p : pairs) {
      SCOPED_TRACE(p.name);
      const LevelVec block = random_vec(block_size(p.kind, No, Nv), 61u + p.kind);
      const int64_t hi = level_count(No, Nv, n), lo = level_count(No, Nv, n - p.d);
      const LevelVec x = random_vec(hi, 3u), y = random_vec(lo, 4u);
      LevelVec bx(static_cast<size_t>(lo), 0.0), by(static_cast<size_t>(hi), 0.0);
      p.down(bx.data(), block.data(), x.data(), No, Nv, n);
      p.up(by.data(), block.data(), y.data(), No, Nv, n);
      const double a = dot(y, bx, lo), b = dot(by, x, hi);
      EXPECT_NEAR(a, b, 1e-11 * (1.0 + std::fabs(a)));
      EXPECT_GT(std::fabs(a), 1e-3);
    }
    for (const Same& s : same) {
      SCOPED_TRACE(s.name);
      const LevelVec block = random_vec(block_size(s.kind, No, Nv), 71u + s.kind);
      const int64_t m = level_count(No, Nv, n);
      const LevelVec x = random_vec(m, 5u), y = random_vec(m, 6u);
      LevelVec bx(static_cast<size_t>(m), 0.0), by(static_cast<size_t>(m), 0.0);
      s.g(bx.data(), block.data(), x.data(), No, Nv, n);
      s.g(by.data(), block.data(), y.data(), No, Nv, n);
      const double a = dot(y, bx, m), b = dot(by, x, m);
      EXPECT_NEAR(a, b, 1e-11 * (1.0 + std::fabs(a)));
    }
  }
}

// The change lists kept for a run (every one, and a keep too small for the
// largest, whose lists are then made per call) give every block the bits it
// gives without a keep, and each call leaves the arena as it found it.
TEST_F(GeneralLevelBlocks, KeptChangeListsGiveTheSameBits) {
  struct Row {
    General g;
    int d, kind;  // the source level n - d (negative: into n - |d| from n)
    const char* name;
  };
  const Row rows[] = {{sCINNoo, 0, 0, "NNoo"},     {sCINNvv, 0, 1, "NNvv"},      {sCINNoooo, 0, 3, "NNoooo"},
                      {sCINNvvvv, 0, 6, "NNvvvv"}, {sCINNovov, 0, 5, "NNovov"},  {sCIN1ov, 1, 2, "N1ov"},
                      {sCI1Nov, -1, 2, "1Nov"},    {sCIN1ooov, 1, 7, "N1ooov"},  {sCI1Nooov, -1, 7, "1Nooov"},
                      {sCIN1ovvv, 1, 8, "N1ovvv"}, {sCI1Novvv, -1, 8, "1Novvv"}, {sCIN2oovv, 2, 4, "N2oovv"},
                      {sCI2Noovv, -2, 4, "2Noovv"}};
  const int No = 5, Nv = 6, n = 3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const LevelVec block = random_vec(block_size(r.kind, No, Nv), 81u + r.kind);
    const int lower = n - (r.d < 0 ? -r.d : r.d);
    const int64_t source = level_count(No, Nv, r.d < 0 ? n : lower), target = level_count(No, Nv, r.d < 0 ? lower : n);
    const LevelVec x = random_vec(source, 9u);
    auto product = [&]() {
      LevelVec y(static_cast<size_t>(target > 0 ? target : 1), 0.5);
      uint64_t before = 0, after = 0;
      memm(&before, 0, 'm');
      r.g(y.data(), block.data(), x.data(), No, Nv, n);
      memm(&after, 0, 'm');
      EXPECT_EQ(after, before);
      return y;
    };
    const LevelVec plain = product();
    for (const int64_t bytes : {kKeptChangesBytes, int64_t{4000}}) {
      SCOPED_TRACE(bytes);
      const KeptChanges kept(bytes);
      for (int call = 0; call < 2; ++call) {
        const LevelVec y = product();
        for (size_t k = 0; k < y.size(); ++k) ASSERT_EQ(y[k], plain[k]) << k;
      }
    }
  }
}

// The blocks sum four elements side by side; each element must keep the bits
// of the plain walk over the change lists (string after string, change after
// change): the walks written out here, at levels whose string counts leave
// a remainder past the fours (35 particle strings of three in 7, 21 of two).
TEST_F(GeneralLevelBlocks, SideBySideSumsKeepThePlainWalksBits) {
  const int No = 5, Nv = 7;
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    const int64_t nh = so_binomial(No, n), nv = so_binomial(Nv, n), m = nh * nv;
    const LevelVec x = random_vec(m, 11u);
    auto check = [&](General g, int kind, auto plain) {
      const LevelVec block = random_vec(block_size(kind, No, Nv), 91u + kind);
      LevelVec y(static_cast<size_t>(m), 0.5), want(static_cast<size_t>(m), 0.5);
      g(y.data(), block.data(), x.data(), No, Nv, n);
      plain(want.data(), block.data());
      for (int64_t k = 0; k < m; ++k) ASSERT_EQ(y[k], want[k]) << "kind " << kind << " element " << k;
    };
    const StringChanges h11 = so_changes(No, n, 1, 1), p11 = so_changes(Nv, n, 1, 1);
    const StringChanges h22 = so_changes(No, n, 2, 2), p22 = so_changes(Nv, n, 2, 2);
    check(sCINNovov, 5, [&](double* y, const double* ovov) {
      for (int64_t I = 0; I < nh; ++I)
        for (int64_t hc = h11.first[I]; hc < h11.first[I + 1]; ++hc) {
          const StringChange& h = h11.change[hc];
          for (int64_t A = 0; A < nv; ++A)
            for (int64_t pc = p11.first[A]; pc < p11.first[A + 1]; ++pc) {
              const StringChange& p = p11.change[pc];
              const double v = h.sign * p.sign *
                               ovov[packed_index(int64_t{h.out[0]} * Nv + p.out[0], int64_t{h.in[0]} * Nv + p.in[0])];
              y[I * nv + A] += v * x[h.rank * nv + p.rank];
            }
        }
    });
    check(sCINNoooo, 3, [&](double* y, const double* oooo) {
      for (int64_t I = 0; I < nh; ++I)
        for (int64_t hc = h22.first[I]; hc < h22.first[I + 1]; ++hc) {
          const StringChange& h = h22.change[hc];
          const double v = h.sign * oooo[packed_index(im_pair(h.out[0], h.out[1]), im_pair(h.in[0], h.in[1]))];
          for (int64_t A = 0; A < nv; ++A) y[I * nv + A] += v * x[h.rank * nv + A];
        }
    });
    check(sCINNvvvv, 6, [&](double* y, const double* vvvv) {
      for (int64_t I = 0; I < nh; ++I)
        for (int64_t A = 0; A < nv; ++A)
          for (int64_t pc = p22.first[A]; pc < p22.first[A + 1]; ++pc) {
            const StringChange& p = p22.change[pc];
            const double t = p.sign * vvvv[packed_index(im_pair(p.out[0], p.out[1]), im_pair(p.in[0], p.in[1]))];
            y[I * nv + A] += t * x[I * nv + p.rank];
          }
    });
    arena_free(h11.block);  // and the three made after it
    // Into level n - 1 from level n: f(i,a) of hole i and particle a put in.
    const int64_t nh1 = so_binomial(No, n - 1), nv1 = so_binomial(Nv, n - 1);
    const StringChanges h01 = so_changes(No, n - 1, 0, 1), p01 = so_changes(Nv, n - 1, 0, 1);
    const LevelVec f = random_vec(block_size(2, No, Nv), 93u);
    LevelVec y(static_cast<size_t>(nh1 * nv1), 0.5), want(y);
    sCI1Nov(y.data(), f.data(), x.data(), No, Nv, n);
    for (int64_t I = 0; I < nh1; ++I)
      for (int64_t hc = h01.first[I]; hc < h01.first[I + 1]; ++hc) {
        const StringChange& h = h01.change[hc];
        for (int64_t A = 0; A < nv1; ++A)
          for (int64_t pc = p01.first[A]; pc < p01.first[A + 1]; ++pc) {
            const StringChange& p = p01.change[pc];
            const double v = h.sign * p.sign * f[int64_t{h.in[0]} * Nv + p.in[0]];
            want[I * nv1 + A] += v * x[h.rank * nv + p.rank];
          }
      }
    for (size_t k = 0; k < y.size(); ++k) ASSERT_EQ(y[k], want[k]) << "1Nov element " << k;
    arena_free(h01.block);
  }
}

TEST_F(GeneralLevelBlocks, TwoHolesTwoParticles) {
  // No = Nv = 2, n = 2: one doubles element c; singles (i, a) at 2i + a.
  const int No = 2, Nv = 2;
  const LevelVec f = {1.0, 2.0, 3.0, 4.0};  // f(i,a) at 2i + a
  const LevelVec c = {0.5};
  LevelVec y(4, 0.0);
  sCI1Nov(y.data(), f.data(), c.data(), No, Nv, 2);
  EXPECT_EQ(y, (LevelVec{4.0 * 0.5, -3.0 * 0.5, -2.0 * 0.5, 1.0 * 0.5}));
  const LevelVec U = {1.0, 2.0, 3.0, 4.0};  // U(01;ka) at (2k + a) 1 + 0
  LevelVec z(4, 0.0);
  sCI1Nooov(z.data(), U.data(), c.data(), No, Nv, 2);
  // +U(01;01), -U(01;00), +U(01;11), -U(01;10) times c.
  EXPECT_EQ(z, (LevelVec{2.0 * 0.5, -1.0 * 0.5, 4.0 * 0.5, -3.0 * 0.5}));
  // Beyond the space nothing is touched.
  LevelVec w(4, 7.0);
  sCINNovov(w.data(), U.data(), c.data(), No, Nv, 3);
  EXPECT_EQ(w, LevelVec(4, 7.0));
}

}  // namespace
}  // namespace qv
