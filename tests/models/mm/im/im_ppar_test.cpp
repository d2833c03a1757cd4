// The IM selectors: each form binds the double worked out from the block
// layout by hand, keys are cleared, and the result names the first name that
// is no selector, the first one included.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/im/im_fixture.hpp"

namespace qv::im_ppar_test {
namespace {

using namespace im_test;

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1.0;
  for (int32_t& k : p.keys) k = 7;
  std::strncpy(p.name, name, sizeof p.name);
  return p;
}

TEST(ImPpar, SelectorsBindTheirDoubles) {
  auto b = read_text(kWaterIon);  // water R = 2, ion R = 1
  ASSERT_EQ(b->count, 2);
  ImData* d = b.get();
  struct Row {
    const char* name;
    const double* want;
  };
  const Row rows[] = {
      {"c[water]1", &d->frag[0].c[0]},
      {"d[water]2", &d->frag[0].d[1]},
      {"a[ion]1", &d->frag[1].a[0]},
      {"b[water]2 trailing text", &d->frag[0].b[1]},
      {"b[water:water]3", &d->pair[0][2]},
      {"b[water:ion]2", &d->pair[1][1]},
      {"b[ion:water]1", &d->pair[1][0]},
      {"b[ion:ion]1", &d->pair[im_pair_index(1, 1)][0]},
  };
  std::vector<FitParameter> p;
  for (const Row& r : rows) p.push_back(named(r.name));
  ASSERT_EQ(im_ppar(p.data(), d, static_cast<int>(p.size())), static_cast<int>(p.size()));
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].value, rows[i].want) << rows[i].name;
    for (int32_t k : p[i].keys) EXPECT_EQ(k, -1);
    EXPECT_EQ(p[i].scale, 1.0);
  }
  // The bound double is the block's own: a move through it is seen by the model.
  *p[0].value += 0.25;
  EXPECT_DOUBLE_EQ(d->frag[0].c[0], -0.834 + 0.25);
  EXPECT_EQ(im_ppar(p.data(), d, 0), 0);
}

TEST(ImPpar, InvalidSelectorsAreReportedByPosition) {
  auto b = read_text(kWaterIon);
  const char* bad[] = {
      "c[water]0",       // row 0
      "c[water]3",       // past R
      "e[water]1",       // no such column
      "cc[water]1",      // two letters
      "c[water]",        // no number
      "c[water]x",       // no number
      "c[steam]1",       // no such fragment
      "c[water:ion]1",   // pair form needs b
      "b[water:ion]3",   // past R_water R_ion = 2
      "b[water:water]4", // past 3
      "b[water]1:",      // colon after the bracket
      "b[water:ion",     // no closing bracket
      "water",           // no bracket
      "[water]1",        // no letter
  };
  for (const char* name : bad) {
    FitParameter p[3] = {named(name), named("c[water]1"), named("c[water]2")};
    EXPECT_EQ(im_ppar(p, b.get(), 3), -1) << name;  // told from an empty list
    FitParameter q[3] = {named("c[water]1"), named("c[ion]1"), named(name)};
    EXPECT_EQ(im_ppar(q, b.get(), 3), -3) << name;
    EXPECT_EQ(q[1].value, &b->frag[1].c[0]);  // the ones before stay bound
  }
  // A name filling all 32 bytes without a terminator is read to its end.
  FitParameter full = named("");
  std::memcpy(full.name, "c[water]1                       ", 32);
  EXPECT_EQ(im_ppar(&full, b.get(), 1), 1);
}

}  // namespace
}  // namespace qv::im_ppar_test
