// The MM0 selectors: every section binds the real its text row gave (plain
// and variant bonds and pairs, bo, a triple about its centre, a star, a
// torsion, the r0 line), the "@" names give the keys, and names that bind
// nothing are reported by position, the first one included.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fit.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Types O (also "@8"), H, C (test values, not physical).
const char* kFit = R"($mm0data
# test values, not physical
model eq 8 nv 2 vmm 1
r0 1.5 2.5 3.5
type
O = Ow = @8
H
C
atom { e cq r0 h11 }
O 0.1 0.2 3.0 0.5
H 0.3 0.4 2.0 0
C 0.5 0.6 2.5 0
bond { bn qb q0r kvb }
H 0 O 1.0 0.33333 0.25 3
O 0 C 2.0 0.3334 0.5 0
O 1 H 1.5 0 0.75 4
pair { aru ur }
H 0 O 1.0 2.0
O 2 H 3.0 4.0
bo { rbo0 }
O 0 H 1.1
uc { u0s dus }
H 0 O 0 C 1.0 0.5
qc { q0s dqs }
C 0 O 0 H 2.0 0.7
et { h0t }
H 0 H 0 C 0 O 1.0
uz { u0z cuz duz }
C 0 O 0 H 0 H 1.0 2.0 3.0
$end
)";

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1.0;
  std::strncpy(p.name, name, sizeof p.name);
  return p;
}

TEST(Mm0Fit, SelectorsBindTheValuesOfTheText) {
  testing::internal::CaptureStdout();
  unsigned char* b = mm0_read(kFit);
  testing::internal::GetCapturedStdout();
  struct Row {
    const char* name;
    double value;
    int32_t key0;  // keys 0 and 1: the "@" number of the first type
  };
  const Row rows[] = {
      {"e(O)", 0.1, 8},
      {"r0(C)", 2.5, -1},
      {"cr0(1)", 2.5, -1},
      {"cr0(2)", 3.5, -1},
      {"bn(H,0,O)", 1.0, -1},
      {"bn(O,0,H)", 1.0, 8},
      {"q0r(O,0,C)", 0.5, 8},
      {"bn(O,1,H)", 1.5, 8},
      {"aru(H,0,O)", 1.0, -1},
      {"ur(O,2,H)", 4.0, 8},
      {"rbo0(H,0,O)", 1.1, -1},
      {"dus(H,0,O,0,C)", 0.5, -1},
      {"dus(C,0,O,0,H)", 0.5, -1},  // the same triple, ends in the other order
      {"q0s(C,0,O,0,H)", 2.0, -1},
      {"h0t(H,0,H,0,C,0,O)", 1.0, -1},
      {"duz(C,0,O,0,H,0,H)", 3.0, -1},
  };
  std::vector<FitParameter> p;
  for (const Row& r : rows) p.push_back(named(r.name));
  ASSERT_EQ(mm0_ppar(p.data(), b, static_cast<int>(p.size())), static_cast<int>(p.size()));
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(*p[i].value, rows[i].value) << rows[i].name;
    EXPECT_EQ(p[i].keys[0], rows[i].key0) << rows[i].name;
    EXPECT_EQ(p[i].keys[1], rows[i].key0) << rows[i].name;
  }
  // The O of the torsion's second place gives keys 2 and 3.
  EXPECT_EQ(p[15].keys[2], 8);
  EXPECT_EQ(p[15].keys[4], -1);
  const char* bad[] = {
      "",                     // empty
      "e",                    // no items
      "e()",                  // no items
      "zz(O)",                // no such column
      "kvb(H,0,O)",           // an integer column
      "e(X)",                 // no such type
      "e(O,0,H)",             // the atom table takes one item
      "bn(O)",                // bonds take three
      "bn(O,x,H)",            // variant not an integer
      "bn(O,5,H)",            // no such variant slot
      "rbo0(O,1,H)",          // bo rows have variant 0 only
      "h0s(H,0,O,0,C)",       // ec never given for that triple
      "cr0(3)",               // r0 has three values
      "e(O",                  // no closing bracket
      "h0t(H,0,H,0,C,0,O,1)", // eight items
  };
  for (const char* name : bad) {
    FitParameter q[2] = {named(name), named("e(O)")};
    EXPECT_EQ(mm0_ppar(q, b, 2), -1) << name;
    FitParameter r[2] = {named("e(O)"), named(name)};
    EXPECT_EQ(mm0_ppar(r, b, 2), -2) << name;
    EXPECT_NE(r[0].value, nullptr);
  }
  EXPECT_EQ(mm0_ppar(p.data(), b, 0), 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
