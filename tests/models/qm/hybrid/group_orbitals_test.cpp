// Group-level bookkeeping of the hybrid orbitals against hand-made cases:
// eigenpairs of the group matrices (C' H C diagonal, ascending), the
// occupation by energy and its summary, the per-group counts with the one
// inconsistency they refuse, the split of unmixed groups by atom, the
// localisation keeping each group's occupied and virtual densities,
// eigenvector-to-hybrid assignments and the order of the final orbitals.
#include "models/qm/hybrid/group_orbitals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

void group_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

TEST(QmGroupOrbitals, EigenpairsOccupationsAndCounts) {
  group_arena();
  std::mt19937 g(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::vector<int32_t> off{0, 3, 5}, owner{0, 0}, other{0, 1};
  std::vector<Vec> H{Vec(6), Vec(3)}, C{Vec(9), Vec(4)}, e{Vec(3), Vec(2)};
  for (Vec& h : H)
    for (double& x : h) x = u(g);
  const double* Hp[2] = {H[0].data(), H[1].data()};
  double* Cp[2] = {C[0].data(), C[1].data()};
  double* ep[2] = {e[0].data(), e[1].data()};
  qm_eCm(Cp, ep, Hp, off.data(), owner.data(), 2);
  for (int b = 0; b < 2; ++b) {
    const int m = off[b + 1] - off[b];
    for (int k = 1; k < m; ++k) EXPECT_LE(e[b][k - 1], e[b][k]);
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        double s = 0.0;
        for (int r = 0; r < m; ++r)
          for (int c = 0; c < m; ++c) {
            const int hi = std::max(r, c), lo = std::min(r, c);
            s += C[b][r + p * m] * H[b][hi * (hi + 1) / 2 + lo] * C[b][c + q * m];
          }
        EXPECT_NEAR(s, p == q ? e[b][p] : 0.0, 1e-12);
      }
  }
  qm_eCm(Cp, ep, Hp, off.data(), other.data(), 2);
  for (double x : C[1]) EXPECT_EQ(x, 0.0);

  // Occupation by energy over all groups, and the counts.
  const Vec en{-1.0, 0.2, 0.5, -0.7, 0.1};
  std::vector<int32_t> flags(5), counts(2);
  OrbitalEnergySummary s;
  qm_oem(flags.data(), &s, en.data(), 3, 5);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 0, 1, 1}));
  EXPECT_NEAR(s.Eo, -1.6, 1e-15);
  EXPECT_NEAR(s.Ev, 0.7, 1e-15);
  EXPECT_EQ(s.eo, 0.1);
  EXPECT_EQ(s.ev, 0.2);
  EXPECT_EQ(qm_nom(counts.data(), flags.data(), off.data(), 2), 0);
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
  const std::vector<int32_t> bad{1, 0, 1, 1, 1};  // an occupied level above a virtual one in group 0
  EXPECT_EQ(qm_nom(counts.data(), bad.data(), off.data(), 2), -1);
  std::vector<int32_t> ooff(3), voff(3);
  const std::vector<int32_t> full{3, 2};
  qm_novm(ooff.data(), voff.data(), off.data(), full.data(), 2);
  EXPECT_EQ(ooff, (std::vector<int32_t>{0, 3, 5}));
  EXPECT_EQ(voff, (std::vector<int32_t>{0, 0, 0}));
}

TEST(QmGroupOrbitals, UnmixedGroupsSplitByAtom) {
  // Atoms 0 .. 5 with two hybrids each: hybrid h on atom h / 2.
  const std::vector<int32_t> atoms{0, 2, 4, 6, 8, 10, 12};
  // Group 0: wholly occupied on atoms 3, 5, 3; group 1: mixed on atoms 0, 1;
  // group 2: wholly virtual on one atom.
  std::vector<int32_t> members{7, 10, 6, 0, 2, 4, 5}, offsets{0, 3, 5, 7, 0, 0, 0, 0};
  const std::vector<int32_t> counts{3, 1, 0};
  EXPECT_EQ(qm_no0rm(members.data(), offsets.data(), counts.data(), atoms.data(), 6, 3), 4);
  EXPECT_EQ(members, (std::vector<int32_t>{6, 7, 10, 0, 2, 4, 5}));
  EXPECT_EQ(std::vector<int32_t>(offsets.begin(), offsets.begin() + 5), (std::vector<int32_t>{0, 2, 3, 5, 7}));
  // Nothing to split: the count stays.
  std::vector<int32_t> m2{0, 2, 4, 5}, o2{0, 2, 4};
  const std::vector<int32_t> c2{1, 2};
  EXPECT_EQ(qm_no0rm(m2.data(), o2.data(), c2.data(), atoms.data(), 6, 2), 2);
  EXPECT_EQ(o2, (std::vector<int32_t>{0, 2, 4}));
}

TEST(QmGroupOrbitals, LocalisationKeepsTheDensities) {
  group_arena();
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int m = 4, o = 2;
  Vec H(10);
  for (double& x : H) x = u(g);
  Vec C(16), e(4);
  const std::vector<int32_t> off{0, 4}, owner{0}, counts{o};
  const double* Hp[1] = {H.data()};
  double* Cp[1] = {C.data()};
  double* ep[1] = {e.data()};
  qm_eCm(Cp, ep, Hp, off.data(), owner.data(), 1);
  auto density = [&](const Vec& X, int first, int count) {
    Vec D(16, 0.0);
    for (int k = first; k < first + count; ++k)
      for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) D[r + c * m] += X[r + k * m] * X[c + k * m];
    return D;
  };
  const Vec Do = density(C, 0, o), Dv = density(C, o, m - o);
  Vec L(C);
  double* Lp[1] = {L.data()};
  qm_locCm(Lp, off.data(), counts.data(), owner.data(), 1, 0x1p-20);
  const Vec Lo = density(L, 0, o), Lv = density(L, o, m - o);
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(Lo[k], Do[k], 1e-13);
    EXPECT_NEAR(Lv[k], Dv[k], 1e-13);
  }
  double before = 0.0, after = 0.0;
  for (int k = 0; k < 16; ++k) before += std::pow(C[k], 4), after += std::pow(L[k], 4);
  EXPECT_GE(after, before - 1e-14);
}

TEST(QmGroupOrbitals, AssignmentsAndOrder) {
  // Identity: orbital k on hybrid k; a permutation: the row of its element.
  const Vec I{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Vec Pm{0, 0.9, 0, 0, 0, -1, 0.8, 0, 0};  // column k's nonzero at rows 1, 2, 0
  std::vector<int32_t> a(3);
  qm_icnm(I.data(), a.data(), 3);
  EXPECT_EQ(a, (std::vector<int32_t>{0, 1, 2}));
  qm_icnm(Pm.data(), a.data(), 3);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 2, 0}));
  // Two groups, the second starting at position 3.
  const Vec I2{0, 1, 1, 0};
  const double* Cp[2] = {Pm.data(), I2.data()};
  const std::vector<int32_t> off{0, 3, 5}, owner{0, 0};
  std::vector<int32_t> assign(5);
  qm_iCnm(Cp, assign.data(), off.data(), owner.data(), 2);
  EXPECT_EQ(assign, (std::vector<int32_t>{1, 2, 0, 4, 3}));
  // Keys: the atoms of the assigned hybrids (two atoms: hybrids 0-2 and 3-4,
  // members in group order 0 1 2 3 4), then the order.
  const std::vector<int32_t> members{0, 1, 2, 3, 4}, atoms{0, 3, 5};
  std::vector<int32_t> key(5);
  qm_krcm(key.data(), assign.data(), members.data(), atoms.data(), 2);
  EXPECT_EQ(key, (std::vector<int32_t>{0, 0, 0, 1, 1}));
  const std::vector<int32_t> flags{1, 0, 1, 0, 1}, key2{1, 0, 1, 0, 0};
  std::vector<int32_t> occ(5), virt(5);
  EXPECT_EQ(qm_orcm(occ.data(), virt.data(), key2.data(), flags.data(), 5), 3);
  EXPECT_EQ(std::vector<int32_t>(occ.begin(), occ.begin() + 3), (std::vector<int32_t>{4, 0, 2}));
  EXPECT_EQ(std::vector<int32_t>(virt.begin(), virt.begin() + 2), (std::vector<int32_t>{1, 3}));
}

}  // namespace
}  // namespace qv
