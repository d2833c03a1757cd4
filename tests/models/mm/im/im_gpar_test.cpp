// The IM fit hook: properties equal one evaluation after the normalisation;
// group derivatives agree at two step sizes and with the counting identity
// of the C6 sum; opposite signs on one bound double cancel; the bound values
// are restored and the block is unchanged after every call.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/im/im_fixture.hpp"

namespace qv {
namespace {

using namespace im_test;

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1.0;
  std::strncpy(p.name, name, sizeof p.name);
  return p;
}

// Two waters (the first bent off its template) and an ion, the block
// normalised once so that a restored block compares equal.
struct Scene {
  std::unique_ptr<ImData> b;
  std::vector<double> x = {0.0, 0.0, 3.1, 0.0, 0.8, 2.5, 0.0, -0.7, 2.6, 2.5, 0.5, 0.1,
                           2.5, -0.3, -0.5, 2.5, 1.3, -0.5, -2.0, 1.0, 1.0};
  std::vector<int32_t> z = {8, 1, 1, 8, 1, 1, 11};
  std::vector<char> names = pack({"water:OW#1", "water:HW#1", "water:HW2#1", "water:OW#2", "water:HW#2",
                                  "water:HW2#2", "ion:NA#3"});
  MoleculeBlock mol{};
  Scene() : b(read_text(kWaterIon)) {
    std::strcpy(b->frag[0].type[2], "HW2");
    im_set(b.get());
    mol.natom = 7;
    mol.labellen = kImName;
    mol.xyz = x.data();
    mol.z = z.data();
    mol.atomtype = names.data();
  }
};

constexpr int kP = 2;
const double kPoints[3 * kP] = {4.0, 0.0, 0.0, -1.0, -1.0, 5.0};

struct Result {
  double E = 0, g[21] = {}, block[10] = {}, pot[kP] = {};
  std::vector<double> dE, dG, dB, dP;
};

Result run(Scene& s, const FitParameter* p, const int32_t* signs, const int32_t* const* lists,
           const std::vector<int32_t>& groups, double x, bool derivatives = true) {
  const int L = static_cast<int>(groups.size());
  Result r;
  r.dE.assign(L, 9.0);
  r.dG.assign(21 * L, 9.0);
  r.dB.assign(10 * L, 9.0);
  r.dP.assign(kP * L, 9.0);
  im_gpar_1p(&r.E, r.g, nullptr, nullptr, r.block, r.pot, x, nullptr, derivatives ? r.dE.data() : nullptr,
             r.dG.data(), nullptr, nullptr, r.dB.data(), r.dP.data(), nullptr, &s.mol, s.b.get(), p, signs, lists,
             groups.data(), kPoints, kP, 1, 0, L, 0);
  return r;
}

// The bound values and the pair blocks exactly; the normalised coordinates
// and last-row charges to rounding (a second centring moves them by ulps).
bool same_block(const ImData& a, const ImData& b) {
  if (std::memcmp(a.pair, b.pair, sizeof a.pair) != 0 || a.count != b.count) return false;
  for (int f = 0; f < a.count; ++f) {
    const ImFragment &g = a.frag[f], &h = b.frag[f];
    if (std::memcmp(g.d, h.d, sizeof g.d) || std::memcmp(g.a, h.a, sizeof g.a) || std::memcmp(g.b, h.b, sizeof g.b))
      return false;
    for (int i = 0; i < g.r; ++i)
      if (i + 1 < g.r ? g.c[i] != h.c[i] : std::abs(g.c[i] - h.c[i]) > 1e-15) return false;
    for (int j = 0; j < g.n; ++j)
      for (int k = 0; k < 3; ++k)
        if (std::abs(g.xa[j][k] - h.xa[j][k]) > 1e-15) return false;
    for (int j = 0; j < g.m; ++j)
      for (int k = 0; k < 3; ++k)
        if (std::abs(g.xs[j][k] - h.xs[j][k]) > 1e-15) return false;
  }
  return true;
}

TEST(ImGpar, PropertiesAndRestoredBlock) {
  Scene s;
  FitParameter p[4] = {named("b[water]1"), named("d[water]2"), named("c[water]1"), named("b[ion:water]2")};
  ASSERT_EQ(im_ppar(p, s.b.get(), 4), 4);
  const int32_t signs[4] = {1, 1, 1, 0};
  const int32_t members[4] = {0, 1, 2, 3};
  const int32_t* lists[5] = {members, members + 1, members + 2, members + 3, members + 4};
  // One evaluation, as the hook does it.
  double e = 0.0, mu[3], c6 = 0.0, pot[kP];
  im_energy_1p(&e, mu, &c6, pot, kPoints, s.x.data(), s.z.data(), s.names.data(), s.b.get(), 7, kP);
  auto before = std::make_unique<ImData>();
  std::memcpy(static_cast<void*>(before.get()), s.b.get(), sizeof(ImData));

  const Result none = run(s, p, signs, lists, {0, 1}, 1e-4, false);
  EXPECT_EQ(none.E, e);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(none.block[k], mu[k]);
  EXPECT_EQ(none.block[9], c6);
  EXPECT_EQ(none.block[4], 0.0);  // no polarisability
  for (int m = 0; m < kP; ++m) EXPECT_EQ(none.pot[m], pot[m]);
  EXPECT_EQ(none.dE[0], 9.0);  // no derivative asked: nothing cleared
  EXPECT_TRUE(same_block(*before, *s.b));

  const Result r1 = run(s, p, signs, lists, {0, 1, 2, 3}, 1e-3);
  EXPECT_TRUE(same_block(*before, *s.b)) << "after the differences";
  const Result r2 = run(s, p, signs, lists, {0, 1, 2, 3}, 1e-4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r1.dE[i], r2.dE[i], 1e-6 * (1 + std::abs(r2.dE[i]))) << i;
    EXPECT_NE(r2.dE[i], 0.0) << i;
    for (int k = 0; k < 21; ++k) EXPECT_EQ(r2.dG[k * 4 + i], 0.0);  // no nuclear derivatives
    for (int m = 0; m < kP; ++m) EXPECT_NEAR(r1.dP[m * 4 + i], r2.dP[m * 4 + i], 1e-8) << i;
  }
  // Only the O charge changes the potential and the dipole; it is balanced
  // on the H row, so a unit of O charge moves -1/2 onto each H.
  EXPECT_EQ(r2.dP[0 * 4 + 0], 0.0);
  double dpot = 0.0;
  for (int a = 0; a < 6; ++a) {
    const double w = a % 3 == 0 ? 1.0 : -0.5;
    const double d[3] = {kPoints[0] - s.x[3 * a], kPoints[1] - s.x[3 * a + 1], kPoints[2] - s.x[3 * a + 2]};
    dpot += w / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  // The sites sit on the fitted template, not the atoms, of the bent water:
  // agreement to the size of the bend.
  EXPECT_NEAR(r2.dP[0 * 4 + 2], dpot, 0.02);
  // The C6 sum counts the sites on the group's row: 2 waters x 2 H.
  EXPECT_NEAR(r2.dB[9 * 4 + 1], 4.0, 1e-9);
  EXPECT_EQ(r2.dB[9 * 4 + 0], 0.0);
}

TEST(ImGpar, OppositeSignsOnOneValueCancel) {
  Scene s;
  FitParameter p[2] = {named("b[water]2"), named("b[water]2")};
  ASSERT_EQ(im_ppar(p, s.b.get(), 2), 2);
  const int32_t signs[2] = {1, -1};
  const int32_t members[2] = {0, 1};
  const int32_t* lists[2] = {members, members + 2};
  const double b2 = s.b->frag[0].b[1];
  const Result r = run(s, p, signs, lists, {0}, 1e-3);
  EXPECT_EQ(r.dE[0], 0.0);
  EXPECT_EQ(s.b->frag[0].b[1], b2);
  // No group: the matrices are cleared and stay zero.
  const Result empty = run(s, p, signs, lists, {}, 1e-3);
  EXPECT_TRUE(empty.dE.empty());
}

}  // namespace
}  // namespace qv
