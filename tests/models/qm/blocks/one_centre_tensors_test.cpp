// One-centre repulsion tensors: the free atom's tensors of every pattern
// are unchanged by a rotation of all functions (they are built from coupled
// invariants); the neighbour correction turns with the pair (rotating both
// positions rotates the tensor); its derivatives against central
// differences; the parameter and record counts of the enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/rotation_support.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "runtime/arena.hpp"

namespace qv::one_centre_tensors_test {
namespace {

using test::Rep;
using test::rotate4;

// Tests one-centre repulsion tensors by how they behave under rotation, not by stored values. The
// builders qm_Riiii, qm_Riiiiii and qm_Riiiij write packed tensors, the qm_mov routines unpack
// them into full arrays, and Rep supplies the matrices that turn each index. The neighbour
// correction is also checked through its derivatives, its record count and its cut-off. Each test
// calls arena() first, and memm runs just once for all of them.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

// A fixed seed gives the same list on every run, so a failure can be repeated.
std::vector<double> params(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> p(n);
  for (auto& x : p) x = u(g);
  return p;
}

TEST(QmOneCentreTensors, FreeAtomTensorsAreRotationInvariant) {
  arena();
  const double v[3] = {0.4, -0.7, 0.3};
  const Rep rep(v);
  const std::vector<double> par = params(400, 1);
  const int L0 = 2, L1 = 1;
  struct Pattern {
    int L[4], f[3];
  } pats[] = {{{L0, L0, L0, L0}, {0, 0, 0}}, {{L1, L1, L0, L0}, {0, 0, 1}}, {{L1, L0, L0, L0}, {1, 0, 1}},
              {{L1, L0, L1, L1}, {1, 0, 1}}, {{L1, L0, L1, L0}, {1, 1, 0}}};
  for (const Pattern& p : pats) {
    const int n[4] = {(p.L[0] + 1) * (p.L[0] + 1), (p.L[1] + 1) * (p.L[1] + 1), (p.L[2] + 1) * (p.L[2] + 1),
                      (p.L[3] + 1) * (p.L[3] + 1)};
    std::vector<double> T(100000, 0.0), V(n[0] * n[1] * n[2] * n[3]);
    qm_Riiii(T.data(), par.data(), p.L[0], p.L[1], p.L[2], p.L[3], p.f[0], p.f[1], p.f[2]);
    // Flags f[0] and f[2] pick the unpacking: neither gives iiii, f[0] alone ijij, f[2] alone
    // iijj, and both ijjj. Unpacking with a different layout from the one that was built would
    // scramble the entries.
    if (!p.f[2] && !p.f[0])
      qm_moviiii(T.data(), V.data(), 0, 0, 0, 0, n[0], n[1], n[2], n[3], 1);
    else if (!p.f[2])
      qm_movijij(T.data(), V.data(), n[0], 1, 0, 0, 0, 0, n[0], n[1], n[2], n[3], 1);
    else if (!p.f[0])
      qm_moviijj(T.data(), V.data(), n[0], 1, 0, 0, 0, 0, n[0], n[1], n[2], n[3], 1);
    else
      qm_movijjj(T.data(), V.data(), n[0], n[1], 1, 0, 0, 0, 0, n[0], n[1], n[2], n[3], 1);
    // Each index is turned by the matrix of its own set's degree, so mixed patterns combine 9 by 9
    // and 4 by 4 matrices.
    const std::vector<double>* W[4] = {&rep.W[p.L[0]], &rep.W[p.L[1]], &rep.W[p.L[2]], &rep.W[p.L[3]]};
    const std::vector<double> X = rotate4(V, W, n);
    double big = 0;
    for (size_t k = 0; k < V.size(); ++k) {
      EXPECT_NEAR(X[k], V[k], 1e-12) << p.f[0] << p.f[1] << p.f[2] << " " << k;
      big = std::max(big, std::fabs(V[k]));
    }
    // An all-zero tensor would pass the invariance check, so at least one entry has to be of real
    // size.
    EXPECT_GT(big, 0.1);
  }
  // A degree of -1 among the four returns -1, here with a null output.
  EXPECT_EQ(qm_Riiii(nullptr, par.data(), 1, -1, 1, 1, 0, 0, 0), -1);
  std::vector<double> T(55);
  // The return value is the number of parameters used. With four functions there are 10 index
  // pairs, and 10 * 11 / 2 = 55 packed entries.
  EXPECT_EQ(qm_Riiii(T.data(), par.data(), 1, 1, 1, 1, 0, 0, 0), 5);  // 1 + 0 + 1 + 1 + 0 + 2
  double one = 0, g0 = 0.75;
  // With s functions alone there is a single coupling, and the tensor is that parameter itself.
  EXPECT_EQ(qm_Riiii(&one, &g0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(one, 0.75);
}

// With one value for every coupling the blocks are symmetric under the
// exchange of equal pairs, as the packed layout folds them.
TEST(QmOneCentreTensors, SixIndexTensorIsRotationInvariant) {
  arena();
  const double v[3] = {-0.2, 0.5, 0.8};
  const Rep rep(v);
  const std::vector<double> par = params(200, 11);
  // Ten index pairs taken three at a time, order ignored, give 10 * 11 * 12 / 6 = 220 packed
  // entries, against 4^6 = 4096 unpacked.
  std::vector<double> T(10 * 11 * 12 / 6), V(4096), X(4096);
  qm_Riiiiii(T.data(), par.data(), 1);
  qm_moviiiiii(T.data(), V.data(), 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 1);
  // Turn all six indices: each index fastest in turn.
  X = V;
  const std::vector<double>& W = rep.W[1];
  // Each pass turns the fastest index and stores it as the slowest. After six passes every index
  // has been turned once and the original order is back, so X can be compared with V entry by
  // entry.
  for (int q = 0; q < 6; ++q) {
    std::vector<double> Y(4096);
    for (int rest = 0; rest < 1024; ++rest)
      for (int p = 0; p < 4; ++p) {
        double s = 0;
        for (int p2 = 0; p2 < 4; ++p2) s += W[p * 4 + p2] * X[p2 + 4 * rest];
        Y[rest + 1024 * p] = s;  // the turned index becomes the slowest
      }
    X = Y;
  }
  for (int k = 0; k < 4096; ++k) EXPECT_NEAR(X[k], V[k], 1e-12);
  // The "ha" list of L = 1 has 12 values: a 13th changes nothing, the 12th does.
  std::vector<double> q = params(13, 3), U(T.size()), Z(T.size());
  qm_Riiiiii(U.data(), q.data(), 1);
  q[12] = 5;
  qm_Riiiiii(Z.data(), q.data(), 1);
  EXPECT_EQ(U, Z);
  // Entry 12 keeps its 5, already shown to have no effect, so a difference can come just from
  // entry 11.
  q[11] = 5;
  qm_Riiiiii(Z.data(), q.data(), 1);
  EXPECT_NE(U, Z);
}

// Records with distinct values: the blocks of a pair with itself then differ
// from their exchange, which the packed layout stores once.
std::vector<char> records(int n, int stars) {
  // Records are 48 bytes: five doubles, then an integer form at byte 40 and stars at byte 44.
  // Record 2, for instance, starts 0.6, 0.14, 0.12.
  std::vector<char> p(48 * n, 0);
  for (int k = 0; k < n; ++k) {
    const int x = k;
    const double v[5] = {0.5 + 0.05 * x, 0.2 - 0.03 * x, 0.1 + 0.01 * x, 0.02 * std::sin(x), 0.1};
    std::memcpy(p.data() + 48 * k, v, sizeof v);
    // Alternating the form makes neighbouring records take both values, 0 and 1.
    const int form = x % 2;
    std::memcpy(p.data() + 48 * k + 40, &form, 4);
    std::memcpy(p.data() + 48 * k + 44, &stars, 4);
  }
  return p;
}

TEST(QmOneCentreTensors, NeighbourCorrectionTurnsWithThePair) {
  arena();
  const double v[3] = {0.6, 0.2, -0.5};
  const Rep rep(v);
  const double xi[3] = {0.1, 0.3, -0.2}, xj[3] = {1.5, -0.9, 0.7};
  double yi[3], yj[3];
  // Both positions are turned by the same rotation, so the distance is unchanged and just the
  // direction of the pair moves.
  rep.turn(xi, yi);
  rep.turn(xj, yj);
  const double avb[8] = {0.9, 1.1, 0.8, 0.7, 1.2, 0.9, 1.0, 1.3}, bvb[2] = {0.95, 0.85};
  for (int L = 1; L <= 2; ++L) {
    const std::vector<char> vb = records(200, 1);
    // N functions give m pairs and m * (m + 1) / 2 packed entries: 4, 10 and 55 for L = 1, then 9,
    // 45 and 1035 for L = 2.
    const int N = (L + 1) * (L + 1), m = N * (N + 1) / 2;
    std::vector<double> T(m * (m + 1) / 2), U(T.size()), V(N * N * N * N), X(V.size());
    qm_Riiiij(T.data(), xi, xj, vb.data(), avb, bvb, 30.0, L, 4 * L, 0);
    qm_Riiiij(U.data(), yi, yj, vb.data(), avb, bvb, 30.0, L, 4 * L, 0);
    qm_moviiii(T.data(), V.data(), 0, 0, 0, 0, N, N, N, N, 1);
    qm_moviiii(U.data(), X.data(), 0, 0, 0, 0, N, N, N, N, 1);
    const std::vector<double>* W[4] = {&rep.W[L], &rep.W[L], &rep.W[L], &rep.W[L]};
    const int n[4] = {N, N, N, N};
    const std::vector<double> R = rotate4(V, W, n);
    // X was built at the turned positions, while R is the tensor of the original positions turned
    // afterwards; the two routes must meet.
    for (size_t k = 0; k < V.size(); ++k) EXPECT_NEAR(X[k], R[k], 1e-12) << L << " " << k;
  }
}

TEST(QmOneCentreTensors, NeighbourCorrectionDerivativesAndRecords) {
  arena();
  const double xi[3] = {0.1, 0.3, -0.2}, xj[3] = {1.5, -0.9, 0.7};
  const double avb[6] = {0.9, 1.1, 0.8, 0.7, 1.2, 0.9}, bvb[2] = {0.95, 0.85};
  const int L = 1, m = 10, len = m * (m + 1) / 2;
  std::vector<char> vb = records(16, 2);
  // Order -2 writes everything in one run of ten blocks: the value, three first and six second
  // derivatives. Orders 0, 1 and 2 each write their own part.
  std::vector<double> all(10 * len), v0(len), g(3 * len), h(6 * len);
  qm_Riiiij(all.data(), xi, xj, vb.data(), avb, bvb, 30.0, L, 4, -2);
  qm_Riiiij(v0.data(), xi, xj, vb.data(), avb, bvb, 30.0, L, 4, 0);
  qm_Riiiij(g.data(), xi, xj, vb.data(), avb, bvb, 30.0, L, 4, 1);
  qm_Riiiij(h.data(), xi, xj, vb.data(), avb, bvb, 30.0, L, 4, 2);
  // The combined call must match the separate ones exactly, which pins down where each block
  // starts.
  for (int k = 0; k < len; ++k) EXPECT_EQ(all[k], v0[k]);
  for (int k = 0; k < 3 * len; ++k) EXPECT_EQ(all[len + k], g[k]);
  for (int k = 0; k < 6 * len; ++k) EXPECT_EQ(all[4 * len + k], h[k]);
  // The six second-derivative blocks are packed as xx, xy, yy, xz, yz, zz, so both orders of two
  // axes lead to the same block.
  const int pairs[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int c = 0; c < 3; ++c) {
    double xp[3] = {xi[0], xi[1], xi[2]}, xm[3] = {xi[0], xi[1], xi[2]};
    xp[c] += 1e-4;
    xm[c] -= 1e-4;
    std::vector<double> p(4 * len), q(4 * len);
    // Order -1 gives the value followed by the first derivatives, so one call on each side serves
    // both difference checks.
    qm_Riiiij(p.data(), xp, xj, vb.data(), avb, bvb, 30.0, L, 4, -1);
    qm_Riiiij(q.data(), xm, xj, vb.data(), avb, bvb, 30.0, L, 4, -1);
    for (int k = 0; k < len; ++k) {
      const double d1 = (p[k] - q[k]) / 2e-4;
      EXPECT_NEAR(g[c * len + k], d1, 1e-7 * std::max(1.0, std::fabs(d1)));
      for (int e = 0; e < 3; ++e) {
        // Block 0 is the value, so the derivative along axis e sits in block 1 + e.
        const double d2 = (p[(1 + e) * len + k] - q[(1 + e) * len + k]) / 2e-4;
        EXPECT_NEAR(h[pairs[c][e] * len + k], d2, 1e-6 * std::max(1.0, std::fabs(d2)));
      }
    }
  }
  // 15 records for L = 1, Kmax = 4: a 16th changes nothing.
  std::vector<char> other = vb;
  const double odd = 9.0;
  // Byte 8 is the second double of a record, and index 15 is the 16th record.
  std::memcpy(other.data() + 48 * 15 + 8, &odd, 8);
  std::vector<double> w(len);
  qm_Riiiij(w.data(), xi, xj, other.data(), avb, bvb, 30.0, L, 4, 0);
  EXPECT_EQ(w, v0);
  // Index 14 is the last record that counts, so the same change there must show in the tensor.
  std::memcpy(other.data() + 48 * 14 + 8, &odd, 8);
  qm_Riiiij(w.data(), xi, xj, other.data(), avb, bvb, 30.0, L, 4, 0);
  EXPECT_NE(w, v0);
  // Beyond the cut-off: zeros.
  qm_Riiiij(w.data(), xi, xj, vb.data(), avb, bvb, 1.0, L, 4, 0);
  // w still holds the tensor from the call before, so the zeros have to be written and not merely
  // left in place. The atoms are about 2.05 apart, beyond the cut-off of 1.0.
  for (double x : w) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv::one_centre_tensors_test
