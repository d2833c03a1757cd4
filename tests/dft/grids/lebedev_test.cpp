// Lebedev rules: every size integrates every monomial up to its degree
// exactly (the sphere mean of x^2a y^2b z^2c is (2a-1)!!(2b-1)!!(2c-1)!!/
// (2a+2b+2c+1)!!, odd monomials vanish), weights sum to 1, the point order of
// each orbit kind, the size tables, a closed-form integral, and the published
// rules (data/lebedev-orbits.txt), point by point.
#include "dft/grids/lebedev.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace qv {
namespace {

struct Size {
  int n, degree;
};
// Points and degrees of the 32 rules (V. I. Lebedev, D. N. Laikov, Doklady
// Mathematics 59 (1999) 477).
const Size kSizes[] = {{6, 3},      {14, 5},     {26, 7},     {38, 9},     {50, 11},    {74, 13},    {86, 15},
                       {110, 17},   {146, 19},   {170, 21},   {194, 23},   {230, 25},   {266, 27},   {302, 29},
                       {350, 31},   {434, 35},   {590, 41},   {770, 47},   {974, 53},   {1202, 59},  {1454, 65},
                       {1730, 71},  {2030, 77},  {2354, 83},  {2702, 89},  {3074, 95},  {3470, 101}, {3890, 107},
                       {4334, 113}, {4802, 119}, {5294, 125}, {5810, 131}};

struct Rule {
  std::vector<double> p, w;
};

Rule rule(int n) {
  Rule r;
  r.p.assign(3 * n, 0.0);
  r.w.assign(n, 0.0);
  EXPECT_EQ(sphere(r.p.data(), r.w.data(), n), n);
  return r;
}

double dfact(int n) {
  double f = 1.0;
  for (; n > 1; n -= 2) f *= n;
  return f;
}

// Largest error over the even monomials x^2i y^2j z^2m of total degree <= d
// with i <= j <= m: the rules are invariant under permutations of the axes
// (EveryRuleIsOctahedral), so these stand for all even monomials. The sums
// run over blocks of 16 points in double and add up in long double: the rule
// is judged, not the rounding of a 5810-term sum.
double even_monomial_error(const Rule& r, int d) {
  const int h = d / 2, n1 = h + 1;
  std::vector<long double> S(n1 * n1 * n1, 0.0L);
  std::vector<double> B(n1 * n1 * n1, 0.0), y2(n1), z2(n1);
  const size_t npt = r.w.size();
  for (size_t k0 = 0; k0 < npt; k0 += 16) {
    for (size_t k = k0; k < std::min(npt, k0 + 16); ++k) {
      const double x = r.p[3 * k], y = r.p[3 * k + 1], z = r.p[3 * k + 2];
      y2[0] = z2[0] = 1.0;
      for (int t = 1; t <= h; ++t) {
        y2[t] = y2[t - 1] * y * y;
        z2[t] = z2[t - 1] * z * z;
      }
      double xi = r.w[k];
      for (int i = 0; 3 * i <= h; ++i, xi *= x * x)
        for (int j = i; i + 2 * j <= h; ++j) {
          const double xy = xi * y2[j];
          double* b = B.data() + (i * n1 + j) * n1;
          for (int m = j, top = h - i - j; m <= top; ++m) b[m] += xy * z2[m];
        }
    }
    for (int i = 0; 3 * i <= h; ++i)
      for (int j = i; i + 2 * j <= h; ++j)
        for (int m = j, top = h - i - j, t = (i * n1 + j) * n1 + j; m <= top; ++m, ++t) {
          S[t] += B[t];
          B[t] = 0.0;
        }
  }
  double worst = 0.0;
  for (int i = 0; 3 * i <= h; ++i)
    for (int j = i; i + 2 * j <= h; ++j)
      for (int m = j; i + j + m <= h; ++m) {
        const double exact = dfact(2 * i - 1) * dfact(2 * j - 1) * dfact(2 * m - 1) / dfact(2 * (i + j + m) + 1);
        worst = std::max(worst, std::fabs(static_cast<double>(S[(i * n1 + j) * n1 + m] - exact)));
      }
  return worst;
}

// Largest |mean| over sampled monomials with an odd exponent, degree <= d.
double odd_monomial_error(const Rule& r, int d, int samples) {
  std::mt19937 gen(d);
  std::uniform_int_distribution<int> e(0, d);
  double worst = 0.0;
  for (int t = 0; t < samples; ++t) {
    const int a = e(gen), b = e(gen) % (d - a + 1), c = e(gen) % (d - a - b + 1);
    if (a % 2 == 0 && b % 2 == 0 && c % 2 == 0) continue;
    long double s = 0.0L;
    for (size_t k = 0; k < r.w.size(); ++k)
      s += r.w[k] * std::pow(r.p[3 * k], a) * std::pow(r.p[3 * k + 1], b) * std::pow(r.p[3 * k + 2], c);
    worst = std::max(worst, std::fabs(static_cast<double>(s)));
  }
  return worst;
}

TEST(Lebedev, EveryRuleIsExactToItsDegree) {
  for (const Size& s : kSizes) {
    const Rule r = rule(s.n);
    long double wsum = 0.0L;
    for (double w : r.w) wsum += w;
    EXPECT_NEAR(static_cast<double>(wsum), 1.0, 1e-14) << s.n;
    for (int k = 0; k < s.n; ++k) {
      const double* p = r.p.data() + 3 * k;
      EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0, 4e-16) << s.n << " point " << k;
    }
    EXPECT_LT(even_monomial_error(r, s.degree), 1e-14) << s.n;
    EXPECT_LT(odd_monomial_error(r, s.degree, 200), 1e-14) << s.n;
    const bool positive = std::all_of(r.w.begin(), r.w.end(), [](double w) { return w > 0; });
    EXPECT_EQ(nsphere(s.degree), positive ? s.n : -s.n) << s.n;
  }
}

// Every rule is invariant under the 48 signed permutations of the axes: the
// image of each point is a point of the rule with the same weight, and no
// point is written twice.
TEST(Lebedev, EveryRuleIsOctahedral) {
  const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const Size& s : kSizes) {
    const Rule r = rule(s.n);
    std::vector<std::array<double, 4>> sorted(s.n);
    for (int k = 0; k < s.n; ++k) sorted[k] = {r.p[3 * k], r.p[3 * k + 1], r.p[3 * k + 2], r.w[k]};
    std::sort(sorted.begin(), sorted.end());
    const auto same_point = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
      return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    };
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end(), same_point) == sorted.end()) << s.n;
    int missing = 0;
    for (int k = 0; k < s.n; ++k)
      for (const auto& q : perm)
        for (int sign = 0; sign < 8; ++sign) {
          std::array<double, 4> image;
          for (int d = 0; d < 3; ++d) image[d] = ((sign >> d) & 1 ? -1.0 : 1.0) * r.p[3 * k + q[d]];
          image[3] = r.w[k];
          if (!std::binary_search(sorted.begin(), sorted.end(), image)) ++missing;
        }
    EXPECT_EQ(missing, 0) << s.n;
  }
}

TEST(Lebedev, ExponentialOverThe302PointRule) {
  // (1/4 pi) integral of exp(k . x) over the sphere = sinh|k|/|k|.
  const Rule r = rule(302);
  const double k[3][3] = {{0.3, -0.2, 0.4}, {1.0, 0.5, -0.25}, {0.0, 0.0, 1.2}};
  for (const auto& v : k) {
    double s = 0.0;
    for (int i = 0; i < 302; ++i) s += r.w[i] * std::exp(v[0] * r.p[3 * i] + v[1] * r.p[3 * i + 1] + v[2] * r.p[3 * i + 2]);
    const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(s, std::sinh(m) / m, 1e-15);
  }
}

TEST(Lebedev, PointOrderOfEachKind) {
  double p[3 * 48], w[48];
  const double s2 = 0.7071067811865475, s3 = 0.5773502691896258;
  struct Case {
    int code, count;
    double a, b;
    std::vector<std::tuple<int, double, double, double>> points;  // index, x, y, z
  };
  const double a = 0.3, b4 = std::sqrt(1 - 2 * a * a), b5 = std::sqrt(1 - a * a);
  const double c6 = std::sqrt((1 - 0.2 * 0.2) - 0.5 * 0.5);
  const std::vector<Case> cases = {
      {1, 6, 0, 0, {{0, 1, 0, 0}, {1, -1, 0, 0}, {2, 0, 1, 0}, {5, 0, 0, -1}}},
      {2, 12, 0, 0, {{0, 0, s2, s2}, {1, 0, s2, -s2}, {3, 0, -s2, -s2}, {4, s2, 0, s2}, {8, s2, s2, 0}, {11, -s2, -s2, 0}}},
      {3, 8, 0, 0, {{0, s3, s3, s3}, {1, s3, s3, -s3}, {2, s3, -s3, s3}, {4, -s3, s3, s3}, {7, -s3, -s3, -s3}}},
      {4, 24, a, 0, {{0, a, a, b4}, {1, a, a, -b4}, {2, a, -a, b4}, {7, -a, -a, -b4}, {8, a, b4, a}, {9, a, -b4, a},
                     {10, a, b4, -a}, {12, -a, b4, a}, {16, b4, a, a}, {17, -b4, a, a}, {18, b4, a, -a}, {20, b4, -a, a},
                     {23, -b4, -a, -a}}},
      {5, 24, a, 0, {{0, a, b5, 0}, {1, a, -b5, 0}, {2, -a, b5, 0}, {4, b5, a, 0}, {8, a, 0, b5}, {12, b5, 0, a},
                     {16, 0, a, b5}, {20, 0, b5, a}, {23, 0, -b5, -a}}},
      {6, 48, 0.2, 0.5, {{0, 0.2, 0.5, c6}, {1, 0.2, 0.5, -c6}, {4, -0.2, 0.5, c6}, {8, 0.2, c6, 0.5},
                         {16, 0.5, 0.2, c6}, {24, 0.5, c6, 0.2}, {32, c6, 0.2, 0.5}, {40, c6, 0.5, 0.2},
                         {47, -c6, -0.5, -0.2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Oh(p, w, c.code, c.a, c.b, 0.125), c.count) << c.code;
    for (const auto& [k, x, y, z] : c.points) {
      EXPECT_EQ(p[3 * k], x) << c.code << " point " << k;
      EXPECT_EQ(p[3 * k + 1], y) << c.code << " point " << k;
      EXPECT_EQ(p[3 * k + 2], z) << c.code << " point " << k;
    }
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(w[k], 0.125);
  }
  EXPECT_EQ(Oh(p, w, 7, 0.1, 0.1, 1.0), 0);
  EXPECT_EQ(Oh(p, w, 0, 0.1, 0.1, 1.0), 0);
}

TEST(Lebedev, SphereOfUnsupportedSizesWritesNothing) {
  double p[18], w[6];
  for (int n : {5, 0, -1, 7, 5811}) {
    std::fill(p, p + 18, -7.0);
    std::fill(w, w + 6, -7.0);
    EXPECT_EQ(sphere(p, w, n), 0) << n;
    EXPECT_TRUE(std::all_of(p, p + 18, [](double v) { return v == -7.0; }));
    EXPECT_TRUE(std::all_of(w, w + 6, [](double v) { return v == -7.0; }));
  }
  ASSERT_EQ(sphere(p, w, 6), 6);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(w[k], 1.0 / 6.0, 1e-16);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(p[3], -1.0);
  EXPECT_EQ(p[17], -1.0);
}

TEST(Lebedev, OctahedralSlotsNameTheSameDirectionInEveryRule) {
  // Over the rules in turn, one table of directions: a point has a slot
  // exactly when its nonzero coordinates are of one size, the slot's
  // direction is the point bit for bit, and the 26 directions of the
  // octahedron (6 vertices, 12 edge and 8 face centres) fill the table.
  std::vector<double> p(3 * kLebedevMaxPoints), w(kLebedevMaxPoints);
  std::vector<int32_t> slot(kLebedevMaxPoints);
  double dirs[3 * kOctahedral];
  int ndir = 0;
  for (int n : {26, 50, 110, 194, 302, 6, 14, 38, 434, 5810}) {
    ASSERT_EQ(sphere(p.data(), w.data(), n), n);
    octahedral_slots(slot.data(), p.data(), n, dirs, &ndir);
    int found = 0;
    for (int k = 0; k < n; ++k) {
      const double* u = p.data() + 3 * k;
      double size = 0.0;
      bool equal = true;
      for (int c = 0; c < 3; ++c)
        if (u[c] != 0.0) {
          equal = equal && (size == 0.0 || std::fabs(u[c]) == size);
          size = std::fabs(u[c]);
        }
      EXPECT_EQ(slot[k] >= 0, equal) << n << " point " << k;
      if (slot[k] < 0) continue;
      ++found;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(dirs[3 * slot[k] + c], u[c]) << n << " point " << k;
    }
    EXPECT_LE(found, kOctahedral) << n;
  }
  EXPECT_EQ(ndir, kOctahedral);
}

TEST(Lebedev, SizeTables) {
  const struct {
    int degree, n, m;
  } cases[] = {{0, 0, 6},     {1, 0, 6},       {2, 6, 6},       {3, 6, 6},     {12, -74, 86},   {13, -74, 86},
               {16, 110, 110}, {17, 110, 110},  {33, -386, 434}, {131, 5810, 5810}, {132, 0, 0}, {-5, 0, 6},
               {25, -230, 302}, {27, -266, 302}};
  for (const auto& c : cases) {
    EXPECT_EQ(nsphere(c.degree), c.n) << c.degree;
    EXPECT_EQ(msphere(c.degree), c.m) << c.degree;
  }
  const struct {
    int n, degree;
  } back[] = {{302, 29}, {5810, 131}, {0, -1}, {386, -1}, {75, -1}, {74, -1}, {-6, -1}, {6, 3}, {350, 31}, {26, 7}};
  for (const auto& c : back) EXPECT_EQ(lsphere(c.n), c.degree) << c.n;
  for (const Size& s : kSizes) {
    if (nsphere(s.degree) > 0) {
      EXPECT_EQ(lsphere(s.n), s.degree) << s.n;
    }
  }
  // Every degree's table entry: a usable size of at least that degree, or none.
  for (int d = 2; d <= 131; ++d) {
    const int n = nsphere(d);
    if (n > 0) {
      EXPECT_GE(lsphere(n), d);
    }
  }
}

TEST(Lebedev, SphereWith74PointsHasItsNegativeWeight) {
  const Rule r = rule(74);
  EXPECT_LT(*std::min_element(r.w.begin(), r.w.end()), 0.0);
}

// ---- The published rules ------------------------------------------------

struct PublishedOrbit {
  int code;
  double a, b, v;
};

// The published orbits (V. I. Lebedev and D. N. Laikov, Doklady Mathematics
// 59 (1999) 477-481) by rule, in the published order, as data/lebedev-orbits.txt
// holds them.
std::map<int, std::vector<PublishedOrbit>> published() {
  std::map<int, std::vector<PublishedOrbit>> out;
  FILE* f = std::fopen(QV_DATA_DIR "/lebedev-orbits.txt", "r");
  if (f == nullptr) return out;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    int n, code;
    double a, b, v;
    if (line[0] == '#' || std::sscanf(line, "%d %d %lf %lf %lf", &n, &code, &a, &b, &v) != 5) continue;
    out[n].push_back({code, a, b, v});
  }
  std::fclose(f);
  return out;
}

// Each rule, point by point, is the published one: its orbits in the
// published order, each written from the published parameters.
TEST(Lebedev, EveryRuleIsThePublishedOne) {
  const auto ref = published();
  ASSERT_EQ(ref.size(), 32u) << QV_DATA_DIR "/lebedev-orbits.txt";
  for (const Size& s : kSizes) {
    const Rule r = rule(s.n);
    ASSERT_TRUE(ref.count(s.n)) << s.n;
    // Room for one orbit beyond the rule: a table with too many points fails below, not by overrunning.
    std::vector<double> p(3 * (s.n + 48)), w(s.n + 48);
    int at = 0;
    for (const PublishedOrbit& o : ref.at(s.n)) {
      if (at > s.n) break;
      at += Oh(p.data() + 3 * at, w.data() + at, o.code, o.a, o.b, o.v);
    }
    ASSERT_EQ(at, s.n);
    double dp = 0.0, dw = 0.0;
    for (int k = 0; k < 3 * s.n; ++k) dp = std::max(dp, std::fabs(r.p[k] - p[k]));
    for (int k = 0; k < s.n; ++k) dw = std::max(dw, std::fabs(r.w[k] - w[k]) / std::fabs(w[k]));
    EXPECT_LT(dp, 1e-14) << s.n << " points: coordinates";
    EXPECT_LT(dw, 1e-14) << s.n << " points: relative weights";
  }
}

}  // namespace
}  // namespace qv
