// The distributed MM0 pair terms: over lists that hold every pair they equal
// the serial two-body term (no dispersion); split over 1, 2 and 3 processes
// they sum to the one-process result; the charge transfer's gradient mode
// against central differences of its charge mode; equal types transfer
// nothing and only the extra bond rows change the total charge.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_n2_pairs.hpp"
#include "models/mm/mm0/mm0_two_body.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kPairBlock = R"($mm0data
model eq 2 nv 2
type
O
H
atom { a0 cq c6 r0 }
O 3.0 0.6 0 9.0
H 2.6 0.3 0 8.0
bond { ro ar b0 b1 b2 keb qb rq0 aq0 q0r }
O 0 O 2.6 1.1 0.05 -0.02 0.01 0 0 2.0 1.5 0.03
O 0 H 1.9 1.3 0.1 0.03 -0.02 0 0 1.8 1.2 0.07
H 0 H 1.5 1.0 0.02 0 0 0 0 1.4 1.1 0.02
O 1 H 1.8 1.2 -0.2 0.4 0 1 0.011 1.7 1.4 0.05
$end
)";

constexpr int kNa = 5;
const double kX[3 * kNa] = {0, 0, 0, 1.7, 0.2, -0.1, -0.5, 1.6, 0.3, 2.8, 2.2, 1.0, -1.9, -0.8, 0.6};
const int32_t kTy[kNa] = {0, 1, 1, 0, 1};
// Bonds 0-1 (order 1: the keb = 1 row), 0-2 (order 0), 3-1 (order 2: no
// row, the plain one); every other pair a neighbour.
const int32_t kBondStart[kNa + 1] = {0, 2, 4, 5, 6, 6};
const int32_t kBondAtom[6] = {1, 2, 0, 3, 0, 1};
const int32_t kBondKind[6] = {1, 0, 1, 2, 0, 2};
const int32_t kWideBonds[kNa * 2] = {1, 2, 0, 3, 0, -1, 1, -1, -1, -1};
const int32_t kWideOrders[kNa * 2] = {1, 0, 1, 2, 0, 0, 2, 0, 0, 0};

struct Near {
  std::vector<int32_t> start, atom;
};
Near all_other_pairs() {
  Near l;
  l.start.push_back(0);
  for (int i = 0; i < kNa; ++i) {
    for (int j = 0; j < kNa; ++j) {
      if (j == i) continue;
      bool bonded = false;
      for (int s = kBondStart[i]; s < kBondStart[i + 1]; ++s) bonded = bonded || kBondAtom[s] == j;
      if (!bonded) l.atom.push_back(j);
    }
    l.start.push_back(static_cast<int32_t>(l.atom.size()));
  }
  return l;
}

// Sums a kernel's contributions over the processes 0 .. P-1 of a P-process run.
template <class Fn>
void over_processes(int P, Fn fn) {
  const int I = Iproc, N = Nproc;
  Nproc = P;
  for (Iproc = 0; Iproc < P; ++Iproc) fn();
  Iproc = I;
  Nproc = N;
}

TEST(Mm0N2Pairs, EnergyEqualsSerialTermOnEveryProcessCount) {
  unsigned char* b = mm0_read(kPairBlock);
  const Near l = all_other_pairs();
  double Es = 0;
  std::vector<double> gs(3 * kNa, 0.0);
  mm0_E0r2(&Es, gs.data(), nullptr, kX, kTy, kWideBonds, kWideOrders, b, 2, kNa);
  ASSERT_GT(std::fabs(Es), 1e-3);
  for (int P = 1; P <= 3; ++P) {
    double E = 0;
    std::vector<double> g(3 * kNa, 0.0);
    over_processes(P, [&] {
      mm_n1_E0r2(&E, g.data(), kX, kTy, kBondAtom, kBondKind, 0.0, kBondStart, l.atom.data(), l.start.data(), b, kNa);
    });
    EXPECT_NEAR(E, Es, 1e-13) << P;
    for (int k = 0; k < 3 * kNa; ++k) EXPECT_NEAR(g[k], gs[k], 1e-13) << P << " " << k;
  }
  arena_free(b);
}

TEST(Mm0N2Pairs, UnlistedPairsContributeNothing) {
  unsigned char* b = mm0_read(kPairBlock);
  const int32_t none[kNa + 1] = {0, 0, 0, 0, 0, 0};
  double E = 0;
  mm_n1_E0r2(&E, nullptr, kX, kTy, kBondAtom, kBondKind, 0.0, none, nullptr, none, b, kNa);
  std::vector<double> Q(kNa, 0.0);
  mm_n1_Q0r2(Q.data(), nullptr, kX, kTy, kBondAtom, kBondKind, none, nullptr, none, b, kNa);
  EXPECT_EQ(E, 0.0);
  for (double q : Q) EXPECT_EQ(q, 0.0);
  arena_free(b);
}

TEST(Mm0N2Pairs, ChargeTransferAndItsGradient) {
  unsigned char* b = mm0_read(kPairBlock);
  const Near l = all_other_pairs();
  auto charges = [&](const double* x, int P) {
    std::vector<double> Q(kNa, 0.0);
    over_processes(P, [&] {
      mm_n1_Q0r2(Q.data(), nullptr, x, kTy, kBondAtom, kBondKind, kBondStart, l.atom.data(), l.start.data(), b, kNa);
    });
    return Q;
  };
  const std::vector<double> Q1 = charges(kX, 1);
  double total = 0;
  for (double q : Q1) total += q;
  EXPECT_NEAR(total, 2 * 0.011, 1e-15);  // only the bond 0-1 of order 1 carries qb
  EXPECT_GT(std::fabs(Q1[0] - 0.011), 1e-4);
  for (int P = 2; P <= 3; ++P) {
    const std::vector<double> Q = charges(kX, P);
    for (int a = 0; a < kNa; ++a) EXPECT_NEAR(Q[a], Q1[a], 1e-15) << P;
  }
  const double s[kNa] = {0.7, -1.3, 0.4, 2.1, -0.6};
  std::vector<double> g(3 * kNa, 0.0);
  mm_n1_Q0r2(const_cast<double*>(s), g.data(), kX, kTy, kBondAtom, kBondKind, kBondStart, l.atom.data(),
             l.start.data(), b, kNa);
  const double h = 1e-5;
  for (int x = 0; x < 3 * kNa; ++x) {
    std::vector<double> xp(kX, kX + 3 * kNa), xm(kX, kX + 3 * kNa);
    xp[x] += h;
    xm[x] -= h;
    const std::vector<double> Qp = charges(xp.data(), 1), Qm = charges(xm.data(), 1);
    double d = 0;
    for (int a = 0; a < kNa; ++a) d += s[a] * (Qp[a] - Qm[a]) / (2 * h);
    EXPECT_NEAR(g[x], d, 1e-9) << x;
  }
  arena_free(b);
}

TEST(Mm0N2Pairs, EqualTypesTransferNoCharge) {
  unsigned char* b = mm0_read(kPairBlock);
  const int32_t ty[2] = {1, 1}, start[3] = {0, 1, 2}, atom[2] = {1, 0}, none[3] = {0, 0, 0};
  double Q[2] = {0, 0};
  mm_n1_Q0r2(Q, nullptr, kX, ty, nullptr, nullptr, none, atom, start, b, 2);
  EXPECT_EQ(Q[0], 0.0);
  EXPECT_EQ(Q[1], 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
