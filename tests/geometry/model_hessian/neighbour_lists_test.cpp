// Neighbour lists against the plain definition (every pair tested), and the
// edge cases: pairs exactly at the sum of the radii, isolated atoms, one
// atom, diagonally adjacent cells, all radii zero, the MM0 pair table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0_data/mm0_data.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class NeighbourLists : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
};

using Rows = std::vector<std::vector<int32_t>>;

// Every pair tested: strict (d^2 < (Ri + Rj)^2) or inclusive.
Rows definition(const std::vector<double>& xyz, const std::vector<double>& r, bool self, bool inclusive) {
  const int n = static_cast<int>(r.size());
  Rows rows(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j) {
        if (self) rows[i].push_back(i);
        continue;
      }
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * i + c] - xyz[3 * j + c], 2);
      const double s = (r[i] + r[j]) * (r[i] + r[j]);
      if (inclusive ? d2 <= s : d2 < s) rows[i].push_back(j);
    }
  return rows;
}

Rows cell_list(const std::vector<double>& xyz, const std::vector<double>& r, int self) {
  const int n = static_cast<int>(r.size());
  std::vector<int32_t> offsets(n + 1);
  const int total = Krr_n1(nullptr, offsets.data(), xyz.data(), r.data(), n, self);
  EXPECT_EQ(offsets[n], total);
  std::vector<int32_t> columns(total + 1);
  EXPECT_EQ(Krr_n1(columns.data(), offsets.data(), xyz.data(), r.data(), n, self), total);
  Rows rows(n);
  for (int i = 0; i < n; ++i) rows[i].assign(columns.begin() + offsets[i], columns.begin() + offsets[i + 1]);
  return rows;
}

Rows pair_list(const std::vector<double>& xyz, const std::vector<double>& r) {
  const int n = static_cast<int>(r.size());
  std::vector<int32_t> offsets(n + 1, -5);
  const int total = Krr_n2(nullptr, offsets.data(), xyz.data(), r.data(), n);
  int lengths = 0;
  for (int i = 0; i < n; ++i) lengths += offsets[i];
  EXPECT_EQ(lengths, total);
  EXPECT_EQ(offsets[n], -5);  // not written by the count call
  std::vector<int32_t> columns(total + 1);
  Krr_n2(columns.data(), offsets.data(), xyz.data(), r.data(), n);
  EXPECT_EQ(offsets[n], total);
  Rows rows(n);
  for (int i = 0; i < n; ++i) rows[i].assign(columns.begin() + offsets[i], columns.begin() + offsets[i + 1]);
  return rows;
}

// A cloud of n points in a box of side s with radii between 0.3 and 1.3.
void cloud(int n, double s, std::vector<double>& xyz, std::vector<double>& r) {
  xyz.resize(3 * n);
  r.resize(n);
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int k = 0; k < 3 * n; ++k) xyz[k] = s * next();
  for (int k = 0; k < n; ++k) r[k] = 0.3 + next();
}

TEST_F(NeighbourLists, CellListsMatchTheDefinition) {
  std::vector<double> xyz, r;
  for (int n : {2, 17, 300}) {
    cloud(n, 12.0, xyz, r);
    for (int self : {0, 1}) EXPECT_EQ(cell_list(xyz, r, self), definition(xyz, r, self != 0, false)) << n;
    EXPECT_EQ(pair_list(xyz, r), definition(xyz, r, true, true)) << n;
  }
}

TEST_F(NeighbourLists, EdgeCases) {
  // Two atoms exactly at R_i + R_j: neighbours only in the inclusive list.
  const std::vector<double> two = {0, 0, 0, 1.5, 0, 0}, r2 = {0.5, 1.0};
  EXPECT_EQ(cell_list(two, r2, 0), (Rows{{}, {}}));
  EXPECT_EQ(pair_list(two, r2), (Rows{{0, 1}, {0, 1}}));
  // An isolated atom: empty without self, itself with self; the pair list always lists it.
  const std::vector<double> far = {0, 0, 0, 50, 0, 0}, r1 = {1.0, 1.0};
  EXPECT_EQ(cell_list(far, r1, 0), (Rows{{}, {}}));
  EXPECT_EQ(cell_list(far, r1, 1), (Rows{{0}, {1}}));
  EXPECT_EQ(pair_list(far, r1), (Rows{{0}, {1}}));
  // One atom.
  const std::vector<double> one = {3, 4, 5}, ro = {1.0};
  EXPECT_EQ(cell_list(one, ro, 1), (Rows{{0}}));
  EXPECT_EQ(cell_list(one, ro, 0), (Rows{{}}));
  EXPECT_EQ(pair_list(one, ro), (Rows{{0}}));
  // Diagonally adjacent cells (edge 2): every sign combination of x and y.
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) {
      const std::vector<double> diag = {0, 0, 0, sx * 1.05, sy * 1.05, 1.05}, rd = {1.0, 1.0};
      EXPECT_EQ(cell_list(diag, rd, 0), (Rows{{1}, {0}})) << sx << " " << sy;
    }
  // Every radius 0: one cell, every pair tested, none kept.
  const std::vector<double> pts = {0, 0, 0, 0.1, 0, 0, 5, 5, 5}, rz = {0, 0, 0};
  EXPECT_EQ(cell_list(pts, rz, 1), (Rows{{0}, {1}, {2}}));
  EXPECT_EQ(cell_list(pts, rz, 0), (Rows{{}, {}, {}}));
}

TEST_F(NeighbourLists, Mm0PairTable) {
  // Three types, two bond kinds; type radii 1, 2, 0.
  const double radius[3] = {1.0, 2.0, 0.0};
  std::vector<int32_t> pair(3 * 3 * 2, -1);
  pair[(0 * 3 + 1) * 2 + 1] = 4;  // types 0-1 bonded by kind 1
  pair[(1 * 3 + 0) * 2 + 1] = 4;
  const Mm0Data data{3, 2, nullptr, radius, pair.data(), {0, 0, 0}};
  const std::vector<double> xyz = {0, 0, 0, 4, 0, 0, 1.2, 0, 0, 0, 9, 0};
  const std::vector<int32_t> types = {0, 1, 0, 2};
  // Without bonds: partners within the mean radius; type 2 with type 2 would have no limit.
  std::vector<int32_t> list(4 * 4, 7);
  EXPECT_EQ(mm0_Krr(nullptr, nullptr, nullptr, nullptr, xyz.data(), types.data(), &data, 0, 0, 4), 0);
  EXPECT_EQ(mm0_Krr(list.data(), nullptr, nullptr, nullptr, xyz.data(), types.data(), &data, 4, 0, 4), 0);
  // atom 0 (type 0): atom 1 at 4 > 1.5 no, atom 2 at 1.2 <= 1.0? no, atom 3 at 9 > 0.5 no.
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 4), (std::vector<int32_t>{-1, -1, -1, -1}));
  // No atom is within the mean radius of any other.
  // With a bond 0-1 of kind 1 (a bonded term) and 0-2 of kind 0 (none: a distance partner).
  const std::vector<int32_t> bonded = {1, 2, -1, 0, -1, -1, 0, -1, -1, -1, -1, -1};
  const std::vector<int32_t> kinds_in = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int32_t> kinds(16, 9);
  mm0_Krr(list.data(), kinds.data(), bonded.data(), kinds_in.data(), xyz.data(), types.data(), &data, 4, 3, 4);
  EXPECT_EQ(list[0], 1);  // the bonded partner with its kind first
  EXPECT_EQ(kinds[0], 1);
  EXPECT_EQ(list[1], -1);  // atom 2 (no bonded term, 1.2 > 1.0) is no partner
  EXPECT_EQ(kinds[1], 0);
  EXPECT_EQ(list[4], 0);  // atom 1 lists atom 0 through the bond
  EXPECT_EQ(kinds[4], 1);
  // A zero mean radius lists every atom.
  const double zero[3] = {0, 0, 0};
  const Mm0Data open{3, 2, nullptr, zero, pair.data(), {0, 0, 0}};
  EXPECT_EQ(mm0_Krr(list.data(), nullptr, nullptr, nullptr, xyz.data(), types.data(), &open, 4, 0, 4), 3);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 4), (std::vector<int32_t>{1, 2, 3, -1}));
}

}  // namespace
}  // namespace qv
