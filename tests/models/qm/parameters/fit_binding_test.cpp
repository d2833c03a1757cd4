// Fit-parameter binding: every name form binds the double its "$qmdata"
// line filled (the values of the text below are the reference), records
// are addressed by the record format's literal offsets, the element keys
// follow the pair-class runs, and malformed names fail at their index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::ptr;

// Types 1 -> 0, 6 -> 1, 7 -> 2, 8 -> 3; classes 1 | 6 7 | 8.
constexpr const char* kSet = R"($qmdata
m 3 Ks*0.5,0.25 a ec fc uc
n 1 0 0 1
n 6 1 1 2 2
n ~7 1 0 2 3
n 8 1 1 2 4
rx 0.125
r0 6 1.4
una 1 0.1 0.2
aunb 6 0.3 0.4
unb 6 1 a 0.1 0.2 0.3 0.9
unb 1 6 b* 0.2 0.3 0.4 0.8 0.05
sd 0.5
sdb 1 6 a 1 2 3 4
ea 1 -0.5
f0 0.2
fa 6 0 -1.1
fa 6 1 -0.6
f2a 6 1 0.3
f1a 8 1 0.4
aeb 7 0.6
bub 1 0.7 0.8
aub 6 1 0.9 1.0
afb 1 0 1.1 1.2
ag6 8 1 0.9 1.0
agb 6 1 0.15
ag1b 8 1 0.25
aff 1 0 0.35
ga 6 1 1 1 1 2 0.45
g11a 8 1 0 1 0 1 0.65
ya 1 0 0 0 0 0 0.75
z10a 6 1 1 0 0 0 0.85
ha 6 1 1 1 1 1 1 2 2 2 0.95
qa 6 1 1 2 0.5
q1a 8 1 0 1 0.25
eb 1 6 b** 0.1 0.2 0.3 0.4 0.5
fb 1 6 0 1 0 0.1 0.2 0.3 0.4
fb 6 6 1 1 1 b 1.1 1.2 1.3 1.4 1.5
ub 6 1 1 1 2 0.5 0.6 0.7 0.8
ub 1 6 0 0 0 0.9 1.0 1.1 1.2
gb 6 8 1 1 1 1 2 2 1 b 0.1 0.2 0.3 0.4 0.5
g10b 8 6 1 0 0 0 1 0 0 0.3 0.2 0.1 0.6
ec 6 6 1 c 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 0.1 0.2 0.3
fc 6 8 1 1 1 -1 1 B 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 0.1 0.2 0.3 0.4 0.5 0.6
uc 6 1 1 1 1 2 1 o 1 2 3 4 5 0.1 0.2 0.3 0.4 0.5 0.6
$end
)";

class QmBinding : public test::QmParameters {
 protected:
  void SetUp() override {
    QmParameters::SetUp();
    const std::string path = write("p.qm", kSet);
    FILE* f = std::fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    qm_input(&b_, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
  }
  void TearDown() override {
    arena_free(b_);
    QmParameters::TearDown();
  }
  static FitParameter named(const char* name) {
    FitParameter p{};
    p.scale = 1.0;
    p.value = nullptr;
    std::strncpy(p.name, name, sizeof p.name - 1);
    return p;
  }
  // The bound double, or null when the name fails.
  double* bind(const char* name, int32_t* keys = nullptr) {
    FitParameter p = named(name);
    const int r = qm_ppar(&p, b_, 1);
    if (keys) std::memcpy(keys, p.keys, sizeof p.keys);
    return r == 1 ? p.value : nullptr;
  }
  char* b_ = nullptr;
};

TEST_F(QmBinding, EveryFormBindsTheValueOfItsLine) {
  const struct {
    const char* name;
    double value;
  } cases[] = {
      {"rx", 0.125}, {"sd", 0.5}, {"f0", 0.2}, {"wK", 0.5}, {"wK1", 0.25},
      {"ea:1", -0.5}, {"r0:6", 1.4}, {"aeb:7", 0.6},
      {"fa:6:0", -1.1}, {"fa:6:1", -0.6}, {"fa:6:1xyz", -0.6}, {"f2a:6:1", 0.3}, {"f1a:8:1", 0.4},
      {"agb:6:1", 0.15}, {"ag1b:8:1", 0.25}, {"aff:1:0", 0.35}, {"fa: 6: 1", -0.6},
      // Pairs: "una" in line order, the others the second number first.
      {"una:1:u", 0.1}, {"una:1:v", 0.2}, {"aunb:6:a", 0.4}, {"aunb:6:c", 0.3}, {"bub:1:a", 0.8},
      {"aub:6:1:a", 1.0}, {"aub:6:1:c", 0.9}, {"afb:1:0:a", 1.2}, {"ag6:8:1:c", 0.9},
      {"ga:6:1:1:1:1:2", 0.45}, {"g11a:8:1:0:1:0:1", 0.65}, {"ya:1:0:0:0:0:0", 0.75},
      {"z10a:6:1:1:0:0:0", 0.85}, {"ha:6:1:1:1:1:1:1:2:2:2", 0.95}, {"qa:6:1:1:2", 0.5},
      {"q1a:8:1:0:1", 0.25},
      // Records: a the fourth number (d0), c b0..b3 the first three, o the fifth.
      {"eb:1:6:a", 0.4}, {"eb:1:6:o", 0.5}, {"eb:1:6:b1", 0.2}, {"sdb:1:6:a", 4.0}, {"sdb:1:6:c", 1.0},
      {"unb:6:1:a", 0.9}, {"unb:1:6:a", 0.8}, {"unb:1:6:o", 0.05},
      {"fb:1:6:0:1:0:a", 0.4}, {"fb:1:6:0:1:0:c", 0.1}, {"fb:1:6:0:1:0:b1", 0.2}, {"fb:1:6:0:1:0:b2", 0.3},
      {"fb:6:6:1:1:1:o", 1.5}, {"fb:6:7:1:1:1:b0", 1.1},  // 7 shares the pair class of 6
      {"ub:6:1:1:1:2:a", 0.8}, {"ub:1:6:0:0:0:a", 1.2},
      {"gb:6:8:1:1:1:1:2:2:1:o", 0.5}, {"gb:6:8:1:1:1:1:2:2:1:a", 0.4}, {"g10b:8:6:1:0:0:0:1:0:0:a", 0.6},
      // Triples: c d1 d2 d3 at 6 + d1 + 3 d2 + 9 d3, C at 6 + d1 + 5 d2 + 10 d3.
      {"ec:6:6:1:c000", 1.0}, {"ec:6:6:1:c100", 2.0}, {"ec:6:6:1:c010", 4.0}, {"ec:6:6:1:c001", 10.0},
      {"ec:6:6:1:c222", 27.0}, {"ec:6:6:1:ai", 0.1}, {"ec:6:6:1:ak", 0.3}, {"ec:6:6:1:b3", 4.0},
      {"fc:6:8:1:1:1:-1:1:C000", 1.0}, {"fc:6:8:1:1:1:-1:1:C410", 10.0}, {"fc:6:8:1:1:1:-1:1:C412", 30.0},
      {"fc:6:8:1:1:1:-1:1:oi", 0.4}, {"fc:6:8:1:1:1:-1:1:c5", 6.0},
      {"uc:6:1:1:1:1:2:1:ak", 0.3}, {"uc:6:1:1:1:1:2:1:c4", 5.0},
  };
  for (const auto& c : cases) {
    const double* v = bind(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(*v, c.value) << c.name;
  }
}

TEST_F(QmBinding, AddressesOfTheRecordFormat) {
  // Header scalars at their bytes; "fb" (6, 6) is class pair tri(1, 1) = 2,
  // label (1, 1, 1) the fifth of the list of L0 = 1, 1.
  EXPECT_EQ(reinterpret_cast<char*>(bind("wK")), b_ + 720);
  EXPECT_EQ(reinterpret_cast<char*>(bind("wK1")), b_ + 728);
  const char* fb66 = ptr(ptr(b_, 440), 8 * 2);
  EXPECT_EQ(reinterpret_cast<const char*>(bind("fb:6:6:1:1:1:c")), fb66 + 48 * 4 + 8);
  EXPECT_EQ(bind("fb:6:6:0:0:0:c"), bind("fb:6:6:0:0:0:b0"));
  EXPECT_EQ(bind("fb:6:6:0:0:0:o"), bind("fb:6:6:0:0:0:b3"));
  // "eb" of the class pair (1, 8) = tri(0, 2) = 3, at position 0.
  EXPECT_EQ(reinterpret_cast<const char*>(bind("eb:1:8:a")), ptr(b_, 432) + 48 * 3);
  // "unb" ordered by type: (8, 6) is 4 * 1 + 3, (6, 8) 4 * 3 + 1.
  EXPECT_EQ(reinterpret_cast<const char*>(bind("unb:8:6:a")), ptr(b_, 640) + 48 * 7);
  EXPECT_EQ(reinterpret_cast<const char*>(bind("unb:6:8:a")), ptr(b_, 640) + 48 * 13);
  // "ec" record 4 tri(1, 3) + 0 = 28 of the table; "uc" names the centre first.
  EXPECT_EQ(reinterpret_cast<const char*>(bind("ec:6:8:1:b2")), ptr(b_, 656) + 296 * 28 + 8 * 8);
  EXPECT_EQ(reinterpret_cast<const char*>(bind("uc:6:1:8:0:0:0:0:ai")), ptr(ptr(b_, 672), 8 * (4 * 6 + 1)));
  EXPECT_EQ(qm_ii(b_, 6, 8), 4);
  EXPECT_EQ(qm_ii(b_, 7, 6), 2);
  EXPECT_EQ(qm_ii(b_, 2, 6), -1);
  EXPECT_EQ(qm_iik(b_, 1, 6, 8), 7);
  EXPECT_EQ(qm_iik(b_, 6, 1, 8), 7);
  EXPECT_EQ(qm_iik(b_, 1, 6, 5), -1);
}

TEST_F(QmBinding, ElementKeysFollowThePairClassRuns) {
  const struct {
    const char* name;
    int32_t keys[8];
  } cases[] = {
      {"rx", {-1, -1, -1, -1, -1, -1, -1, -1}},
      {"ea:6", {6, 6, -1, -1, -1, -1, -1, -1}},
      {"aeb:7", {7, 7, -1, -1, -1, -1, -1, -1}},
      {"unb:8:6:a", {8, 8, 6, 6, -1, -1, -1, -1}},
      {"eb:1:6:a", {1, 1, 6, 7, -1, -1, -1, -1}},
      {"fb:7:8:0:0:0:a", {6, 7, 8, 8, -1, -1, -1, -1}},
      {"ec:6:6:1:ai", {6, 7, 6, 7, 1, 1, -1, -1}},
      {"uc:6:1:8:0:0:0:0:ai", {1, 1, 8, 8, 6, 7, -1, -1}},
  };
  for (const auto& c : cases) {
    int32_t keys[8];
    ASSERT_NE(bind(c.name, keys), nullptr) << c.name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(keys[i], c.keys[i]) << c.name << " " << i;
  }
}

TEST_F(QmBinding, NamesThatBindNothing) {
  const char* bad[] = {
      "wK2", "wK:1", "fab:6:1", "af2b:8:1:a", "ea:5", "ea:103", "ea", "ea:x",
      "fa:6:2",                      // l above L0
      "f2a:7:1",                     // L1 of 7 is 0
      "afb:1:0:b", "una:1:a", "aub:6:1", "bub:1:",
      "eb:6:1:a",                    // Z1 > Z2
      "eb:1:6:b", "eb:1:6:b4", "eb:1:6:x", "eb:1:6",
      "fb:6:6:2:0:0:a",              // label above L0
      "fb:1:6:0:1:0:b", "fb:8:6:0:0:0:a", "fb:1:6:0:1:a",
      "ga:6:1:1:1:1:3",
      "eo:6:8:0:a",                  // L2 of 6 is -1
      "ec:6:6:1:c3", "ec:6:6:1:c30", "ec:6:6:1:c003", "ec:6:6:1:al", "ec:8:6:1:ai", "ec:6:6:1:C500",
      "fc:6:8:1:1:1:-1:1:b1", "fc:6:8:1:1:1:-1:1:c", "uc:6:8:1:0:0:0:0:ai",
      "uc:6:1:1:3:3:3:3:ai",
  };
  for (const char* name : bad) EXPECT_EQ(bind(name), nullptr) << name;
}

TEST_F(QmBinding, TheFirstFailureIsReportedByItsIndex) {
  std::vector<FitParameter> p = {named("ea:1"), named("eb:6:1:a"), named("ea:6")};
  double sentinel = 7.0;
  p[2].value = &sentinel;
  p[2].keys[0] = 42;
  EXPECT_EQ(qm_ppar(p.data(), b_, 3), -2);
  EXPECT_EQ(*p[0].value, -0.5);
  EXPECT_EQ(p[1].keys[0], -1);
  EXPECT_EQ(p[2].value, &sentinel);
  EXPECT_EQ(p[2].keys[0], 42);
  // A failure at the first descriptor is negative too.
  FitParameter q = named("zz:1");
  EXPECT_EQ(qm_ppar(&q, b_, 1), -1);
  EXPECT_EQ(qm_ppar(p.data(), b_, 0), 0);
  p[1] = named("eb:1:6:a");
  EXPECT_EQ(qm_ppar(p.data(), b_, 3), 3);
  EXPECT_EQ(*p[1].value, 0.4);
  EXPECT_EQ(reinterpret_cast<const char*>(p[2].value), ptr(b_, 0) + 8);  // "ea" of type 1
}

}  // namespace
}  // namespace qv
