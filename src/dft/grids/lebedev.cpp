// Octahedral quadratures of the unit sphere.
//
// A rule is a union of orbits of the octahedral group with inversion; Oh
// writes one orbit from its free coordinates, sphere writes a rule as its list
// of orbits. The rules are the published ones, V. I. Lebedev and D. N. Laikov,
// Doklady Mathematics 59 (1999) 477-481, to their 16 significant digits and in
// their orbit order (gen/lebedev_rules.cpp, written from data/lebedev-orbits.txt
// by tools/lebedev/generate.py, which also checks that each rule integrates
// every polynomial of its degree exactly). The sizes by degree follow the same
// paper: a negative size marks a degree whose rule this program does not build
// (386, 482, ...) or builds only with negative weights (74, 230, 266 points).
// Tests: tests/dft/grids/lebedev_test.cpp (weights, every monomial up to each
// rule's degree, octahedral symmetry, sizes by degree, point order of each
// orbit kind, and every rule against the published table).
#include "dft/grids/lebedev.hpp"

#include <cmath>
#include <initializer_list>

#include "dft/grids/gen/lebedev_rules.hpp"

namespace qv {

namespace {

// Entry k: the rule of degrees 2k and 2k + 1.
constexpr int kSphereSize[kLebedevMaxDegree / 2 + 1] = {
    0,     6,     14,    26,    38,    50,    -74,   86,    110,   146,   170,   194,   -230,  -266,
    302,   350,   -386,  434,   -482,  -530,  590,   -650,  -698,  770,   -830,  -890,  974,   -1046,
    -1118, 1202,  -1274, -1358, 1454,  -1538, -1622, 1730,  -1814, -1910, 2030,  -2126, -2222, 2354,
    -2450, -2558, 2702,  -2810, -2930, 3074,  -3182, -3314, 3470,  -3590, -3722, 3890,  -4010, -4154,
    4334,  -4466, -4610, 4802,  -4934, -5090, 5294,  -5438, -5606, 5810};

// The fixed coordinates of kinds 2 and 3 as the rules use them (the first is
// one unit in the last place below the correctly rounded sqrt(1/2)).
constexpr double kHalfRoot = 0.7071067811865475;
constexpr double kThirdRoot = 0.5773502691896258;

struct Writer {
  double* p;
  double* w;
  double v;
  int n = 0;
  void put(double x, double y, double z) {
    p[3 * n] = x;
    p[3 * n + 1] = y;
    p[3 * n + 2] = z;
    w[n] = v;
    ++n;
  }
  // The eight sign patterns of (x, y, z), x slowest, + before -.
  void signs(double x, double y, double z) {
    for (double sx : {x, -x})
      for (double sy : {y, -y})
        for (double sz : {z, -z}) put(sx, sy, sz);
  }
};

}  // namespace

int nsphere(int degree) {
  if (degree < 2 || degree > kLebedevMaxDegree) return 0;
  return kSphereSize[degree / 2];
}

int msphere(int degree) {
  if (degree < 0) degree = 0;  // below the table every degree asks for the smallest rule
  for (int d = degree | 1; d <= kLebedevMaxDegree; d += 2)
    if (d >= 2 && kSphereSize[d / 2] > 0) return kSphereSize[d / 2];
  return 0;
}

int lsphere(int n) {
  if (n < 1) return -1;
  // 3n is close to (d + 1)^2 for every usable size.
  int d = static_cast<int>(std::floor(std::sqrt(3.0 * n) - 1.0)) | 1;
  for (; d <= kLebedevMaxDegree; d += 2)
    if (nsphere(d) == n) return d;
  return -1;
}

int Oh(double* points, double* weights, int code, double a, double b, double v) {
  Writer o{points, weights, v};
  switch (code) {
    case 1:
      o.put(1, 0, 0);
      o.put(-1, 0, 0);
      o.put(0, 1, 0);
      o.put(0, -1, 0);
      o.put(0, 0, 1);
      o.put(0, 0, -1);
      break;
    case 2: {
      const double s = kHalfRoot;
      o.put(0, s, s);
      o.put(0, s, -s);
      o.put(0, -s, s);
      o.put(0, -s, -s);
      o.put(s, 0, s);
      o.put(s, 0, -s);
      o.put(-s, 0, s);
      o.put(-s, 0, -s);
      o.put(s, s, 0);
      o.put(s, -s, 0);
      o.put(-s, s, 0);
      o.put(-s, -s, 0);
      break;
    }
    case 3:
      o.signs(kThirdRoot, kThirdRoot, kThirdRoot);
      break;
    case 4: {
      const double c = std::sqrt(1.0 - 2.0 * a * a);
      o.signs(a, a, c);
      for (double x : {a, -a}) {
        o.put(x, c, a);
        o.put(x, -c, a);
        o.put(x, c, -a);
        o.put(x, -c, -a);
      }
      for (double y : {a, -a})
        for (double z : {a, -a}) {
          o.put(c, y, z);
          o.put(-c, y, z);
        }
      break;
    }
    case 5: {
      const double c = std::sqrt(1.0 - a * a);
      // Blocks (a, b, 0), (b, a, 0), (a, 0, b), (b, 0, a), (0, a, b), (0, b, a).
      const double pair[2][2] = {{a, c}, {c, a}};
      for (int zero = 2; zero >= 0; --zero)
        for (const auto& q : pair)
          for (double s : {q[0], -q[0]})
            for (double t : {q[1], -q[1]}) {
              if (zero == 2) o.put(s, t, 0);
              if (zero == 1) o.put(s, 0, t);
              if (zero == 0) o.put(0, s, t);
            }
      break;
    }
    case 6: {
      const double c = std::sqrt((1.0 - a * a) - b * b);
      o.signs(a, b, c);
      o.signs(a, c, b);
      o.signs(b, a, c);
      o.signs(b, c, a);
      o.signs(c, a, b);
      o.signs(c, b, a);
      break;
    }
    default:
      return 0;
  }
  return o.n;
}

int sphere(double* points, double* weights, int n) {
  for (const lebedev_gen::LebedevRule& rule : lebedev_gen::kRules) {
    if (rule.points != n) continue;
    int count = 0;
    for (int k = 0; k < rule.count; ++k) {
      const lebedev_gen::LebedevOrbit& o = lebedev_gen::kOrbits[rule.first + k];
      count += Oh(points + 3 * count, weights + count, o.code, o.a, o.b, o.v);
    }
    return count;
  }
  return 0;
}

void octahedral_slots(int32_t* slot, const double* unit, int n, double* dirs, int* ndir) {
  for (int k = 0; k < n; ++k) {
    const double* u = unit + 3 * int64_t{k};
    double size = 0.0;
    bool equal = true;
    for (int c = 0; c < 3; ++c) {
      const double a = std::fabs(u[c]);
      if (a == 0.0) continue;
      equal = equal && (size == 0.0 || a == size);
      size = a;
    }
    slot[k] = -1;
    if (!equal) continue;
    for (int d = 0; d < *ndir && slot[k] < 0; ++d)
      if (dirs[3 * d] == u[0] && dirs[3 * d + 1] == u[1] && dirs[3 * d + 2] == u[2]) slot[k] = d;
    if (slot[k] < 0 && *ndir < kOctahedral) {
      for (int c = 0; c < 3; ++c) dirs[3 * *ndir + c] = u[c];
      slot[k] = (*ndir)++;
    }
  }
}

}  // namespace qv
