// Atomic basis block: layout against the size formula worked out by hand,
// shell order, shared exponents, per-primitive l ranges and shell lists,
// relocation by atbmem, normalisation checked with the closed-form overlap
// and Coulomb integrals of r^l exp(-a r^2) computed here from the Gamma
// function, extents, the print, and the refusals.
#include "molecule/molecule_basis/basis_block.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// <r^l exp(-a r^2) Y | r^l exp(-b r^2) Y>.
using qv_test::overlap;

// Coulomb self-metric of two fit functions of angular momentum l:
// 2 pi^(5/2) (2l-1)!!/2^l (a+b)^-(l+1/2) / (a b).
using qv_test::coulomb;

StagedShell shell(int l, std::vector<double> exps, std::vector<double> c1, std::vector<double> c2 = {}) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = c1[i];
    if (!c2.empty()) s.c[1][i] = c2[i];
    s.c[2][i] = 3.0 * c1[i];
    s.c[3][i] = 4.0 * c1[i];
  }
  return s;
}

double norm_of(const AtomicBasisBlock* b, int s, int metric) {
  const int l = b->lshell[s];
  double n = 0.0;
  for (int p = 0; p < b->np; ++p)
    for (int q = 0; q < b->np; ++q) {
      const double m = metric == 0 ? overlap(l, b->exps[p], b->exps[q]) : coulomb(l, b->exps[p], b->exps[q]);
      n += b->c1[p * b->ns + s] * b->c1[q * b->ns + s] * m;
    }
  return n;
}

class BasisBlockTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

TEST_F(BasisBlockTest, EmptyKind) {
  AtomicBasisBlock* b = atbset(nullptr, 0, 0);
  EXPECT_EQ(b->np, 0);
  EXPECT_EQ(b->ns, 0);
  EXPECT_EQ(b->nf, 0);
  EXPECT_EQ(b->lmax, 0);
  EXPECT_EQ(b->size, 272);  // 4 (60 + 7) = 268, rounded up to 8
  EXPECT_EQ(b->nsl[0], 0);
  EXPECT_EQ(b->fsl[1], 0);
  testing::internal::CaptureStdout();
  pratb(b, 0, 137.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Lmax = 0, na =  0, nc =  0, nL =  0\n\n");
  arena_free(b);
}

TEST_F(BasisBlockTest, LayoutOrderAndSharedExponents) {
  // Shells given p, s, d, s, d: ordered s, s, p, d, d (stable). The two s
  // shells are one general contraction over 4.0, 1.0, 0.25; 1.0 also in the
  // p shell; 2.5 only in the two d shells.
  const std::vector<StagedShell> in = {
      shell(1, {1.0, 0.3}, {0.5, 0.6}), shell(0, {4.0, 1.0, 0.25}, {0.2, 0.5, 0.4}),
      shell(2, {2.5}, {1.0}),           shell(0, {4.0, 1.0, 0.25}, {0.0, -0.3, 0.9}),
      shell(2, {2.5, 0.7}, {0.3, 0.8}),
  };
  AtomicBasisBlock* b = atbset(in.data(), 5, 0);
  ASSERT_EQ(b->np, 6);  // 0.25 0.3 0.7 1.0 2.5 4.0
  ASSERT_EQ(b->ns, 5);
  EXPECT_EQ(b->lmax, 2);
  EXPECT_EQ(b->nf, 1 + 1 + 3 + 5 + 5);
  const double exps[] = {0.25, 0.3, 0.7, 1.0, 2.5, 4.0};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(b->exps[p], exps[p]);
  const int32_t lshell[] = {0, 0, 1, 2, 2};
  const int32_t fshell[] = {0, 1, 2, 5, 10, 15};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(b->lshell[s], lshell[s]);
  for (int s = 0; s <= 5; ++s) EXPECT_EQ(b->fshell[s], fshell[s]);
  EXPECT_EQ(b->nsl[0], 2);
  EXPECT_EQ(b->nsl[1], 1);
  EXPECT_EQ(b->nsl[2], 2);
  EXPECT_EQ(b->fsl[0], 0);
  EXPECT_EQ(b->fsl[1], 2);
  EXPECT_EQ(b->fsl[2], 3);
  EXPECT_EQ(b->fsl[3], 5);
  EXPECT_EQ(b->nminl[2], 2);
  EXPECT_EQ(b->ncorel[0], 0);
  // Coefficients primitive-major; zero where a shell does not use a primitive.
  const int ns = 5;
  EXPECT_EQ(b->c1[5 * ns + 0], 0.2);   // 4.0 in the first s shell
  EXPECT_EQ(b->c1[5 * ns + 1], 0.0);   // 4.0 unused by the second
  EXPECT_EQ(b->c1[3 * ns + 1], -0.3);  // 1.0 in the second s shell
  EXPECT_EQ(b->c1[3 * ns + 2], 0.5);   // 1.0 in the p shell
  EXPECT_EQ(b->c3[3 * ns + 2], 1.5);
  EXPECT_EQ(b->c4[3 * ns + 2], 2.0);
  EXPECT_EQ(b->c1[4 * ns + 4], 0.3);  // 2.5 in the second d shell
  EXPECT_EQ(b->ca, b->c1);
  EXPECT_EQ(b->cb, b->c2);
  // l ranges: 1.0 is s and p (0, 1); 2.5 only d (2, 2); 4.0 only s.
  EXPECT_EQ(b->llow[3], 0);
  EXPECT_EQ(b->lhigh[3], 1);
  EXPECT_EQ(b->llow[4], 2);
  EXPECT_EQ(b->lhigh[4], 2);
  EXPECT_EQ(b->llow[5], 0);
  EXPECT_EQ(b->lhigh[5], 0);
  // Shell lists: 1.0 used by shells 0, 1, 2; 4.0 only by 0 (c1 = 0 in 1).
  EXPECT_EQ(b->nsp[3], 3);
  EXPECT_EQ(b->sp[3 * ns + 0], 0);
  EXPECT_EQ(b->sp[3 * ns + 1], 1);
  EXPECT_EQ(b->sp[3 * ns + 2], 2);
  EXPECT_EQ(b->nsp[5], 1);
  EXPECT_EQ(b->sp[5 * ns], 0);
  EXPECT_EQ(b->npairs, 2 + 1 + 1 + 3 + 2 + 1);  // 0.25 0.3 0.7 1.0 2.5 4.0

  // Pointers at the offsets of the layout, and the size by hand:
  // 4 (60 + 4 np + 8 np ns + 2 nf^2 + 4 nf + 3 np + np ns + 2 ns + 5 lmax + 7).
  const char* base = reinterpret_cast<const char*>(b);
  const int np = 6, nf = 15;
  auto at = [&](const void* p) { return static_cast<const char*>(p) - base; };
  EXPECT_EQ(at(b->exps), 240);
  EXPECT_EQ(at(b->c1), 240 + 8 * np);
  EXPECT_EQ(at(b->c2), 240 + 8 * np + 8 * np * ns);
  EXPECT_EQ(at(b->c3), 240 + 8 * np + 16 * np * ns);
  EXPECT_EQ(at(b->c4), 240 + 8 * np + 24 * np * ns);
  EXPECT_EQ(at(b->r2), 240 + 8 * np + 32 * np * ns);
  EXPECT_EQ(at(b->orb), at(b->r2) + 8 * np);
  EXPECT_EQ(at(b->eorb), at(b->orb) + 8 * nf * nf);
  EXPECT_EQ(at(b->occ), at(b->eorb) + 8 * nf);
  EXPECT_EQ(at(b->lhigh), at(b->occ) + 8 * nf);
  EXPECT_EQ(at(b->llow), at(b->lhigh) + 4 * np);
  EXPECT_EQ(at(b->lshell), at(b->llow) + 4 * np);
  EXPECT_EQ(at(b->fshell), at(b->lshell) + 4 * ns);
  EXPECT_EQ(at(b->nsp), at(b->fshell) + 4 * (ns + 1));
  EXPECT_EQ(at(b->sp), at(b->nsp) + 4 * np);
  EXPECT_EQ(at(b->nsl), at(b->sp) + 4 * np * ns);
  EXPECT_EQ(at(b->fsl), at(b->nsl) + 4 * 3);
  EXPECT_EQ(at(b->nminl), at(b->fsl) + 4 * 4);
  EXPECT_EQ(at(b->ncorel), at(b->nminl) + 4 * 3);
  EXPECT_EQ(at(b->nell), at(b->ncorel) + 4 * 3);
  const int words = 60 + 4 * np + 8 * np * ns + 2 * nf * nf + 4 * nf + 3 * np + np * ns + 2 * ns + 5 * 2 + 7;
  EXPECT_EQ(b->size, (4 * words + 7) / 8 * 8);
  EXPECT_LE(at(b->nell) + 4 * 3, b->size);
  EXPECT_EQ(b->size, atb_size(0, 2, np, ns, nf));
  arena_free(b);
}

TEST_F(BasisBlockTest, UnusedPrimitiveAndRepeatedExponent) {
  // A general contraction whose only contraction leaves 3.0 unused; 0.5
  // given twice in one shell adds its coefficients.
  const std::vector<StagedShell> in = {shell(1, {3.0, 0.5, 0.5}, {0.0, 0.25, 0.5}), shell(2, {1.0}, {1.0})};
  AtomicBasisBlock* b = atbset(in.data(), 2, 0);
  ASSERT_EQ(b->np, 3);  // 0.5 1.0 3.0
  EXPECT_EQ(b->c1[0 * 2 + 0], 0.75);
  EXPECT_EQ(b->nsp[2], 0);
  EXPECT_EQ(b->lhigh[2], 0);
  EXPECT_EQ(b->llow[2], 2);  // lmax
  arena_free(b);
}

TEST_F(BasisBlockTest, DiracModeDoublesTheOrbitalArrays) {
  const std::vector<StagedShell> in = {shell(0, {1.0}, {1.0}, {0.1}), shell(1, {0.5}, {1.0}, {0.2})};
  for (int mode : {0, 1, 2, 4}) {
    AtomicBasisBlock* b = atbset(in.data(), 2, mode);
    const int nfp = mode == 0 || mode == 1 ? 4 : 8;
    EXPECT_EQ(b->mode, mode);
    EXPECT_EQ(b->eorb - b->orb, nfp * nfp) << mode;
    EXPECT_EQ(b->occ - b->eorb, nfp) << mode;
    EXPECT_EQ(b->size, atb_size(mode, 1, 2, 2, 4));
    for (int k = 0; k < nfp * nfp; ++k) ASSERT_EQ(b->orb[k], 0.0);
    arena_free(b);
  }
}

TEST_F(BasisBlockTest, CopyAndRelocate) {
  const std::vector<StagedShell> in = {shell(0, {4.0, 1.0}, {0.3, 0.7}), shell(1, {1.0}, {1.0})};
  AtomicBasisBlock* b = atbset(in.data(), 2, 0);
  auto* copy = static_cast<AtomicBasisBlock*>(memm(nullptr, static_cast<uint64_t>(b->size), 1));
  std::memcpy(copy, b, static_cast<size_t>(b->size));
  std::memset(b, 0x5a, static_cast<size_t>(b->size));  // the original is gone
  atbmem(copy);
  const char* base = reinterpret_cast<const char*>(copy);
  EXPECT_EQ(reinterpret_cast<const char*>(copy->exps), base + 240);
  EXPECT_EQ(copy->exps[1], 4.0);
  EXPECT_EQ(copy->c1[1 * 2 + 0], 0.3);
  EXPECT_EQ(copy->lshell[1], 1);
  EXPECT_EQ(copy->fshell[2], 4);
  arena_free(b);
}

TEST_F(BasisBlockTest, NormalisationInBothMetrics) {
  // Contracted shells of every l up to 9, including a general contraction.
  std::vector<StagedShell> in;
  for (int l = 0; l <= 9; ++l) in.push_back(shell(l, {9.0 / (l + 1), 1.1, 0.2 + 0.01 * l}, {0.3, 0.6, 0.45}));
  in.push_back(shell(0, {9.0, 1.1, 0.2}, {-0.2, 0.1, 1.0}));
  in.push_back(shell(3, {2.0}, {7.0}));
  for (int metric : {0, 1}) {
    AtomicBasisBlock* b = atbset(in.data(), static_cast<int>(in.size()), 2);
    std::vector<double> ratio(static_cast<size_t>(b->ns) * b->np);
    for (int at = 0; at < b->ns * b->np; ++at)
      if (b->c1[at] != 0.0) ratio[static_cast<size_t>(at)] = b->c3[at] / b->c1[at];
    atbnorm(b, metric);
    for (int s = 0; s < b->ns; ++s) EXPECT_NEAR(norm_of(b, s, metric), 1.0, 1e-12) << "metric " << metric << " s " << s;
    // c3 scaled by the same factor as c1.
    for (int s = 0; s < b->ns; ++s) {
      for (int p = 0; p < b->np; ++p) {
        const int at = p * b->ns + s;
        if (b->c1[at] != 0.0) {
          EXPECT_NEAR(b->c3[at] / b->c1[at], ratio[static_cast<size_t>(at)], 1e-12);
        }
      }
    }
    arena_free(b);
  }
}

TEST_F(BasisBlockTest, OnePrimitiveShellHasUnitNormalisedCoefficient) {
  const std::vector<StagedShell> in = {shell(2, {1.7}, {12.5})};
  AtomicBasisBlock* b = atbset(in.data(), 1, 0);
  atbnorm(b, 0);
  EXPECT_NEAR(b->c1[0] * std::sqrt(overlap(2, 1.7, 1.7)), 1.0, 1e-14);
  arena_free(b);
}

TEST_F(BasisBlockTest, ExtentsAndPrint) {
  const std::vector<StagedShell> in = {shell(0, {4.0, 0.5}, {0.3, 0.7}, {0.1, 0.2}), shell(1, {0.5}, {1.0}, {0.5})};
  AtomicBasisBlock* b = atbset(in.data(), 2, 1);
  atbsiz(b, 1e-10);
  for (int p = 0; p < 2; ++p) EXPECT_NEAR(std::exp(-b->exps[p] * b->r2[p]), 1e-10, 1e-22);
  atbnorm(b, 0);
  // Printed coefficients: those of normalised primitives, c1 sqrt(<g|g>).
  auto cn = [&](int p, int s, const double* c) {
    return c[p * 2 + s] * std::sqrt(overlap(b->lshell[s], b->exps[p], b->exps[p]));
  };
  const std::string head = "\n Lmax = 1, na =  2, nc =  2, nL =  1, 1\n                L=       ";
  char want[1024];
  std::snprintf(want, sizeof want,
                "%s    0                 1             \n"
                " a=5.00000e-01, L=0,1, c= %8.5f %8.5f %8.5f %8.5f\n"
                " a=4.00000e+00, L=0,0, c= %8.5f %8.5f %8.5f %8.5f\n",
                head.c_str(), cn(0, 0, b->c1), 2.0 * cn(0, 0, b->c2), cn(0, 1, b->c1), 2.0 * cn(0, 1, b->c2),
                cn(1, 0, b->c1), 2.0 * cn(1, 0, b->c2), 0.0, 0.0);
  testing::internal::CaptureStdout();
  pratb(b, 1, 2.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
  testing::internal::CaptureStdout();
  pratb(b, 0, 2.0);
  const std::string one = testing::internal::GetCapturedStdout();
  EXPECT_EQ(one.substr(0, one.find(" a=")), head + "    0        1    \n");
  arena_free(b);
}

TEST_F(BasisBlockTest, SizesPastTwoGigabytesIn64Bits) {
  // 98304 primitives, 512 shells of l = 9 in the Dirac mode.
  const int64_t np = 98304, ns = 512, nf = 512 * 19, nfp = 2 * nf;
  const int64_t words = 60 + 4 * np + 8 * np * ns + 2 * nfp * nfp + 4 * nfp + 3 * np + np * ns + 2 * ns + 45 + 7;
  EXPECT_EQ(atb_size(4, 9, np, ns, nf), (4 * words + 7) / 8 * 8);
  EXPECT_GT(atb_size(4, 9, np, ns, nf), int64_t{1} << 31);
}

using BasisBlockDeathTest = BasisBlockTest;

TEST_F(BasisBlockDeathTest, Refusals) {
  std::vector<StagedShell> big(512, shell(9, {1.0}, {1.0}));
  // (2 * 9728)^2 doubles of orbital coefficients alone exceed 2^31 bytes.
  QV_EXPECT_STOP(atbset(big.data(), 512, 4), "atomic basis block of [0-9]+ bytes is too large");
  const std::vector<StagedShell> l10 = {shell(0, {1.0}, {1.0}), shell(10, {1.0}, {1.0})};
  QV_EXPECT_STOP(atbset(l10.data(), 2, 0), "atbset: shell 2: l = 10 outside 0..9");
  const std::vector<StagedShell> zero = {shell(1, {1.0, 2.0}, {0.0, 0.0})};
  QV_EXPECT_STOP(
      {
        AtomicBasisBlock* b = atbset(zero.data(), 1, 0);
        atbnorm(b, 0);
      },
      "atbnorm: shell 1 \\(l = 1\\) has norm 0");
}

}  // namespace
}  // namespace qv
