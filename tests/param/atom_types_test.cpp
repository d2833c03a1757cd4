// Atom-type statistics: the type table against hand-sorted entries, class
// names of families with equal layer counts, and the charge texts of the
// labels (integers, halves, other values; what does not fit a label), the
// charge groups at their tolerance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "param/atom_types.hpp"
#include "param/charge_statistics.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// A signature: the centre (layer 0, next = bonds) then records by layer.
std::vector<EnvRecord> sig(int z, std::vector<EnvRecord> rest) {
  int bonds = 0;
  for (const EnvRecord& r : rest) bonds += r.layer == 1 ? 1 : 0;
  rest.insert(rest.begin(), EnvRecord{0, z, 0, 0, bonds});
  rest.push_back({-1, -1, -1, -1, -1});
  return rest;
}

TEST(AtomTypes, ClassNamesNumberFamiliesOfEqualCounts) {
  // Three carbons with 1 neighbour and 1 atom two bonds away but different
  // records, a carbon with other counts between them, a lone helium, an
  // oxygen whose second layer is empty.
  const std::vector<std::vector<EnvRecord>> s = {
      sig(6, {{1, 1, 1, 0, 0}, {2, 1, 1, 0, 0}}), sig(6, {{1, 8, 1, 0, 1}, {2, 1, 1, 0, 0}}),
      sig(6, {{1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}), sig(6, {{1, 7, 1, 0, 1}, {2, 6, 1, 0, 0}}),
      sig(2, {}),                                 sig(8, {{1, 1, 1, 0, 0}})};
  std::vector<const EnvRecord*> p;
  for (const auto& v : s) p.push_back(v.data());
  std::vector<AtomTypeEntry> out(p.size());
  const int longest = abt_sc(out.data(), p.data(), static_cast<int>(p.size()), 2);
  const char* want[] = {"C:1:1|1", "C:1:1|2", "C:2", "C:1:1|3", "He:0", "O:1"};
  for (size_t c = 0; c < p.size(); ++c) {
    EXPECT_STREQ(out[c].label, want[c]) << c;
    EXPECT_EQ(out[c].z, s[c][0].z);
  }
  EXPECT_EQ(longest, 7);
}

TEST(AtomTypes, NamesRefusedBeyondTheirDepthOrLength) {
  std::vector<EnvRecord> deep = sig(6, {{1, 1, 1, 0, 0}, {3, 1, 1, 0, 0}});
  const EnvRecord* p = deep.data();
  AtomTypeEntry out{};
  QV_EXPECT_STOP(abt_sc(&out, &p, 1, 2), "m=3!");
  // Twelve layers of ten atoms: "C" and twelve ":10" are 37 characters.
  std::vector<EnvRecord> wide;
  for (int l = 1; l <= 12; ++l)
    for (int k = 0; k < 10; ++k) wide.push_back({l, 1, 1, 0, 0});
  wide = sig(6, wide);
  p = wide.data();
  QV_EXPECT_STOP(abt_sc(&out, &p, 1, 12), "longer than 31");
}

TEST(AtomTypes, TypeTableFindsOrAppendsCutLabels) {
  // Labels 40 bytes apart, the first longer than a table label.
  const int w = 40;
  std::vector<char> labels(4 * w, 0);
  const std::string longl(35, 'x');
  std::memcpy(&labels[0], longl.data(), longl.size());
  std::memcpy(&labels[w], "OH", 2);
  std::memcpy(&labels[3 * w], longl.data(), longl.size());
  const int32_t Z[4] = {6, 8, 1, 6};
  std::vector<AtomTypeEntry> table(8);
  int32_t index[4];
  int nt = abt_sqm(index, table.data(), labels.data(), Z, w, 0, 4);
  EXPECT_EQ(nt, 3);
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[1], 1);
  EXPECT_EQ(index[2], 2);
  EXPECT_EQ(index[3], 0);
  EXPECT_EQ(std::strlen(table[0].label), 31u);
  // The same atoms again add nothing.
  EXPECT_EQ(abt_sqm(nullptr, table.data(), labels.data(), Z, w, nt, 4), 3);
  // Order: atomic number first, then the label.
  AtomTypeEntry a{"b", 1}, b{"a", 6}, c{"b", 6};
  EXPECT_EQ(abt_sq_cmp(&a, &b), -1);
  EXPECT_EQ(abt_sq_cmp(&c, &b), 1);
  EXPECT_EQ(abt_sq_cmp(&c, &c), 0);
}

TEST(AtomTypes, ChargeTexts) {
  struct Case {
    double x;
    std::string text;
  } cases[] = {{1.0, "+1"},
               {-2.0, "-2"},
               {0.0, "0"},
               {-0.5, "-1/2"},
               {1.5, "+3/2"},
               {0.3, "  0.299999999999999988897769754"},  // %31.27lf of the double nearest 0.3
               {-99.25, "-99.250000000000000000000000000"}};
  for (const Case& c : cases) {
    char label[32] = {};
    abt_snq(label, 32, c.x);
    EXPECT_EQ(std::string(label), c.text) << c.x;
  }
  char kept[32] = "N3";
  abt_snq(kept, 32, 1.0);
  EXPECT_STREQ(kept, "N3");
  char big[32] = {};
  QV_EXPECT_STOP(abt_snq(big, 32, 1000.25), "1000.25");
  QV_EXPECT_STOP(abt_snq(big, 32, -100.25), "-100.25");
}

TEST(AtomTypes, ChargeGroupsCutAtTheTolerance) {
  // Neighbours closer than 2^-20 stay together, 2^-20 apart they separate;
  // indices ascend within each group.
  const double t = kChargeTol;
  const double v[] = {0.5, -1.0, 0.5 + 0.5 * t, 0.5 + 0.9 * t, -1.0};
  int32_t order[5], bounds[6];
  ASSERT_EQ(mol_nq_po(v, order, bounds, 5, t), 2);
  const int32_t want_order[] = {1, 4, 0, 2, 3}, want_bounds[] = {0, 2, 5};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(order[k], want_order[k]) << k;
  for (int g = 0; g < 3; ++g) EXPECT_EQ(bounds[g], want_bounds[g]) << g;
  const double w[] = {0.0, t};
  ASSERT_EQ(mol_nq_po(w, order, bounds, 2, t), 2);
  ASSERT_EQ(mol_nq_po(w, order, bounds, 1, t), 1);
  EXPECT_EQ(bounds[1], 1);
}

}  // namespace
}  // namespace qv
