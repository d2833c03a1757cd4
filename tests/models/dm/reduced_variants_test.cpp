// The reduced model codes through the dispatch: charges of the simple charge
// model (conservation, the reference charges, the same charges under -9),
// the bare pair values against the closed form of the switch, the DDb1
// states under the core charges in both layouts, and the dd1 state's pair
// values equal to those of the full dd1 variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

DmData* block(int code) {
  static DmData* b = nullptr;
  if (b == nullptr) b = test::dm_dd1_fixture_block();
  if (b != nullptr) b->me = code;
  return b;
}

struct Mol {
  const char* name;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Mol& m, std::ostream* os) { *os << m.name; }
  std::vector<int32_t> Z;
  std::vector<double> xyz;
  int charge;
};

const Mol kMethanol{"methanol",
                    {6, 8, 1, 1, 1, 1},
                    {0.01, -0.02, 0.03, 2.69, 0.05, -0.04, -0.68, 1.95, 0.02, -0.71, -0.98, 1.69, -0.66, -0.99, -1.67,
                     3.25, -1.68, 0.06},
                    0};
const Mol kH3{"h3_cation", {1, 1, 1}, {0.0, 0.0, 0.0, 1.66, 0.02, 0.01, 0.81, 1.43, -0.03}, 1};
const Mol kWater{"water", {8, 1, 1}, {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, 0};

struct Out {
  std::vector<double> charges, pairs, density;
  int32_t status = -1;
  std::string text;
};

Out run(const Mol& m, int code, int print = 0, int flags = 0) {
  const int n = static_cast<int>(m.Z.size());
  Out o;
  o.charges.assign(static_cast<size_t>(n), -99.0);
  o.pairs.assign(static_cast<size_t>(n * (n - 1) / 2 + 1), -99.0);
  o.density.assign(static_cast<size_t>(4 * n * (4 * n + 1) / 2), 0.0);
  double E = 12345, g[3] = {7, 7, 7};
  testing::internal::CaptureStdout();
  dm_energy_1p(&E, g, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o.charges.data(), nullptr, nullptr,
               o.pairs.data(), o.density.data(), nullptr, m.xyz.data(), m.Z.data(), nullptr, &o.status, block(code),
               m.charge, n, 0, flags, print);
  o.text = testing::internal::GetCapturedStdout();
  // No energy and no gradient: the outputs stay as they were.
  EXPECT_EQ(E, 12345);
  EXPECT_EQ(g[0], 7);
  return o;
}

class DmReduced : public ::testing::TestWithParam<Mol> {
 protected:
  void SetUp() override {
    test::dm_arena();
    ASSERT_NE(block(0), nullptr);
  }
};

TEST_P(DmReduced, SimpleChargesConserveTheElectronCount) {
  const Mol& m = GetParam();
  const int n = static_cast<int>(m.Z.size());
  int32_t electrons = 0;
  std::vector<int32_t> el(static_cast<size_t>(n)), slots(2 * static_cast<size_t>(n));
  ASSERT_EQ(dm_num(el.data(), slots.data(), &electrons, m.Z.data(), block(-16), n), 0);
  const Out ref = run(m, -17), q = run(m, -16), bq = run(m, -9);
  EXPECT_EQ(q.status, kDmGood);
  double sref = 0, sq = 0;
  for (int i = 0; i < n; ++i) {
    sref += ref.charges[static_cast<size_t>(i)];
    sq += q.charges[static_cast<size_t>(i)];
    // Code -9 gives the same charges before it finds its state.
    EXPECT_NEAR(bq.charges[static_cast<size_t>(i)], q.charges[static_cast<size_t>(i)], 1e-13) << i;
  }
  // The reference charges carry the molecular charge with the sign of an
  // electron count; the model's charges add the core charges to them and
  // move charge between atoms only.
  EXPECT_NEAR(sref, m.charge, 1e-12);
  EXPECT_NEAR(sq, electrons - m.charge, 1e-12);
  // Not the reference charges themselves.
  double moved = 0;
  for (int i = 0; i < n; ++i) moved = std::fmax(moved, std::fabs(q.charges[static_cast<size_t>(i)]));
  EXPECT_GT(moved, 1e-3);
}

TEST_P(DmReduced, BarePairValuesAreTheSwitch) {
  const Mol& m = GetParam();
  const int n = static_cast<int>(m.Z.size());
  const Out o = run(m, -32);
  DmData* b = block(-32);
  std::vector<int32_t> el(static_cast<size_t>(n)), codes(static_cast<size_t>(n));
  dm_num(el.data(), nullptr, nullptr, m.Z.data(), b, n);
  dm_Lo(codes.data(), nullptr, el.data(), b, n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* p = &m.xyz[3 * static_cast<size_t>(i)];
      const double* r = &m.xyz[3 * static_cast<size_t>(j)];
      const double d = std::sqrt((p[0] - r[0]) * (p[0] - r[0]) + (p[1] - r[1]) * (p[1] - r[1]) +
                                 (p[2] - r[2]) * (p[2] - r[2]));
      const double* ob = dm_ob(b, el[static_cast<size_t>(i)], el[static_cast<size_t>(j)]);
      // F(x) = 1/(1 + e^x) of a (r - o), a second switch for two
      // four-orbital atoms counted twice.
      double want = 1 / (1 + std::exp(ob[0] * (d - ob[2])));
      if (codes[static_cast<size_t>(i)] != 0 && codes[static_cast<size_t>(j)] != 0)
        want += 2 / (1 + std::exp(ob[1] * (d - ob[3])));
      EXPECT_NEAR(o.pairs[static_cast<size_t>(i * (i - 1) / 2 + j)], want, 1e-15) << i << " " << j;
    }
  EXPECT_EQ(o.pairs.back(), -99.0);
}

TEST_P(DmReduced, DDb1StatesUnderTheCoreCharges) {
  const Mol& m = GetParam();
  const int n = static_cast<int>(m.Z.size());
  const size_t np = static_cast<size_t>(n * (n - 1) / 2);
  const Out a = run(m, -2), c = run(m, -3), f = run(m, -10);
  bool four = false;
  for (int32_t z : m.Z) four = four || z > 2;
  EXPECT_EQ(a.status, kDmGood) << a.text;
  EXPECT_EQ(c.status, kDmGood) << c.text;
  EXPECT_EQ(f.status, kDmGood) << f.text;
  for (size_t k = 0; k < np; ++k) {
    EXPECT_TRUE(std::isfinite(a.pairs[k]) && a.pairs[k] >= 0) << k;
    EXPECT_TRUE(std::isfinite(f.pairs[k]) && f.pairs[k] >= 0) << k;
    // The same functional in the two layouts: equal without four-orbital
    // atoms (no angles), close with them (per-pair angles relax it a little).
    EXPECT_NEAR(c.pairs[k], a.pairs[k], four ? 1e-4 : 1e-10) << k;
  }
  EXPECT_EQ(a.pairs[np], -99.0);
  EXPECT_GT(a.pairs[0], 0.01);
}

TEST_P(DmReduced, Dd1StatePairValuesAreThoseOfTheFullVariant) {
  const Mol& m = GetParam();
  const int n = static_cast<int>(m.Z.size());
  const Out s = run(m, -7);
  EXPECT_EQ(s.status, kDmGood) << s.text;
  std::vector<double> full(static_cast<size_t>(n * (n - 1) / 2), 0.0);
  double E = 0;
  int32_t status = -1;
  dm_energy_1p(&E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               full.data(), nullptr, nullptr, m.xyz.data(), m.Z.data(), nullptr, &status, block(1), m.charge, n, 0, 0,
               0);
  ASSERT_EQ(status, kDmGood);
  for (size_t k = 0; k < full.size(); ++k) EXPECT_EQ(s.pairs[k], full[k]) << k;
  double big = 0;
  for (double v : full) big = std::fmax(big, v);
  EXPECT_GT(big, 1e-6);
}

TEST_P(DmReduced, ListingsAtPrintLevelOne) {
  const Mol& m = GetParam();
  struct Want {
    int code;
    const char* text;
  };
  // What each listing shows first of its own: the counts, the density.
  const Want wants[] = {{-16, "0."}, {-9, "0."}, {-2, "."}, {-3, "."}, {-10, " Na = "}, {-7, " Na = "}};
  for (const Want& w : wants) {
    const Out o = run(m, w.code, 1);
    EXPECT_NE(o.text.find(w.text), std::string::npos) << w.code << "\n" << o.text;
    if (w.code == -10 || w.code == -7) {
      EXPECT_NE(o.text.find("D:"), std::string::npos) << w.code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Molecules, DmReduced, ::testing::Values(kMethanol, kH3, kWater),
                         [](const testing::TestParamInfo<Mol>& i) { return std::string(i.param.name); });

TEST(DmReducedEdges, OneAtomHasNoPairValues) {
  test::dm_arena();
  ASSERT_NE(block(0), nullptr);
  const Mol h{"h", {1}, {0.0, 0.0, 0.0}, 0};
  double pairs[1] = {-99.0};
  dm_energy_1p(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pairs,
               nullptr, nullptr, h.xyz.data(), h.Z.data(), nullptr, nullptr, block(-32), 0, 1, 0, 0, 0);
  EXPECT_EQ(pairs[0], -99.0);
  EXPECT_STREQ(dm_reduced_code(-16), "charges");
  EXPECT_EQ(dm_reduced_code(1), nullptr);
  EXPECT_EQ(dm_reduced_code(-8), nullptr);
}

TEST(DmReducedEdges, DensityBlockFormByTheFlags) {
  test::dm_arena();
  ASSERT_NE(block(0), nullptr);
  const Mol& m = kWater;
  // Code -9 transforms its density only when both low bits are set, codes
  // -2 and -3 when the bit of value 2 is.
  const struct {
    int code;
    bool changed[4];
  } rows[] = {{-9, {false, false, false, true}}, {-2, {false, false, true, true}}, {-3, {false, false, true, true}}};
  for (const auto& r : rows) {
    const Out plain = run(m, r.code, 0, 0);
    double trace = 0;
    for (int i = 0; i < 6; ++i) trace += plain.density[static_cast<size_t>(i * (i + 3) / 2)];
    EXPECT_GT(std::fabs(trace), 0.1) << r.code;
    for (int f = 1; f < 4; ++f) {
      const Out o = run(m, r.code, 0, f);
      EXPECT_EQ(o.density != plain.density, r.changed[f]) << r.code << " flags " << f;
    }
  }
}

}  // namespace
}  // namespace qv
