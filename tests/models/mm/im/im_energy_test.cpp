// The IM energy: the pair functions against their closed forms and central
// differences; one-site fragments against the closed form of the pair terms
// (both fragment orders of the correction block); invariance under the order
// of atoms and instances; the dipole and potential against sums over the
// placed sites; the stops.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/im/im_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using namespace im_test;

using PairFn = void (*)(double*, const double*, const double*, int, double);

double f6_closed(double x) {
  double sum = 0.0, term = 1.0;
  for (int k = 0; k <= 6; ++k) {
    sum += term;
    term *= x / (k + 1);
  }
  return 1.0 - std::exp(-x) * sum;
}

TEST(ImEnergy, PairFunctionsMatchClosedFormsAndDifferences) {
  struct Case {
    const char* what;
    PairFn fn;
  };
  const Case cases[] = {{"v0", im_v0}, {"v6", im_v6}, {"va", im_va}};
  const double x1[3] = {0.3, -0.4, 1.1}, x2[3] = {-0.5, 0.2, -0.7}, alpha = 0.8;
  const double r = std::sqrt(0.8 * 0.8 + 0.6 * 0.6 + 1.8 * 1.8);
  const double closed[3] = {(1.0 - std::exp(-alpha * r)) / r, f6_closed(alpha * r) / std::pow(r, 6),
                            std::exp(-alpha * r)};
  const double h = 1e-5;
  for (int c = 0; c < 3; ++c) {
    double f[10];
    cases[c].fn(f, x1, x2, 2, alpha);
    EXPECT_NEAR(f[0], closed[c], 1e-15) << cases[c].what;
    for (int k = 0; k < 3; ++k) {
      double p[10], m[10], xp[3] = {x1[0], x1[1], x1[2]}, xm[3] = {x1[0], x1[1], x1[2]};
      xp[k] += h;
      xm[k] -= h;
      cases[c].fn(p, xp, x2, 1, alpha);
      cases[c].fn(m, xm, x2, 1, alpha);
      EXPECT_NEAR(f[1 + k], (p[0] - m[0]) / (2 * h), 1e-9) << cases[c].what << k;
      for (int j = 0; j <= k; ++j)
        EXPECT_NEAR(f[4 + k * (k + 1) / 2 + j], (p[1 + j] - m[1 + j]) / (2 * h), 1e-8) << cases[c].what << k << j;
    }
  }
}

// Two ions (one site each) and one water; the ion-ion pair block and the
// water-ion block carry corrections.
const char* kIons = R"($imdata
@ ion 11 0 0 0 NA x 1 0 0 0 e -1.5 h 0.0 q 1 c 0.9 0.3 1.2 0.8
@ anion 17 0 0 0 CL x 1 0 0 0 e -2.5 h 0.0 q -1 c -0.7 0.6 0.5 0.4
& ion ion 0.05
& ion anion 0.02
$end
)";

double pair_closed(double cs, double ds, double as, double bs, double cp, double dp, double ap, double bp, double G,
                   double r) {
  const double alpha = 2 * as * ap / (as + ap);
  return cs * cp * (1 - std::exp(-alpha * r)) / r - ds * dp * f6_closed(alpha * r) / std::pow(r, 6) +
         (G + bs * bp) * std::exp(-alpha * r);
}

TEST(ImEnergy, OneSiteFragmentsGiveTheClosedForm) {
  auto b = read_text(kIons);
  ASSERT_EQ(b->count, 2);
  const double x[9] = {0, 0, 0, 2.5, 0, 0, 0, 3.0, 1.0};
  const double r01 = 2.5, r02 = std::sqrt(10.0), r12 = std::sqrt(6.25 + 10.0);
  const double ion[4] = {0.9, 0.3, 1.2, 0.8}, an[4] = {-0.7, 0.6, 0.5, 0.4};
  auto pair = [&](const double* s, const double* p, double G, double r) {
    return pair_closed(s[0], s[1], s[2], s[3], p[0], p[1], p[2], p[3], G, r);
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<int32_t> z;
    double want;
  };
  const Case cases[] = {
      {"ion ion", {"ion:NA#1", "ion:NA#2"}, {11, 11}, -3.0 + pair(ion, ion, 0.05, r01)},
      {"ion anion", {"ion:NA#1", "anion:CL#2"}, {11, 17}, -4.0 + pair(ion, an, 0.02, r01)},
      {"anion ion", {"anion:CL#1", "ion:NA#2"}, {17, 11}, -4.0 + pair(an, ion, 0.02, r01)},
      {"anion anion, no block", {"anion:CL#1", "anion:CL#2"}, {17, 17}, -5.0 + pair(an, an, 0.0, r01)},
      {"three", {"ion:NA#1", "ion:NA#2", "anion:CL#3"}, {11, 11, 17},
       -5.5 + pair(ion, ion, 0.05, r01) + pair(ion, an, 0.02, r02) + pair(ion, an, 0.02, r12)},
  };
  for (const Case& c : cases) {
    const std::vector<char> names = pack(c.names);
    double e = 0.0, c6 = 0.0;
    im_energy_1p(&e, nullptr, &c6, nullptr, nullptr, x, c.z.data(), names.data(), b.get(),
                 static_cast<int>(c.z.size()), 0);
    EXPECT_NEAR(e, c.want, 1e-14) << c.what;
  }
  // Far apart only the Coulomb energy of the charges and the undamped
  // dispersion remain.
  const double far[6] = {0, 0, 0, 0, 0, 60.0};
  const std::vector<char> names = pack({"ion:NA#1", "anion:CL#2"});
  const int32_t z[2] = {11, 17};
  double e = 0.0, c6 = 0.0, mu[3];
  im_energy_1p(&e, mu, &c6, nullptr, nullptr, far, z, names.data(), b.get(), 2, 0);
  EXPECT_NEAR(e, -4.0 + 0.9 * -0.7 / 60.0 - 0.3 * 0.6 / std::pow(60.0, 6), 1e-15);
  EXPECT_DOUBLE_EQ(c6, 0.9);
  EXPECT_NEAR(mu[2], -0.7 * 60.0, 1e-13);
}

// Two waters (placed on their template) and an ion.
struct WaterScene {
  std::unique_ptr<ImData> b;
  std::vector<double> x;
  std::vector<std::string> names;
  std::vector<int32_t> z;
};

WaterScene water_scene() {
  WaterScene w{read_text(kWaterIon), {}, {}, {}};
  std::strcpy(w.b->frag[0].type[2], "HW2");
  im_set(w.b.get());
  const ImFragment& f = w.b->frag[0];
  // Water 1 as in the template moved by (0, 0, 3); water 2 turned by pi
  // about z and moved by (2.5, 0.5, 0); the ion at (-2, 1, 1).
  for (int j = 0; j < 3; ++j) w.x.insert(w.x.end(), {f.xa[j][0], f.xa[j][1], f.xa[j][2] + 3.0});
  for (int j = 0; j < 3; ++j) w.x.insert(w.x.end(), {-f.xa[j][0] + 2.5, -f.xa[j][1] + 0.5, f.xa[j][2]});
  w.x.insert(w.x.end(), {-2.0, 1.0, 1.0});
  w.names = {"water:OW#1", "water:HW#1", "water:HW2#1", "water:OW#2", "water:HW#2", "water:HW2#2", "ion:NA#3"};
  w.z = {8, 1, 1, 8, 1, 1, 11};
  return w;
}

double scene_energy(const WaterScene& w, double* mu, double* pot, const double* pts, int P) {
  const std::vector<char> names = pack(w.names);
  double e = 0.0, c6 = 0.0;
  im_energy_1p(&e, mu, &c6, pot, pts, w.x.data(), w.z.data(), names.data(), w.b.get(),
               static_cast<int>(w.z.size()), P);
  return e;
}

TEST(ImEnergy, OrderOfAtomsAndInstancesChangesNothing) {
  WaterScene w = water_scene();
  const double e0 = scene_energy(w, nullptr, nullptr, nullptr, 0);
  // Swap the numbers of the two waters and list the atoms backwards.
  WaterScene v = water_scene();
  for (int a = 0; a < 3; ++a) std::swap(v.names[a], v.names[a + 3]);
  for (auto& s : v.names) {
    if (s.back() == '1') s.back() = '2';
    else if (s.back() == '2') s.back() = '1';
  }
  std::vector<double> xr;
  for (int a = 6; a >= 0; --a) xr.insert(xr.end(), {v.x[3 * a], v.x[3 * a + 1], v.x[3 * a + 2]});
  v.x = xr;
  std::reverse(v.names.begin(), v.names.end());
  std::reverse(v.z.begin(), v.z.end());
  EXPECT_NEAR(scene_energy(v, nullptr, nullptr, nullptr, 0), e0, 1e-13);
}

// A unit added to the water-ion correction of water row k adds phia of
// every water site on row k with the ion: the block is read the right way round.
TEST(ImEnergy, CorrectionBlockOfTwoFragmentsByRow) {
  WaterScene w = water_scene();
  const double e0 = scene_energy(w, nullptr, nullptr, nullptr, 0);
  const ImFragment &f = w.b->frag[0], &ion = w.b->frag[1];
  for (int k = 0; k < 2; ++k) {
    WaterScene v = water_scene();
    v.b->pair[im_pair_index(0, 1)][k] += 1.0;
    double want = 0.0;
    for (int a = 0; a < 6; ++a) {
      const int row = a % 3 == 0 ? 0 : 1;
      if (row != k) continue;
      const double alpha = 2 * f.a[row] * ion.a[0] / (f.a[row] + ion.a[0]);
      const double d[3] = {w.x[3 * a] + 2.0, w.x[3 * a + 1] - 1.0, w.x[3 * a + 2] - 1.0};
      want += std::exp(-alpha * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    EXPECT_NEAR(scene_energy(v, nullptr, nullptr, nullptr, 0) - e0, want, 1e-12) << k;
  }
}

// The same for fragments of 2 and 3 rows, one site per row on its atom:
// element i R_s + j of the block pairs row i of t with row j of s, in either
// numbering of the two instances.
TEST(ImEnergy, CorrectionBlockRowsOfBothFragments) {
  const std::string text =
      "$imdata\n@ s 1 0 0 0 H1 1 1 0 0 H2 x 1 0 0 0 2 1 0 0 e 0 h 0 q 0 c 0.1 0 1.0 0 -0.1 0 2.0 0\n"
      "@ t 1 0 0 0 H1 1 0 1 0 H2 1 0 0 1 H3 x 1 0 0 0 2 0 1 0 3 0 0 1 e 0 h 0 q 0 c 0 0 0.5 0 0 0 1.5 0 0 0 3.0 0\n"
      "$end";
  auto b = read_text(text);
  ASSERT_EQ(b->count, 2);
  im_set(b.get());
  const ImFragment &fs = b->frag[0], &ft = b->frag[1];
  const double x[15] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 3.0, 0.5, 0.0, 3.0, 1.5, 0.0, 3.0, 0.5, 1.0};
  for (int first = 0; first < 2; ++first) {
    const std::vector<char> names =
        first == 0 ? pack({"s:H1#1", "s:H2#1", "t:H1#2", "t:H2#2", "t:H3#2"})
                   : pack({"s:H1#2", "s:H2#2", "t:H1#1", "t:H2#1", "t:H3#1"});
    const int32_t z[5] = {1, 1, 1, 1, 1};
    double e0 = 0.0;
    im_energy_1p(&e0, nullptr, nullptr, nullptr, nullptr, x, z, names.data(), b.get(), 5, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        b->pair[im_pair_index(0, 1)][i * 2 + j] += 1.0;
        double e = 0.0;
        im_energy_1p(&e, nullptr, nullptr, nullptr, nullptr, x, z, names.data(), b.get(), 5, 0);
        b->pair[im_pair_index(0, 1)][i * 2 + j] -= 1.0;
        const double alpha = 2 * fs.a[j] * ft.a[i] / (fs.a[j] + ft.a[i]);
        const double* xs = x + 3 * j;
        const double* xt = x + 6 + 3 * i;
        const double r = std::sqrt((xs[0] - xt[0]) * (xs[0] - xt[0]) + (xs[1] - xt[1]) * (xs[1] - xt[1]) +
                                   (xs[2] - xt[2]) * (xs[2] - xt[2]));
        EXPECT_NEAR(e - e0, std::exp(-alpha * r), 1e-12) << first << " " << i << " " << j;
      }
  }
}

TEST(ImEnergy, DipoleAndPotentialOfThePlacedSites) {
  WaterScene w = water_scene();
  const ImFragment& f = w.b->frag[0];
  // The water sites sit on the O and H atoms; the ion's site on the ion.
  const double q[7] = {f.c[0], f.c[1], f.c[1], f.c[0], f.c[1], f.c[1], w.b->frag[1].c[0]};
  double want[3] = {0, 0, 0};
  for (int a = 0; a < 7; ++a)
    for (int r = 0; r < 3; ++r) want[r] += q[a] * w.x[3 * a + r];
  const double pts[6] = {5.0, -1.0, 2.0, 0.1, 0.2, -3.0};
  double pot[3] = {7, 7, 7}, mu[3];
  scene_energy(w, mu, pot, pts, 2);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(mu[r], want[r], 1e-12) << r;
  for (int m = 0; m < 2; ++m) {
    double v = 0.0;
    for (int a = 0; a < 7; ++a) {
      const double d[3] = {pts[3 * m] - w.x[3 * a], pts[3 * m + 1] - w.x[3 * a + 1], pts[3 * m + 2] - w.x[3 * a + 2]};
      v += q[a] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    EXPECT_NEAR(pot[m], v, 1e-12) << m;
  }
  EXPECT_EQ(pot[2], 7.0);  // past P: untouched
  double untouched = 3.0;
  scene_energy(w, nullptr, &untouched, pts, 0);
  EXPECT_EQ(untouched, 3.0);
}

TEST(ImEnergy, SingleInstanceIsConstantPlusTemplateTerm) {
  WaterScene w = water_scene();
  w.b->frag[0].h = 0.5;
  w.x.resize(9);
  w.names.resize(3);
  w.z.resize(3);
  w.x[0] += 0.02;
  ImPose p;
  const int32_t list[3] = {0, 1, 2};
  im_zr(&p, w.x.data(), list, &w.b->frag[0]);
  double t = 0.0;
  im_Exz(&t, &p, w.x.data(), list, &w.b->frag[0]);
  EXPECT_GT(t, 0.0);
  EXPECT_NEAR(scene_energy(w, nullptr, nullptr, nullptr, 0), -76.0 + t, 1e-14);
}

TEST(ImEnergyDeath, BadNamesAndCoincidentSitesStop) {
  WaterScene w = water_scene();
  w.names[0] = "water:XX#1";
  QV_EXPECT_STOP(scene_energy(w, nullptr, nullptr, nullptr, 0), "IM: the atom names do not make complete instances");
  auto b = read_text(kIons);
  const double x[6] = {1, 2, 3, 1, 2, 3};
  const std::vector<char> names = pack({"ion:NA#1", "anion:CL#2"});
  const int32_t z[2] = {11, 17};
  double e = 0.0;
  QV_EXPECT_STOP(im_energy_1p(&e, nullptr, nullptr, nullptr, nullptr, x, z, names.data(), b.get(), 2, 0),
                 "IM: site 1 of instance 1 \\(ion\\) and site 1 of instance 2 \\(anion\\) coincide");
}

}  // namespace
}  // namespace qv
