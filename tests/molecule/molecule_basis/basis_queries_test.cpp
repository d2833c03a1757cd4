// Basis queries on small hand-made blocks: exponent ranges, per-l shell and
// function offsets worked out by hand, labels and radial moments against
// 2 pi Gamma(l + 3/2) a^-(l + 3/2), restriction to low l, and the 32-bit
// refusal of running sums.
#include "molecule/molecule_basis/basis_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Only the first contraction row c[0] is filled; the memset leaves the other fields and unused
// slots zero. The length comes from exps, so c1 needs at least as many entries, and both must fit
// the fixed arrays, since the loop checks neither.
StagedShell shell(int l, std::vector<double> exps, std::vector<double> c1) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) s.exponent[i] = exps[i], s.c[0][i] = c1[i];
  return s;
}

// SetUp builds both kinds again before each test, so a test may change a block in place, as the
// restriction tests do, without affecting the next one.
class BasisQueriesTest : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    // Kind 0: s (0.2, 1.5), p (0.5, 1.5), d (3.0); kind 1: s (0.7), p (0.7).
    const std::vector<StagedShell> k0 = {shell(2, {3.0}, {1.0}), shell(0, {0.2, 1.5}, {0.6, 0.4}),
                                         shell(1, {0.5, 1.5}, {0.8, 0.3})};
    const std::vector<StagedShell> k1 = {shell(0, {0.7}, {1.0}), shell(1, {0.7}, {2.0})};
    // The d shell is handed over first, yet the tests expect l and the exponents in ascending
    // order. s and p share 1.5, so five shell terms become four primitives: 0.2, 0.5, 1.5, 3.0.
    kinds[0] = atbset(k0.data(), 3, 0);
    kinds[1] = atbset(k1.data(), 2, 0);
  }
  AtomicBasisBlock* kinds[2];
};

TEST_F(BasisQueriesTest, ExponentRanges) {
  const AtomicBasisBlock* b = kinds[0];
  EXPECT_EQ(amin_b(b), 0.2);
  EXPECT_EQ(amax_b(b), 3.0);
  struct Case { int l; double lo, hi; };
  // l = 3 lies above the block's lmax of 2 and must give 0.0 at both ends. The other values are
  // input exponents, hence the exact comparison.
  for (const Case& c : {Case{0, 0.2, 1.5}, Case{1, 0.5, 1.5}, Case{2, 3.0, 3.0}, Case{3, 0.0, 0.0}}) {
    EXPECT_EQ(almin_b(b, c.l), c.lo) << c.l;
    EXPECT_EQ(almax_b(b, c.l), c.hi) << c.l;
  }
  // Starting with kind 1 makes the atom order differ from the kind order, so results listed by
  // kind would fail.
  const int32_t kind_of_atom[3] = {1, 0, 1};
  BasisBlock* basis = bfset(3, kind_of_atom, kinds, nullptr);
  double out[3];
  amin_bn(out, basis);
  EXPECT_EQ(out[0], 0.7);
  EXPECT_EQ(out[1], 0.2);
  EXPECT_EQ(out[2], 0.7);
}

TEST_F(BasisQueriesTest, OffsetsAndLabels) {
  // The -1 fill exposes a slot left unwritten. Blocks with lmax 2 and 1 need 3 + 2 offsets and one
  // closing total, hence six entries.
  int32_t sums[6] = {-1, -1, -1, -1, -1, -1};
  EXPECT_EQ(bfNl(sums, kinds, 2), 5);
  const int32_t want[6] = {0, 1, 2, 3, 4, 5};  // one shell in every (block, l)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sums[i], want[i]);
  EXPECT_EQ(bfNl(nullptr, kinds, 2), 5);
  EXPECT_EQ(bfNl(sums, kinds, 0), 0);
  EXPECT_EQ(sums[0], 0);

  const int32_t kind_of_atom[2] = {0, 1};
  BasisBlock* basis = bfset(2, kind_of_atom, kinds, nullptr);
  EXPECT_EQ(bas_ml(nullptr, basis), 5);
  int32_t f[6];
  EXPECT_EQ(bas_ml(f, basis), 5);
  // A shell adds 2l + 1 functions: 1, 3 and 5 bring atom 0 to 9, then 1 and 3 bring atom 1 to the
  // closing 13.
  const int32_t fw[6] = {0, 1, 4, 9, 10, 13};  // s p d | s p
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], fw[i]);

  std::vector<int32_t> lab(4 * 13);
  std::vector<double> val(13);
  bfklnm(lab.data(), val.data(), basis);
  auto mom = [](int l, double a) { return 2.0 * std::numbers::pi * std::tgamma(l + 1.5) * std::pow(a, -(l + 1.5)); };
  const AtomicBasisBlock* a0 = basis->atoms[0];
  EXPECT_EQ(a0->exps[0], 0.2);
  const double ms = 0.6 * mom(0, 0.2) + 0.4 * mom(0, 1.5);
  const double mp = 0.8 * mom(1, 0.5) + 0.3 * mom(1, 1.5);
  for (int k = 0; k < 13; ++k) {
    const int atom = k < 9 ? 0 : 1;
    const int l = k < 1 ? 0 : k < 4 ? 1 : k < 9 ? 2 : k < 10 ? 0 : 1;
    // m counts from 0 at the shell's first function. For k = 7, l is 2 and the shell starts at
    // fw[2] = 4, so m = 3.
    const int m = k - fw[k < 1 ? 0 : k < 4 ? 1 : k < 9 ? 2 : k < 10 ? 3 : 4];
    EXPECT_EQ(lab[4 * k], atom) << k;
    EXPECT_EQ(lab[4 * k + 1], l) << k;
    EXPECT_EQ(lab[4 * k + 2], 0) << k;
    EXPECT_EQ(lab[4 * k + 3], m) << k;
    const double ref = atom == 0 ? (l == 0 ? ms : l == 1 ? mp : mom(2, 3.0)) : (l == 0 ? mom(0, 0.7) : 2.0 * mom(1, 0.7));
    EXPECT_NEAR(val[k], ref, 1e-13 * ref) << k;
  }
  bfklnm(lab.data(), nullptr, basis);
  EXPECT_EQ(lab[4 * 12 + 3], 2);
}

TEST_F(BasisQueriesTest, Restriction) {
  AtomicBasisBlock* b = kinds[0];
  const int32_t size = b->size;
  atblmax(b, 1);
  EXPECT_EQ(b->lmax, 1);
  EXPECT_EQ(b->ns, 2);
  EXPECT_EQ(b->nf, 4);
  EXPECT_EQ(b->npairs, 4);  // 0.2: s; 0.5: p; 1.5: s and p; 3.0: none
  EXPECT_EQ(b->size, size);
  const double c1[8] = {0.6, 0.0, 0.0, 0.8, 0.4, 0.3, 0.0, 0.0};  // rows of stride 2
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b->c1[i], c1[i]) << i;
  // The 3.0 primitive keeps its row but has no shell left: nsp is 0 and llow exceeds lhigh, so a
  // loop from llow to lhigh runs zero times.
  const int32_t high[4] = {0, 1, 1, 0}, low[4] = {0, 1, 0, 1}, nsp[4] = {1, 1, 2, 0};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(b->lhigh[p], high[p]) << p;
    EXPECT_EQ(b->llow[p], low[p]) << p;
    EXPECT_EQ(b->nsp[p], nsp[p]) << p;
  }
  EXPECT_EQ(b->sp[2 * 2], 0);
  EXPECT_EQ(b->sp[2 * 2 + 1], 1);

  AtomicBasisBlock* k1 = kinds[1];
  atblmax(k1, 2);  // lmax 1: unchanged
  EXPECT_EQ(k1->lmax, 1);
  EXPECT_EQ(k1->ns, 2);
  EXPECT_EQ(k1->nf, 4);
  QV_EXPECT_STOP(atblmax(k1, -1), "atblmax: angular momentum -1 is negative");
}

TEST_F(BasisQueriesTest, BasisRestrictionRebuildsTables) {
  const int32_t kind_of_atom[2] = {0, 1};
  BasisBlock* basis = bfset(2, kind_of_atom, kinds, nullptr);
  testing::internal::CaptureStdout();
  baslmax(basis, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Lmax = 2"), std::string::npos);
  EXPECT_NE(out.find("Lmax = 0"), std::string::npos);
  EXPECT_EQ(basis->nbf, 2);
  EXPECT_EQ(basis->nshell, 2);
  EXPECT_EQ(basis->lmax, 0);
  EXPECT_EQ(basis->nfmax, 1);
  EXPECT_EQ(basis->fatom[1], 1);
  EXPECT_EQ(basis->fatom[2], 2);
  // The tables have one closing entry: index 2 is past the last function, and f2atom holds the
  // atom count there.
  EXPECT_EQ(basis->f2atom[2], 2);
  EXPECT_EQ(basis->satom[2], 2);
  EXPECT_EQ(basis->fshell[1], 1);
  EXPECT_EQ(basis->fshell[2], 2);
}

// Running sums past 2^31 are refused with a reason (header-only stand-in
// blocks: bfNl reads lmax and the shells per l only).
TEST_F(BasisQueriesTest, RunningSumsPast32Bits) {
  // Two of these counts already sum to 2147483648, one more than an int32_t can hold, so the stop
  // must come before the third is added.
  int32_t nsl[3] = {1 << 30, 1 << 30, 1 << 30};
  AtomicBasisBlock fake;
  std::memset(&fake, 0, sizeof fake);
  fake.lmax = 2;
  fake.nsl = nsl;
  const AtomicBasisBlock* table[1] = {&fake};
  std::vector<int32_t> out(4);
  QV_EXPECT_STOP(bfNl(out.data(), table, 1), "bfNl: 2147483648 entries exceed the 32-bit tables");
}

}  // namespace
}  // namespace qv
