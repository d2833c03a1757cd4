// Lebedev rules: every size integrates every monomial up to its degree
// exactly (the sphere mean of x^2a y^2b z^2c is (2a-1)!!(2b-1)!!(2c-1)!!/
// (2a+2b+2c+1)!!, odd monomials vanish), weights sum to 1, the point order of
// each orbit kind, the size tables, a closed-form integral, and the published
// rules (read from the shared reference file when present).
#include "dft/grids/lebedev.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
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

std::string orbit_file() {
  const char* env = std::getenv("QV_LEBEDEV_ORBITS");
  return env != nullptr ? env : QV_SHARED_DATA "/lebedev-orbits.txt";
}

// Orbits of a rule as (code, sorted |coordinates| of a member, weight).
using Orbit = std::tuple<int, double, double, double, double>;

std::map<int, std::vector<Orbit>> published() {
  std::map<int, std::vector<Orbit>> out;
  FILE* f = std::fopen(orbit_file().c_str(), "r");
  if (f == nullptr) return out;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    int n, code;
    double a, b, v;
    if (line[0] == '#' || std::sscanf(line, "%d %d %lf %lf %lf", &n, &code, &a, &b, &v) != 5) continue;
    double p[3 * 48], w[48];
    Oh(p, w, code, a, b, v);
    double c[3] = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
    std::sort(c, c + 3);
    out[n].emplace_back(code, c[0], c[1], c[2], v);
  }
  std::fclose(f);
  return out;
}

TEST(Lebedev, DerivedRulesAreThePublishedOnes) {
  const auto ref = published();
  // The reference lives outside the project; a checkout without it skips.
  if (ref.empty()) GTEST_SKIP() << "reference file " << orbit_file() << " not found";
  ASSERT_EQ(ref.size(), 32u);
  for (const Size& s : kSizes) {
    const Rule r = rule(s.n);
    std::vector<Orbit> mine;
    // Orbits of our rule: walk the sphere orbit by orbit through the sizes
    // of its kinds (every orbit's points are consecutive).
    std::vector<Orbit> theirs = ref.at(s.n);
    std::sort(theirs.begin(), theirs.end());
    int at = 0;
    while (at < s.n) {
      const double* p = r.p.data() + 3 * at;
      double c[3] = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
      std::sort(c, c + 3);
      // Kind from the pattern of the member.
      int code;
      const double e = 1e-12;
      if (c[0] < e && c[1] < e) code = 1;
      else if (c[0] < e && std::fabs(c[1] - c[2]) < e) code = 2;
      else if (std::fabs(c[0] - c[2]) < e) code = 3;
      else if (std::fabs(c[0] - c[1]) < e || std::fabs(c[1] - c[2]) < e) code = 4;
      else if (c[0] < e) code = 5;
      else code = 6;
      const int size[7] = {0, 6, 12, 8, 24, 24, 48};
      mine.emplace_back(code, c[0], c[1], c[2], r.w[at]);
      at += size[code];
    }
    std::sort(mine.begin(), mine.end());
    ASSERT_EQ(mine.size(), theirs.size()) << s.n;
    double dp = 0.0, dw = 0.0;
    for (size_t k = 0; k < mine.size(); ++k) {
      EXPECT_EQ(std::get<0>(mine[k]), std::get<0>(theirs[k])) << s.n;
      dp = std::max({dp, std::fabs(std::get<1>(mine[k]) - std::get<1>(theirs[k])),
                     std::fabs(std::get<2>(mine[k]) - std::get<2>(theirs[k])),
                     std::fabs(std::get<3>(mine[k]) - std::get<3>(theirs[k]))});
      dw = std::max(dw, std::fabs(std::get<4>(mine[k]) - std::get<4>(theirs[k])) / std::fabs(std::get<4>(theirs[k])));
    }
    // Up to about a thousand points the two agree to rounding; beyond, the
    // exactness conditions fix the orbits near the axes only weakly: ours
    // meet them to 1e-14 (above) with parameters up to 1e-7 from the
    // published ones at 3890 points (up to 7e-9 at 4334 to 5810 points,
    // converged from the published orbits), so there only the same rule is
    // confirmed.
    const double tol = s.n <= 1000 ? 1e-12 : 1e-6;
    EXPECT_LT(dp, tol) << s.n << " points: coordinates";
    EXPECT_LT(dw, 1e3 * tol) << s.n << " points: relative weights";
    std::printf("%5d points: largest coordinate difference %.1e, relative weight difference %.1e\n", s.n, dp, dw);
  }
}

}  // namespace
}  // namespace qv
