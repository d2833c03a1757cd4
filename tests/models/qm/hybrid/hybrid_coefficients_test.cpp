// Orbital coefficients B C over the sparse orbital-by-atom layout on three
// atoms (2, 1, 3 functions) and three groups spanning them: the patterns,
// the blocks against the dense product of each orbital, one orbital per row
// with unit blocks (the eigenvectors scattered), and the chain rule against
// central differences of sum <Y, B C> (bilinear: exact).
#include "models/qm/hybrid/hybrid_coefficients.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qv::hybrid_coefficients_test {
namespace {

using Vec = std::vector<double>;
// Atom D owns functions kOff[D] to kOff[D + 1] - 1: 0 and 1 on atom 0, 2 on atom 1, 3 to 5 on atom
// 2.
const std::vector<int32_t> kOff{0, 2, 3, 6};
// Group 0 holds functions 0, 2, 3, group 1 holds 1, 4 and group 2 holds 5. Orbitals are numbered
// through the groups, so orbitals 3 and 4 belong to group 1.
const std::vector<int32_t> kMembers{0, 2, 3, 1, 4, 5}, kGroups{0, 3, 5, 6};
const std::vector<int32_t> kAtomLists{0, 1, 2, 0, 2, 2}, kAtomListOff{0, 3, 5, 6};
// Row r of the atom layout holds orbitals 0 3, 1, or 2 4 5. The order differs from the orbital
// numbers, so mixing up a list position and an orbital shows.
const std::vector<int32_t> kList{0, 3, 1, 2, 4, 5}, kListOff{0, 2, 3, 6};

int atom(int h) { return h < 2 ? 0 : h < 3 ? 1 : 2; }

// The pointers in p refer to the buffers inside b. Moving a Sparse keeps them valid, but a copy
// would still point at the source's blocks.
struct Sparse {
  std::vector<int32_t> cols, rows;
  std::vector<Vec> b;
  std::vector<double*> p;
};

Sparse layout(bool by_atom) {
  Sparse s;
  const int R = by_atom ? 3 : 6;
  s.rows.assign(R + 1, 0);
  if (by_atom) {
    // The first call, with null columns, yields the row starts. Their last entry sizes cols for
    // the second call.
    qm_kCnm(nullptr, s.rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kList.data(),
            kListOff.data(), R, 3);
    s.cols.assign(s.rows[R], -1);
    qm_kCnm(s.cols.data(), s.rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kList.data(),
            kListOff.data(), R, 3);
  } else {
    qm_kCnm1(nullptr, s.rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kList.data(), R, 3);
    s.cols.assign(s.rows[R], -1);
    qm_kCnm1(s.cols.data(), s.rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kList.data(), R, 3);
  }
  for (int r = 0; r < R; ++r)
    for (int e = s.rows[r]; e < s.rows[r + 1]; ++e) {
      const int nr = by_atom ? kListOff[r + 1] - kListOff[r] : 1;
      // The filler 7.0 is no expected value, so an element left unwritten or added to would fail
      // the comparison.
      s.b.push_back(Vec(nr * (kOff[s.cols[e] + 1] - kOff[s.cols[e]]), 7.0));
    }
  for (Vec& v : s.b) s.p.push_back(v.data());
  return s;
}

struct Dense {
  std::vector<Vec> b;
  std::vector<double*> p;
  // One square block per size, stored by columns: B has one per atom (2, 1, 3 functions give 4, 1,
  // 9), C one per group (3, 2, 1 members give 9, 4, 1).
  explicit Dense(const std::vector<int>& sizes) {
    for (int n : sizes) b.push_back(Vec(n, 0.0));
    for (Vec& v : b) p.push_back(v.data());
  }
};

// Orbital p over all functions.
Vec orbital(const Dense& B, const Dense& C, int p) {
  int g = 0;
  while (kGroups[g + 1] <= p) ++g;
  const int c = p - kGroups[g], m = kGroups[g + 1] - kGroups[g];
  Vec x(6, 0.0);
  for (int s = 0; s < m; ++s) {
    const int h = kMembers[kGroups[g] + s], D = atom(h), nD = kOff[D + 1] - kOff[D], local = h - kOff[D];
    // Member s of the group picks column local of its atom's block, weighted by C(s, c). For p =
    // 4: g = 1, c = 1, m = 2; function 1 adds C[2] times column 1 of atom 0, function 4 adds C[3]
    // times column 1 of atom 2.
    for (int a = 0; a < nD; ++a) x[kOff[D] + a] += C.b[g][s + c * m] * B.b[D][a + local * nD];
  }
  return x;
}

TEST(QmHybridCoefficients, BlocksOfTheProductAndTheChainRule) {
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense B({4, 1, 9}), C({9, 4, 1});
  for (Vec& v : B.b)
    for (double& x : v) x = u(g);
  for (Vec& v : C.b)
    for (double& x : v) x = u(g);
  Sparse s = layout(true);
  // Each row contains an orbital of group 0, which touches all three atoms, so the rows are full.
  EXPECT_EQ(s.rows, (std::vector<int32_t>{0, 3, 6, 9}));
  for (int e = 0; e < 9; ++e) EXPECT_EQ(s.cols[e], e % 3);
  qm_bCnm(s.p.data(), B.p.data(), C.p.data(), kOff.data(), s.cols.data(), s.rows.data(), kMembers.data(),
          kGroups.data(), kList.data(), kListOff.data(), 3, 3);
  for (int r = 0; r < 3; ++r)
    for (int t = 0; t < kListOff[r + 1] - kListOff[r]; ++t) {
      const Vec x = orbital(B, C, kList[kListOff[r] + t]);
      for (int e = s.rows[r]; e < s.rows[r + 1]; ++e) {
        const int D = s.cols[e], nD = kOff[D + 1] - kOff[D];
        // Blocks store one orbital after another: t is the place in the row's list, a the function
        // within atom D.
        for (int a = 0; a < nD; ++a) EXPECT_NEAR(s.b[e][t * nD + a], x[kOff[D] + a], 1e-14) << r << t << e;
      }
    }
  // The chain rule of sum <Y, B C>.
  Sparse y = layout(true);
  for (Vec& v : y.b)
    for (double& x : v) x = u(g);
  Dense GB({4, 1, 9}), GC({9, 4, 1}), dB({4, 1, 9}), dC({9, 4, 1});
  for (Vec& v : dB.b)
    for (double& x : v) x = u(g);
  for (Vec& v : dC.b)
    for (double& x : v) x = u(g);
  // y was built by the same layout as s, so its blocks match the entries of s.cols and s.rows.
  qm_bGnm(GB.p.data(), GC.p.data(), B.p.data(), C.p.data(), y.p.data(), kOff.data(), s.cols.data(), s.rows.data(),
          kMembers.data(), kGroups.data(), kList.data(), kListOff.data(), 3, 3);
  auto value = [&](double h) {
    Dense Bh(B), Ch(C);
    // The copied pointers still refer to the blocks of B and C, so they are rebuilt before the
    // kernel reads the shifted copies.
    Bh.p.clear(), Ch.p.clear();
    for (Vec& v : Bh.b) Bh.p.push_back(v.data());
    for (Vec& v : Ch.b) Ch.p.push_back(v.data());
    for (size_t i = 0; i < Bh.b.size(); ++i)
      for (size_t k = 0; k < Bh.b[i].size(); ++k) Bh.b[i][k] += h * dB.b[i][k];
    for (size_t i = 0; i < Ch.b.size(); ++i)
      for (size_t k = 0; k < Ch.b[i].size(); ++k) Ch.b[i][k] += h * dC.b[i][k];
    Sparse t = layout(true);
    qm_bCnm(t.p.data(), Bh.p.data(), Ch.p.data(), kOff.data(), t.cols.data(), t.rows.data(), kMembers.data(),
            kGroups.data(), kList.data(), kListOff.data(), 3, 3);
    double v = 0.0;
    for (size_t e = 0; e < t.b.size(); ++e)
      for (size_t k = 0; k < t.b[e].size(); ++k) v += y.b[e][k] * t.b[e][k];
    return v;
  };
  double got = 0.0;
  for (size_t i = 0; i < GB.b.size(); ++i)
    for (size_t k = 0; k < GB.b[i].size(); ++k) got += GB.b[i][k] * dB.b[i][k];
  for (size_t i = 0; i < GC.b.size(); ++i)
    for (size_t k = 0; k < GC.b[i].size(); ++k) got += GC.b[i][k] * dC.b[i][k];
  // No truncation error limits the step; rounding is about 1e-16 / 1e-3 = 1e-13 for values near
  // one, below the tolerance.
  const double h = 1e-3;
  // Bilinear: the central difference is exact up to the h^2 term of the
  // product dB dC, which the difference cancels.
  EXPECT_NEAR(got, (value(h) - value(-h)) / (2 * h), 1e-11);
}

TEST(QmHybridCoefficients, OneOrbitalPerRowOverUnitBlocks) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense B({4, 1, 9}), C({9, 4, 1});
  // The lists have the lengths already held (4, 1, 9), so the storage that B.p points at is
  // reused.
  B.b[0] = {1, 0, 0, 1}, B.b[1] = {1}, B.b[2] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (Vec& v : C.b)
    for (double& x : v) x = u(g);
  Sparse s = layout(false);
  // Row lengths are the atom counts of each orbital's group: 3, 2, 3, 3, 2, 1, which add up to 14.
  EXPECT_EQ(s.rows, (std::vector<int32_t>{0, 3, 5, 8, 11, 13, 14}));  // orbitals 0 3 1 2 4 5
  qm_bCnm1(s.p.data(), B.p.data(), C.p.data(), kOff.data(), s.cols.data(), s.rows.data(), kMembers.data(),
           kGroups.data(), kList.data(), 6, 3);
  for (int r = 0; r < 6; ++r) {
    const int p = kList[r];
    int grp = 0;
    while (kGroups[grp + 1] <= p) ++grp;
    const int c = p - kGroups[grp], m = kGroups[grp + 1] - kGroups[grp];
    Vec want(6, 0.0);
    // Column c of the group's block lands on its members. Row 1 is orbital 3, so want[1] = C[0]
    // and want[4] = C[1] of group 1.
    for (int q = 0; q < m; ++q) want[kMembers[kGroups[grp] + q]] = C.b[grp][q + c * m];
    for (int e = s.rows[r]; e < s.rows[r + 1]; ++e) {
      const int D = s.cols[e];
      // Functions on a stored atom but outside the group must come out as zero, here 0, 3 and 5
      // for orbital 3.
      for (int a = 0; a < kOff[D + 1] - kOff[D]; ++a) EXPECT_NEAR(s.b[e][a], want[kOff[D] + a], 1e-15);
    }
  }
}

}  // namespace
}  // namespace qv::hybrid_coefficients_test
