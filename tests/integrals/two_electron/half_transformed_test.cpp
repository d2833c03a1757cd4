// Half-transformed integrals against sum C C (lambda nu|mu sigma) of the
// Obara-Saika reference integrals (two_electron_fixture.hpp), every stored
// block and the absence of the others; both orbital orders of a shell paired
// with itself; the header's counts; no occupied weight writes the header
// only; too many occupied orbitals are refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "integrals/two_electron/half_transformed.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Runs VboboI on water, reads its record back through read_half and compares the blocks with a
// direct double sum over the reference integrals. Stored is the record in memory: header numbers,
// count arrays, and a map from (l, m, x, y) to the block's values, so a test can look a block up
// or notice its absence. Two more tests cover zero coefficients and an orbital count beyond the
// limit. The last one checks the kernels mVonnn and mVonon apart from any record, the second
// taking the output of the first as its input.
struct Stored {
  int64_t blocks = 0, values = 0;
  int32_t g2 = 0, shells = 0;
  std::vector<int32_t> first, cb, cv;
  std::map<std::tuple<int, int, int, int>, std::vector<double>> entries;  // (l, m, x, y)
};

// Walks the record from front to back: 24 bytes of fixed numbers, the shells + 1 offsets, two O x
// O count arrays, then the blocks. O is not read from the record, so the caller must pass the
// value given to VboboI, or the blocks are read from a wrong offset.
Stored read_half(const char* name, const BasisBlock* b, int O) {
  Stored s;
  disk_read(name, 0, &s.blocks, 8);
  disk_read(name, 8, &s.values, 8);
  disk_read(name, 16, &s.g2, 4);
  disk_read(name, 20, &s.shells, 4);
  s.first.resize(s.shells + 1);
  disk_read(name, 24, s.first.data(), 4 * (s.shells + 1));
  int64_t at = 24 + 4 * (s.shells + 1);
  s.cb.resize(O * O);
  s.cv.resize(O * O);
  if (O > 0) {
    disk_read(name, at, s.cb.data(), 4 * O * O);
    disk_read(name, at + 4 * O * O, s.cv.data(), 4 * O * O);
  }
  at += 8 * O * O;
  for (int64_t k = 0; k < s.blocks; ++k) {
    uint32_t codes[2];
    disk_read(name, at, codes, 8);
    // Two 16-bit indices share one word: 0x00020001 is l = 2, m = 1. The same packing holds x and
    // y, which limits O to 65536.
    const int l = codes[0] >> 16, m = codes[0] & 0xffff, x = codes[1] >> 16, y = codes[1] & 0xffff;
    // A block carries no length of its own. It follows from the two shell sizes, so b must be the
    // basis the record was written with; shells of 3 and 1 functions give 3 values.
    const int64_t v = int64_t{b->fshell[l + 1] - b->fshell[l]} * (b->fshell[m + 1] - b->fshell[m]);
    std::vector<double> vals(v);
    disk_read(name, at + 8, vals.data(), 8 * v);
    // A repeated key overwrites the earlier entry, which leaves the map smaller than the block
    // count; the test compares the two.
    s.entries[{l, m, x, y}] = vals;
    at += 8 + 8 * v;
  }
  return s;
}

class HalfTransformed : public TwoElectron {};

TEST_F(HalfTransformed, EqualsTheTransformedReferenceIntegrals) {
  load(water_b());
  const int N = n_, S = b_->nshell, O = 3;
  std::vector<double> C(N * O);
  for (int k = 0; k < N * O; ++k) C[k] = 0.4 * std::sin(1.3 * k + 0.2);
  std::vector<double> Q(tri(S) + 1);
  QffNN(b_, Q.data(), 1e-14);
  std::vector<int32_t> table(tri(b_->natom), 0);
  std::vector<int64_t> blocks(2, 1), values(2, 1);  // a plan that falls short: the record grows
  const double tau = 1e-12;
  VboboI("R", b_, C.data(), Q.data(), table.data(), blocks.data(), values.data(), tau, O);
  const Stored got = read_half("R", b_, O);
  const std::vector<double> ref = reference_eri(b_);
  const int32_t* f = b_->fshell;
  int64_t expect_blocks = 0, expect_values = 0;
  for (int l = 0; l < S; ++l)
    for (int m = 0; m <= l; ++m)
      for (int x = 0; x < O; ++x)
        for (int y = 0; y < O; ++y) {
          std::vector<double> want;
          double largest = 0.0;
          for (int la = f[l]; la < f[l + 1]; ++la)
            for (int mu = f[m]; mu < f[m + 1]; ++mu) {
              double sum = 0.0;
              // x goes with nu, the partner of la, and y with si, the partner of mu. Exchanging
              // them gives the (y, x) block instead.
              for (int nu = 0; nu < N; ++nu)
                for (int si = 0; si < N; ++si) sum += C[nu * O + x] * C[si * O + y] * eri(ref, la, nu, mu, si);
              want.push_back(sum);
              largest = std::max(largest, std::fabs(sum));
            }
          const auto it = got.entries.find({l, m, x, y});
          // Blocks up to 1e-11 may be stored or left out, so they are not looked at. This is why
          // the stored count is tested below with "at least" and not with equality.
          if (largest <= 10 * tau) continue;  // near the threshold either way
          ASSERT_NE(it, got.entries.end()) << l << " " << m << " " << x << " " << y;
          ++expect_blocks;
          expect_values += static_cast<int64_t>(want.size());
          for (size_t e = 0; e < want.size(); ++e) EXPECT_NEAR(it->second[e], want[e], 1e-10) << l << m << x << y << e;
        }
  EXPECT_EQ(got.blocks, static_cast<int64_t>(got.entries.size()));
  EXPECT_EQ(got.blocks, blocks[0]);
  EXPECT_EQ(got.values, values[0]);
  EXPECT_GE(got.blocks, expect_blocks);
  EXPECT_EQ(got.g2, 9);
  EXPECT_EQ(got.shells, S);
  int64_t sum_b = 0, sum_v = 0;
  // The count arrays split the blocks and values over the pairs (x, y), so their sums must give
  // back the header's totals.
  for (int k = 0; k < O * O; ++k) sum_b += got.cb[k], sum_v += got.cv[k];
  EXPECT_EQ(sum_b, got.blocks);
  EXPECT_EQ(sum_v, got.values);
  // A shell with itself: both (x, y) and (y, x).
  EXPECT_TRUE(got.entries.count({2, 2, 0, 1}) && got.entries.count({2, 2, 1, 0}));
}

TEST_F(HalfTransformed, NoOccupiedWeightWritesTheHeaderOnly) {
  load(water_b());
  const int O = 2;
  // The pair estimates are all 1, so it is the zero coefficients that leave the record empty.
  std::vector<double> C(n_ * O, 0.0), Q(tri(b_->nshell) + 1, 1.0);
  std::vector<int32_t> table(tri(b_->natom), 0);
  // The nonzero start values show that VboboI overwrites the plan with what it stored.
  std::vector<int64_t> blocks(2, 5), values(2, 50);
  VboboI("Z", b_, C.data(), Q.data(), table.data(), blocks.data(), values.data(), 1e-12, O);
  const Stored got = read_half("Z", b_, O);
  EXPECT_EQ(got.blocks, 0);
  EXPECT_EQ(got.values, 0);
  EXPECT_EQ(blocks[0], 0);
  EXPECT_EQ(got.shells, b_->nshell);
  for (int k = 0; k < O * O; ++k) EXPECT_EQ(got.cb[k], 0);
}

TEST_F(HalfTransformed, MoreThan65536OccupiedOrbitalsRefused) {
  load(water_b());
  std::vector<double> Q(tri(b_->nshell) + 1, 1.0);
  std::vector<int32_t> table(tri(b_->natom), 0);
  std::vector<int64_t> blocks(2, 0), values(2, 0);
  // The null coefficient pointer requires the refusal to come before C is read.
  QV_EXPECT_STOP(VboboI("X", b_, nullptr, Q.data(), table.data(), blocks.data(), values.data(), 1e-12, 65537),
                 "65537 occupied orbitals");
}

// The two transformation kernels against their defining sums.
TEST_F(HalfTransformed, TransformationKernels) {
  const int ns = 3, nm = 2, nn = 4, nl = 2, O = 2;
  // T and S2 start from nonzero values because the kernels add to their output; the copies T0 and
  // S0 enter the expected sums.
  std::vector<double> block(nl * nn * nm * ns), C(5 * O), T(nl * nm * nn * O, 0.5), S2(nl * nm * O * O, 0.25);
  for (size_t k = 0; k < block.size(); ++k) block[k] = std::cos(0.7 * k);
  for (size_t k = 0; k < C.size(); ++k) C[k] = std::sin(0.9 * k + 0.1);
  std::vector<double> T0 = T;
  mVonnn(T.data(), block.data(), C.data(), ns, nm, nn, nl, O);
  for (int l = 0; l < nl; ++l)
    for (int nu = 0; nu < nn; ++nu)
      for (int mu = 0; mu < nm; ++mu)
        for (int y = 0; y < O; ++y) {
          double sum = T0[((l * nm + mu) * nn + nu) * O + y];
          // block runs as (l, nu, mu, s) but T as (l, mu, nu, y), so the first kernel also
          // exchanges the two middle indices.
          for (int s = 0; s < ns; ++s) sum += block[((l * nn + nu) * nm + mu) * ns + s] * C[s * O + y];
          EXPECT_NEAR(T[((l * nm + mu) * nn + nu) * O + y], sum, 1e-14);
        }
  std::vector<double> S0 = S2;
  mVonon(S2.data(), T.data(), C.data(), nm, nn, nl, O);
  for (int l = 0; l < nl; ++l)
    for (int mu = 0; mu < nm; ++mu)
      for (int x = 0; x < O; ++x)
        for (int y = 0; y < O; ++y) {
          double sum = S0[((l * nm + mu) * O + x) * O + y];
          for (int nu = 0; nu < nn; ++nu) sum += C[nu * O + x] * T[((l * nm + mu) * nn + nu) * O + y];
          EXPECT_NEAR(S2[((l * nm + mu) * O + x) * O + y], sum, 1e-13);
        }
}

}  // namespace
}  // namespace qv
