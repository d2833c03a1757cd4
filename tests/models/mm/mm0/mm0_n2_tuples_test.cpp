// The distributed MM0 three- and four-centre terms: over the bond rows alone
// they equal the serial terms over the same rows; with neighbour rows added
// the gradients match central differences and the sums over 1, 2 and 3
// processes agree; the charge transfer keeps the total charge.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_four_body.hpp"
#include "models/mm/mm0/mm0_n2_tuples.hpp"
#include "models/mm/mm0/mm0_three_body.hpp"
#include "models/mm/mm0/mm0_three_body_charges.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kTupleBlock = R"($mm0data
type
C
H
atom { r0 }
C 6.0
H 5.0
bond { roo aoo }
C 0 C 2.9 0.7
C 0 H 2.0 0.9
H 0 H 3.0 0.5
ec { h0s h1s h2s h3s h0rrs h1rrs h2rrs h3rrs }
H 0 C 0 H 0.1 0.2 0.3 0.05 0.02 -0.01 0.03 0.01
C 0 C 0 H -0.05 0.1 0.04 0.02 0 0.01 0 0
qc { q0s q1s q2s dqs biqc bkqc bjqc }
C 0 C 0 H 0.15 0.05 0.1 0.13 10 10 10
H 0 C 0 H 0.2 -0.1 0.05 0 10 10 10
et { h0t h2t }
H 0 H 0 H 0 C 0.05 0.3
ez { h0z h1z h2z h3z h0rz h1rz h2rz h3rz }
H 0 C 0 C 0 H 0.02 -0.03 0.04 0.01 0.005 0.002 -0.001 0.003
$end
)";

// An ethane-like C2H6: C0 bonded to C1, H2, H3, H4; C1 to H5, H6, H7.
constexpr int kNe = 8, kW = 4;
const double kXe[3 * kNe] = {0.02,  -0.01, 0.03,  2.91, 0.04, -0.02, -0.70, 1.95,  0.08, -0.66, -0.93, 1.71,
                             -0.68, -0.97, -1.69, 3.63, 1.01, 1.64,  3.58,  0.90,  -1.73, 3.60, -1.92, 0.05};
// Indices follow the type section of kTupleBlock, C then H, so atoms 0 and 1 are the carbons.
const int32_t kTe[kNe] = {0, 0, 1, 1, 1, 1, 1, 1};
// Row i has kW slots, filled from the left and padded with -1: atom 2 holds 0, -1, -1, -1. A bond
// stands in the rows of both its atoms.
const int32_t kWide[kNe * kW] = {1,  2,  3,  4,  0,  5,  6,  7,  0,  -1, -1, -1, 0,  -1, -1, -1,
                                 0, -1, -1, -1, 1, -1, -1, -1, 1, -1, -1, -1, 1, -1, -1, -1};
const int32_t kCodes[kNe * kW] = {};

// Compressed rows: the bond partners of atom i are ba[bs[i]] up to, not including, ba[bs[i + 1]],
// with bk parallel to ba; ns and na hold the neighbours the same way. Both offset arrays have kNe
// + 1 entries.
struct Lists {
  std::vector<int32_t> bs, ba, bk, ns, na;
};
// The bond rows of kWide and, when asked, every other pair as a neighbour.
Lists lists(bool neighbours) {
  Lists l;
  l.bs.push_back(0);
  l.ns.push_back(0);
  for (int i = 0; i < kNe; ++i) {
    for (int s = 0; s < kW && kWide[kW * i + s] >= 0; ++s) {
      l.ba.push_back(kWide[kW * i + s]);
      // Must agree with the all-zero kCodes, or the serial and distributed terms would look up
      // different rows.
      l.bk.push_back(0);
    }
    l.bs.push_back(static_cast<int32_t>(l.ba.size()));
    for (int j = 0; j < kNe && neighbours; ++j) {
      bool bonded = j == i;
      // The -1 padding never matches, since j starts at 0. Atom 0 is left with 5, 6 and 7; over
      // all atoms 14 bond entries and 42 neighbours make the 8 * 7 ordered pairs.
      for (int s = 0; s < kW; ++s) bonded = bonded || kWide[kW * i + s] == j;
      if (!bonded) l.na.push_back(j);
    }
    // Pushed even when nothing was added, so that without neighbours ns is a full array of zeros
    // and each row reads as empty.
    l.ns.push_back(static_cast<int32_t>(l.na.size()));
  }
  return l;
}

template <class Fn>
void over_processes(int P, Fn fn) {
  const int I = Iproc, N = Nproc;
  Nproc = P;
  // The global Iproc is itself the loop counter, so fn must not change it. The ranks run one after
  // another in this process, and output that fn adds to becomes the sum over ranks.
  for (Iproc = 0; Iproc < P; ++Iproc) fn();
  Iproc = I;
  Nproc = N;
}

using Kernel = void (*)(double*, double*, const double*, const int32_t*, const int32_t*, const int32_t*, double,
                        const int32_t*, const int32_t*, const int32_t*, const unsigned char*, int);

// E and g collect the shares of all P ranks, so the caller must zero g first. A null g asks for
// the energy alone.
double run(Kernel k, const Lists& l, const unsigned char* b, const double* x, double* g, int P) {
  double E = 0;
  over_processes(P, [&] { k(&E, g, x, kTe, l.ba.data(), l.bk.data(), 0.0, l.bs.data(), l.na.data(), l.ns.data(), b, kNe); });
  return E;
}

TEST(Mm0N2Tuples, BondRowsAloneEqualTheSerialTerms) {
  unsigned char* b = mm0_read(kTupleBlock);
  const Lists l = lists(false);
  struct Case {
    Kernel distributed;
    void (*serial)(double*, double*, double*, const double*, const int32_t*, const int32_t*, const int32_t*,
                   const unsigned char*, int, int);
  };
  for (const Case& c : {Case{mm_n1_E0r3, mm0_E0r3}, Case{mm_n1_E0r4, mm0_E0r4}}) {
    double Es = 0;
    std::vector<double> gs(3 * kNe, 0.0), g(3 * kNe, 0.0);
    c.serial(&Es, gs.data(), nullptr, kXe, kTe, kWide, kCodes, b, kW, kNe);
    // Guards against an empty comparison: two terms that both gave zero would agree.
    ASSERT_GT(std::fabs(Es), 1e-4);
    EXPECT_NEAR(run(c.distributed, l, b, kXe, g.data(), 1), Es, 1e-13);
    for (int k = 0; k < 3 * kNe; ++k) EXPECT_NEAR(g[k], gs[k], 1e-13) << k;
  }
  std::vector<double> Qs(kNe, 0.0), Q(kNe, 0.0);
  const std::vector<double> bounds(kNe, 0.0);
  mm0_Q0r3(nullptr, nullptr, nullptr, Qs.data(), nullptr, kXe, kTe, kWide, kCodes, bounds.data(), b, kW, kNe);
  mm_n1_Q0r3(Q.data(), nullptr, kXe, kTe, l.ba.data(), l.bk.data(), l.bs.data(), nullptr, nullptr, b, kNe);
  double total = 0;
  for (int a = 0; a < kNe; ++a) {
    EXPECT_NEAR(Q[a], Qs[a], 1e-14) << a;
    total += Q[a];
  }
  // A zero total proves something only if charge really moved, so atom 0 must have gained or lost
  // some.
  EXPECT_GT(std::fabs(Q[0]), 1e-4);
  EXPECT_NEAR(total, 0.0, 1e-14);
  arena_free(b);
}

TEST(Mm0N2Tuples, WithNeighboursGradientsAndProcessCounts) {
  unsigned char* b = mm0_read(kTupleBlock);
  const Lists l = lists(true), bonded = lists(false);
  for (Kernel k : {Kernel{mm_n1_E0r3}, Kernel{mm_n1_E0r4}}) {
    std::vector<double> g(3 * kNe, 0.0), g0(3 * kNe, 0.0);
    const double E = run(k, l, b, kXe, g.data(), 1);
    EXPECT_GT(std::fabs(E - run(k, bonded, b, kXe, g0.data(), 1)), 1e-5);  // the neighbour arms count
    for (int P = 2; P <= 3; ++P) {
      // Fresh for each P, because run adds to it; reuse would mix the gradients of two process
      // counts.
      std::vector<double> gP(3 * kNe, 0.0);
      EXPECT_NEAR(run(k, l, b, kXe, gP.data(), P), E, 1e-13) << P;
      for (int x = 0; x < 3 * kNe; ++x) EXPECT_NEAR(gP[x], g[x], 1e-13) << P;
    }
    const double h = 1e-5;
    for (int x = 0; x < 3 * kNe; ++x) {
      std::vector<double> xp(kXe, kXe + 3 * kNe), xm(kXe, kXe + 3 * kNe);
      xp[x] += h;
      xm[x] -= h;
      // For a step of 1e-5 the truncation error goes as h squared, about 1e-10, which leaves room
      // below the 1e-8 tolerance.
      EXPECT_NEAR(g[x], (run(k, l, b, xp.data(), nullptr, 1) - run(k, l, b, xm.data(), nullptr, 1)) / (2 * h), 1e-8);
    }
  }
  // Charge transfer: gradient mode against central differences of the charges.
  const double s[kNe] = {0.7, -1.3, 0.4, 2.1, -0.6, 0.9, -0.2, 1.1};
  // Folds the charges into one scalar, the sum of s[a] * Q[a], whose gradient is what the kernel
  // returns in gradient mode. It runs under the restored Iproc and Nproc, so it needs a
  // single-process setting to see the whole charges.
  auto weighted = [&](const double* x) {
    std::vector<double> Q(kNe, 0.0);
    mm_n1_Q0r3(Q.data(), nullptr, x, kTe, l.ba.data(), l.bk.data(), l.bs.data(), nullptr, nullptr, b, kNe);
    double w = 0;
    for (int a = 0; a < kNe; ++a) w += s[a] * Q[a];
    return w;
  };
  std::vector<double> g(3 * kNe, 0.0);
  over_processes(3, [&] {
    // With a gradient array given, the first argument is input, the weights s, not output. The
    // cast only fits the signature: s is a const object, so the kernel must not write to it in
    // this mode.
    mm_n1_Q0r3(const_cast<double*>(s), g.data(), kXe, kTe, l.ba.data(), l.bk.data(), l.bs.data(), nullptr, nullptr,
               b, kNe);
  });
  const double h = 1e-5;
  for (int x = 0; x < 3 * kNe; ++x) {
    std::vector<double> xp(kXe, kXe + 3 * kNe), xm(kXe, kXe + 3 * kNe);
    xp[x] += h;
    xm[x] -= h;
    EXPECT_NEAR(g[x], (weighted(xp.data()) - weighted(xm.data())) / (2 * h), 1e-9) << x;
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
