// The domain division on hand-worked cases (the split rule's exact tie, more
// domains than atoms, a heavy atom at either end or alone over three
// domains), the sign and order of the principal-axis sort, the nested
// division of one domain's slice, the weight balance on random molecules
// (each cut within half the heaviest atom of its share) and the printed
// "$molecule" group.
#include "models/qm/domains/domain_division.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

struct Division {
  std::vector<int32_t> owner, order, offsets;
};

Division divide(const std::vector<double>& xyz, const std::vector<int32_t>& w, int m, int owner_base = 0,
                int offset_base = 0) {
  const int n = static_cast<int>(w.size());
  Division d{std::vector<int32_t>(n, -7), std::vector<int32_t>(n, -7), std::vector<int32_t>(m + 1, -7)};
  qm_mdiv(d.owner.data(), d.order.data(), d.offsets.data(), w.data(), xyz.data(), n, m, 0, owner_base, offset_base);
  return d;
}

std::vector<double> on_x(int n) {
  std::vector<double> xyz(3 * n, 0.0);
  for (int a = 0; a < n; ++a) xyz[3 * a] = a;
  return xyz;
}

// Hand-worked divisions of atoms on the x axis: the order and offsets.
TEST(QmDomainDivision, HandWorkedCases) {
  arena();
  struct Case {
    const char* what;
    std::vector<int32_t> w;
    int m;
    std::vector<int32_t> order, offsets;
  };
  const std::vector<Case> cases = {
      {"one domain", {3, 1, 4}, 1, {0, 1, 2}, {0, 3}},
      {"tie stays low", {1, 1, 1}, 2, {0, 1, 2}, {0, 2, 3}},
      {"more domains than atoms", {1, 1}, 4, {0, 1}, {0, 1, 2, 2, 2}},
      {"heavy atom last", {1, 1, 1, 1, 16}, 2, {0, 1, 2, 3, 4}, {0, 4, 5}},
      {"heavy atom first", {16, 1, 1, 1, 1}, 2, {0, 1, 2, 3, 4}, {0, 1, 5}},
      {"one atom, three domains", {5}, 3, {0}, {0, 1, 1, 1}},
      {"heavy first of three domains", {16, 1, 1}, 3, {0, 1, 2}, {0, 1, 2, 3}},
      {"two atoms, six domains", {1, 1}, 6, {0, 1}, {0, 1, 2, 2, 2, 2, 2}},
      {"no atoms", {}, 3, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.w.size());
    const Division d = divide(on_x(n), c.w, c.m);
    EXPECT_EQ(d.order, c.order) << c.what;
    EXPECT_EQ(d.offsets, c.offsets) << c.what;
    for (int dom = 0; dom < c.m; ++dom)
      for (int p = c.offsets[dom]; p < c.offsets[dom + 1]; ++p) EXPECT_EQ(d.owner[c.order[p]], dom) << c.what;
  }
}

TEST(QmDomainDivision, BasesAndKeptOrder) {
  arena();
  // Bases shift owners and offsets; n = 0 writes no owner entry.
  const Division d = divide(on_x(3), {1, 1, 1}, 2, 5, 10);
  EXPECT_EQ(d.owner, (std::vector<int32_t>{5, 5, 6}));
  EXPECT_EQ(d.offsets, (std::vector<int32_t>{10, 12, 13}));
  int32_t owner = -7, offs[3] = {-1, -1, -1};
  qm_mdiv(&owner, nullptr, offs, nullptr, nullptr, 0, 2, 0, 0, 4);
  EXPECT_EQ(owner, -7);
  EXPECT_EQ(offs[0], 4);
  EXPECT_EQ(offs[2], 4);

  // Nested: the slice {1, 3, 4} of six atoms on x divided again into two
  // sub-domains with owner base 2 and offset base 3; the others untouched.
  const std::vector<double> xyz = on_x(6);
  const std::vector<int32_t> w(6, 1);
  std::vector<int32_t> own(6, -1), order = {0, 2, 5, 4, 1, 3}, sub(3);
  qm_mdiv(own.data(), order.data() + 3, sub.data(), w.data(), xyz.data(), 3, 2, 1, 2, 3);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 5, 1, 3, 4}));
  EXPECT_EQ(sub, (std::vector<int32_t>{3, 5, 6}));
  EXPECT_EQ(own, (std::vector<int32_t>{-1, 2, -1, 2, 3, -1}));
}

// Atoms at t u along u = (1, -2, 0.5): the axis is -u (largest component
// positive), so the sort runs from the largest t down, whatever the start.
TEST(QmDomainDivision, PrincipalAxisSort) {
  arena();
  const double t[6] = {0.3, -1.2, 2.5, 0.9, -0.4, 1.7};
  std::vector<double> xyz(18);
  for (int a = 0; a < 6; ++a) xyz[3 * a] = t[a], xyz[3 * a + 1] = -2 * t[a], xyz[3 * a + 2] = 0.5 * t[a];
  std::vector<int32_t> list = {4, 0, 5, 1, 3, 2};
  qm_mzsort(list.data(), xyz.data(), 6);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 5, 3, 0, 4, 1}));
  // A sub-list sorts its own atoms only.
  std::vector<int32_t> two = {1, 2};
  qm_mzsort(two.data(), xyz.data(), 2);
  EXPECT_EQ(two, (std::vector<int32_t>{2, 1}));
}

// Random molecules: every atom in one domain, the order a permutation
// ascending within domains, and a two-way cut within half the heaviest atom
// of half the weight; deeper cuts within that per level.
TEST(QmDomainDivision, BalanceOnRandomMolecules) {
  arena();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> pos(-12.0, 12.0);
  std::uniform_int_distribution<int> wt(1, 16);
  for (int trial = 0; trial < 6; ++trial) {
    const int n = 30 + 7 * trial;
    std::vector<double> xyz(3 * n);
    std::vector<int32_t> w(n);
    for (double& x : xyz) x = pos(gen);
    for (int32_t& x : w) x = wt(gen);
    const double W = std::accumulate(w.begin(), w.end(), 0.0), wmax = *std::max_element(w.begin(), w.end());
    for (int m = 1; m <= 8; ++m) {
      const Division d = divide(xyz, w, m);
      std::vector<int32_t> seen(d.order);
      std::sort(seen.begin(), seen.end());
      for (int a = 0; a < n; ++a) ASSERT_EQ(seen[a], a);
      ASSERT_EQ(d.offsets[0], 0);
      ASSERT_EQ(d.offsets[m], n);
      const int levels = static_cast<int>(std::ceil(std::log2(m)));
      for (int dom = 0; dom < m; ++dom) {
        double Wd = 0.0;
        for (int p = d.offsets[dom]; p < d.offsets[dom + 1]; ++p) {
          EXPECT_EQ(d.owner[d.order[p]], dom);
          if (p > d.offsets[dom]) {
            EXPECT_LT(d.order[p - 1], d.order[p]);
          }
          Wd += w[d.order[p]];
        }
        EXPECT_LE(std::fabs(Wd - W / m), levels * wmax / 2 + 1e-9) << "m=" << m << " domain " << dom;
      }
    }
  }
}

TEST(QmDomainDivision, PrintsMoleculeGroup) {
  arena();
  const std::vector<double> xyz = {0, 0, 0, 1.5, 0, 0, 3, 0.25, 0};
  const std::vector<int32_t> Z = {8, 1, 1}, order = {0, 2, 1}, offs = {0, 1, 3};
  testing::internal::CaptureStdout();
  qm_mdiv_prn(xyz.data(), Z.data(), order.data(), offs.data(), nullptr, 2);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "$molecule\n unit=b\n cartesian\n"
            "  8   0.00000000   0.00000000   0.00000000\n/\n"
            "  1   3.00000000   0.25000000   0.00000000\n"
            "  1   1.50000000   0.00000000   0.00000000\n$end\n");
}

}  // namespace
}  // namespace qv
