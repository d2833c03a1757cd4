/*
 * Tests the sphere sizes of nsphere, the radial rule of radq and the layout of the sGrid and Grid
 * records. For the spheres it expands published orbit parameters into points, measures the degree
 * each rule integrates exactly and compares that with nsphere. The radial rule is held against its
 * closed form, a numerical derivative and a sum known exactly. The record tests write a filled
 * block and read its bytes back at fixed offsets, using the arena and store that their fixture
 * opens.
 */
#include "dft/grids/grid_services.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace {

// ---- Lebedev sizes -------------------------------------------------------

struct Rule {
  // Parallel arrays: entry p of each belongs to the same point, so they must grow together, and
  // w.size() is the number of points.
  std::vector<double> x, y, z, w;
};

// Points of one octahedral orbit (codes 1 to 6) with weight v.
void orbit(Rule& r, int code, double a, double b, double v) {
  // The weight goes to every point in full and is not shared out over the orbit, so a rule's
  // weights add up to 1 only when summed over points.
  auto put = [&](double x, double y, double z) {
    r.x.push_back(x);
    r.y.push_back(y);
    r.z.push_back(z);
    r.w.push_back(v);
  };
  const double sg[2] = {1.0, -1.0};
  if (code == 1) {
    // Three axes with two signs give 6 points. The later codes give 12, 8, 24, 24 and 48.
    for (int k = 0; k < 3; ++k)
      for (double s : sg) put(k == 0 ? s : 0, k == 1 ? s : 0, k == 2 ? s : 0);
  } else if (code == 2) {
    const double s = std::sqrt(0.5);
    for (double p : sg)
      for (double q : sg) {
        put(0, p * s, q * s);
        put(p * s, 0, q * s);
        put(p * s, q * s, 0);
      }
  } else if (code == 3) {
    const double s = std::sqrt(1.0 / 3.0);
    for (double p : sg)
      for (double q : sg)
        for (double t : sg) put(p * s, q * s, t * s);
  } else if (code == 4) {
    // Two coordinates are a, so 2a^2 + c^2 = 1 fixes the third on the unit sphere. a^2 must not
    // exceed 1/2, or the root is NaN. Three places for c and eight sign choices make 24 points.
    const double c = std::sqrt(1 - 2 * a * a);
    for (double p : sg)
      for (double q : sg)
        for (double t : sg) {
          put(p * a, q * a, t * c);
          put(p * a, q * c, t * a);
          put(p * c, q * a, t * a);
        }
  } else if (code == 5) {
    // One coordinate is zero and a^2 + c^2 = 1. Swapping a and c in each of the three coordinate
    // planes, with four sign choices, gives 24 points.
    const double c = std::sqrt(1 - a * a);
    for (double p : sg)
      for (double q : sg) {
        put(p * a, q * c, 0);
        put(p * c, q * a, 0);
        put(p * a, 0, q * c);
        put(p * c, 0, q * a);
        put(0, p * a, q * c);
        put(0, p * c, q * a);
      }
  } else if (code == 6) {
    const double c = std::sqrt(1 - a * a - b * b);
    const double u[3] = {a, b, c};
    // All six orders of (a, b, c) with eight sign choices make 48 points, distinct as long as the
    // three values are nonzero and differ in size.
    const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& pm : perm)
      for (double p : sg)
        for (double q : sg)
          for (double t : sg) put(p * u[pm[0]], q * u[pm[1]], t * u[pm[2]]);
  }
}

// The published orbit parameters: a reference file outside the project (in
// the shared data beside the clone), read only here. QV_LEBEDEV_ORBITS names
// another copy.
std::string orbit_file() {
  // The variable wins over the built-in path. QV_SHARED_DATA has to be a string literal, because
  // it is joined to the file name at compile time.
  const char* env = std::getenv("QV_LEBEDEV_ORBITS");
  return env != nullptr ? env : QV_SHARED_DATA "/lebedev-orbits.txt";
}

std::map<int, Rule> published_rules() {
  std::map<int, Rule> rules;
  FILE* f = std::fopen(orbit_file().c_str(), "r");
  // An unreadable file yields an empty map, which the test takes as its cue to skip rather than
  // fail.
  if (f == nullptr) return rules;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == '#') continue;
    int n, code;
    double a, b, v;
    // A rule is spread over several lines with the same n, one per orbit. rules[n] creates the
    // rule at the first of them and later ones append. A line that does not give all five numbers
    // is passed over.
    if (std::sscanf(line, "%d %d %lf %lf %lf", &n, &code, &a, &b, &v) == 5) orbit(rules[n], code, a, b, v);
  }
  std::fclose(f);
  return rules;
}

// Degree of a rule: the largest odd d for which the Legendre polynomials
// P_k(u.x), k = 1 .. d, average to their exact sphere mean 0 for a few
// generic directions u; the first k that fails gives d = k - 1.
int exact_degree(const Rule& r) {
  constexpr int kTop = 140;
  // A fixed seed keeps the directions the same from run to run. Scaling three normal deviates to
  // length 1 gives a direction with no preferred axis, so it is unlikely to lie on a symmetry axis
  // of the rule.
  std::mt19937_64 gen(12345);
  std::normal_distribution<double> normal;
  std::vector<double> err(kTop + 1, 0.0);
  for (int t = 0; t < 3; ++t) {
    double u[3] = {normal(gen), normal(gen), normal(gen)};
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= len;
    std::vector<double> sum(kTop + 1, 0.0);
    for (size_t p = 0; p < r.w.size(); ++p) {
      const double c = u[0] * r.x[p] + u[1] * r.y[p] + u[2] * r.z[p];
      double p0 = 1.0;
      double p1 = c;
      sum[1] += r.w[p] * p1;
      for (int k = 2; k <= kTop; ++k) {
        // Legendre recurrence k P_k = (2k - 1) c P_(k-1) - (k - 1) P_(k-2), starting from P_0 = 1
        // and P_1 = c; for k = 2 it gives (3c^2 - 1) / 2.
        const double p2 = ((2 * k - 1) * c * p1 - (k - 1) * p0) / k;
        sum[k] += r.w[p] * p2;
        p0 = p1;
        p1 = p2;
      }
    }
    // Keeps the worst error over the directions, since a single one could make a failing degree
    // vanish by chance.
    for (int k = 1; k <= kTop; ++k) err[k] = std::max(err[k], std::fabs(sum[k]));
  }
  // Each orbit contains the opposite of every point, so odd k cancel and the first failure falls
  // on an even k. The 6-point rule fails at k = 4 and so has degree 3.
  for (int k = 1; k <= kTop; ++k)
    if (err[k] > 1e-12) return k - 1;
  return kTop;
}

TEST(GridServices, SphereSizesMatchThePublishedRules) {
  const std::map<int, Rule> rules = published_rules();
  // The reference lives outside the project; a checkout without it skips.
  if (rules.empty()) GTEST_SKIP() << "reference file " << orbit_file() << " not found";
  ASSERT_EQ(rules.size(), 32u) << "reference file " << orbit_file();
  std::map<int, int> size_of_degree;
  for (const auto& [n, r] : rules) {
    // Catches a missing or repeated orbit line: the points built must match the size the rule is
    // filed under.
    ASSERT_EQ(static_cast<int>(r.w.size()), n);
    double wsum = 0.0;
    bool positive = true;
    for (double w : r.w) {
      wsum += w;
      positive = positive && w > 0;
    }
    EXPECT_NEAR(wsum, 1.0, 1e-13) << n;
    const int d = exact_degree(r);
    size_of_degree[d] = n;
    // A negative result marks a rule with a weight that is not positive; its magnitude is still
    // the number of points, as in -74 for degree 13.
    EXPECT_EQ(qv::nsphere(d), positive ? n : -n) << n << " points, degree " << d;
    EXPECT_EQ(qv::nsphere(d - 1), qv::nsphere(d)) << "even degree " << d - 1;
  }
  // Every usable size is one of the published rules, at its degree.
  for (int d = 2; d <= 131; ++d) {
    const int n = qv::nsphere(d);
    if (n > 0) {
      // d | 1 rounds an even degree up to the next odd one: 16 becomes 17, 17 stays. A degree
      // without a published rule reads as 0 from the map and so fails against a positive n.
      EXPECT_EQ(size_of_degree[d | 1], n) << "degree " << d;
    }
  }
}

TEST(GridServices, SphereSizeEdges) {
  // Covers both ends of the range: degrees below 2 and above 131 give 0, and an even degree takes
  // the size of the next odd one.
  const struct {
    int degree, size;
  } cases[] = {{16, 110},  {17, 110}, {1, 0}, {0, 0}, {-5, 0},     {132, 0},   {1000, 0},
               {33, -386}, {13, -74}, {2, 6}, {3, 6}, {131, 5810}, {130, 5810}};
  for (const auto& c : cases) EXPECT_EQ(qv::nsphere(c.degree), c.size) << c.degree;
  // The 22 levels of the grid input.
  const int degree[22] = {7, 11, 17, 23, 29, 35, 41, 47, 53, 59, 65, 71, 77, 83, 89, 95, 101, 107, 113, 119, 125, 131};
  const int npoint[22] = {26,   50,   110,  194,  302,  434,  590,  770,  974,  1202, 1454,
                          1730, 2030, 2354, 2702, 3074, 3470, 3890, 4334, 4802, 5294, 5810};
  for (int l = 0; l < 22; ++l) EXPECT_EQ(qv::nsphere(degree[l]), npoint[l]) << degree[l];
}

// ---- Radial rule ---------------------------------------------------------

TEST(GridServices, RadialRuleClosedForm) {
  double r, w;
  qv::radq(&r, &w, 1, 0, 1.0);  // c = 1/2
  // With c = 1/2, r = -ln(1 - 1/8), and w = 3c^2 / ((n + 1)(1 - c^3)) = 0.75 / 1.75 = 3/7.
  EXPECT_NEAR(r, -std::log(0.875), 1e-16);
  EXPECT_NEAR(w, 3.0 / 7.0, 1e-16);
  const struct {
    int n, i;
    double a;
  } cases[] = {{75, 0, 1.0}, {75, 74, 1.0}, {10, 3, 5.0}, {56, 20, 7.0}, {200, 199, 5.0}};
  for (const auto& c : cases) {
    qv::radq(&r, &w, c.n, c.i, c.a);
    // The map r(t) = -a ln(1 - ((t + 1)/(n + 1))^3) and its derivative in t.
    const auto map = [&](double t) {
      const double x = (t + 1) / (c.n + 1);
      return -c.a * std::log(1 - x * x * x);
    };
    EXPECT_NEAR(r, map(c.i), 1e-13 * std::max(1.0, r)) << c.n << " " << c.i;
    // The central difference is off by order h^2, while rounding in map is magnified by 1/h. A
    // much smaller step would drown the tiny slopes near i = 0.
    const double h = 1e-4;
    const double slope = (map(c.i + h) - map(c.i - h)) / (2 * h);
    EXPECT_NEAR(w, slope, 1e-6 * slope) << c.n << " " << c.i;
  }
  // Innermost shell of a long rule: r = a c^3 (1 + c^3/2 + ...), full relative precision.
  qv::radq(&r, &w, 1000000, 0, 1.0);
  const double c = 1.0 / 1000001.0;
  // c^3 is about 1e-18, less than the spacing of doubles next to 1. Forming 1 - c^3 first would
  // round to 1 and give r = 0, so this demands a form that keeps small arguments.
  EXPECT_NEAR(r / (c * c * c), 1.0, 1e-15);
}

TEST(GridServices, RadialRuleIsARectangleRuleInC) {
  // With a = 1, w e^(-r) = 3c^2/(n + 1), so the sum is 3/(n + 1) sum c^2
  // = n (2n + 1) / (2 (n + 1)^2).
  for (int n : {1, 10, 75, 400}) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      double r, w;
      qv::radq(&r, &w, n, i, 1.0);
      // e^(-r) is 1 - c^3 when a = 1 and cancels the denominator of w. For n = 1 the sum is 3/7 *
      // 7/8 = 3/8, as the formula below gives.
      s += w * std::exp(-r);
    }
    const double exact = n * (2.0 * n + 1.0) / (2.0 * (n + 1.0) * (n + 1.0));
    EXPECT_NEAR(s, exact, 1e-14) << n;
  }
}

// ---- Records -------------------------------------------------------------

class GridRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 8u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
  }
  void TearDown() override { qv::disk_close(); }
};

// The bytes are copied into a T instead of being read through a cast pointer, which would be
// undefined for doubles at offsets such as 52 or 92. The caller must keep the whole value inside
// b.
template <class T>
T at(const std::vector<char>& b, int64_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

std::vector<char> record(const char* name, int64_t bytes) {
  std::vector<char> b(static_cast<size_t>(bytes));
  qv::disk_read(name, 0, b.data(), bytes);
  return b;
}

TEST_F(GridRecords, SGridRecordLayout) {
  EXPECT_EQ(qv::sgrid_bytes(2, 50), 1264);
  // A size over 30 billion bytes, which only 64-bit arithmetic can hold.
  EXPECT_EQ(qv::sgrid_bytes(100000000, 1000000000), 56 + 10400000000LL + 20000000000LL);
  qv::SGrid* g = qv::sgrid_m(2, 5);
  EXPECT_EQ(g->natom, 2);
  EXPECT_EQ(g->nshell, 5);
  EXPECT_EQ(g->ntotal, 0);
  EXPECT_EQ(g->apow, 0.0);
  EXPECT_EQ(g->rthr, 0.0);
  // The sum of the five nang values set below, 298, stored by hand; the record is expected to
  // carry it unchanged.
  g->ntotal = 50 + 86 + 110 + 26 + 26;
  g->ishell[0] = 0;
  g->ishell[1] = 3;
  g->ishell[2] = 5;
  g->lbase[0] = 4;
  g->lbase[1] = 8;
  const int nang[5] = {50, 86, 110, 26, 26};
  for (int s = 0; s < 5; ++s) {
    g->nang[s] = nang[s];
    g->rad[s] = 0.5 * (s + 1);
    g->wrad[s] = 10.0 + s;
  }
  g->apow = 1.5;
  g->afac = 2.5;
  g->hlog = 3.5;
  g->acc = 4.5;
  g->rthr = 5.5;
  for (int a = 0; a < 2; ++a) {
    g->escale[a] = 100.0 + a;
    g->alpha[a] = 200.0 + a;
    g->rcut2[a] = 300.0 + a;
    for (int k = 0; k < 9; ++k) g->axes[9 * a + k] = 10.0 * a + k;
  }
  qv::sgrid_w("sGrid", g);
  // 56 + 208 + 100 = 364 bytes, which is where wrad[4] ends: 324 + 32 + 8.
  const int64_t bytes = 56 + 104 * 2 + 20 * 5;
  const std::vector<char> b = record("sGrid", bytes);
  EXPECT_EQ(at<int32_t>(b, 0), 2);
  EXPECT_EQ(at<int32_t>(b, 4), 5);
  EXPECT_EQ(at<int32_t>(b, 8), 298);
  EXPECT_EQ(at<int32_t>(b, 12 + 8), 5);          // ishell[2]
  EXPECT_EQ(at<int32_t>(b, 24 + 4), 8);          // lbase[1]
  EXPECT_EQ(at<int32_t>(b, 32 + 16), 26);        // nang[4]
  EXPECT_EQ(at<double>(b, 52), 1.5);             // apow
  EXPECT_EQ(at<double>(b, 52 + 32), 5.5);        // rthr
  // Past the five doubles at 52 to 91, the per-atom arrays follow one another: escale at 92, alpha
  // at 108, rcut2 at 124, each 16 bytes for two atoms, then 144 bytes of axes from 140.
  EXPECT_EQ(at<double>(b, 92 + 8), 101.0);       // escale[1]
  EXPECT_EQ(at<double>(b, 108 + 8), 201.0);      // alpha[1]
  EXPECT_EQ(at<double>(b, 124 + 8), 301.0);      // rcut2[1]
  EXPECT_EQ(at<double>(b, 140 + 8 * 17), 18.0);  // axes[1][8]
  EXPECT_EQ(at<double>(b, 284 + 8 * 4), 2.5);    // rad[4]
  EXPECT_EQ(at<double>(b, 324 + 8 * 4), 14.0);   // wrad[4], the last field
  qv::arena_free(g);
}

TEST_F(GridRecords, GridRecordLayout) {
  // One hydrogen atom, 56 shells, the 22 levels of the grid input.
  const int nr = 56;
  std::vector<int32_t> shells(2 * nr);
  for (int s = 0; s < nr; ++s) {
    shells[2 * s] = 1202;
    shells[2 * s + 1] = 302;
  }
  int32_t nrs[1] = {nr};
  double axes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double rscale[1] = {5.0};
  int32_t* shell_table[1] = {shells.data()};
  int32_t natpt[2] = {5810 * nr, 5810 * nr};
  qv::GridBlock g{};
  g.accuracy[0] = 1e-8;
  g.accuracy[1] = 1e-5;
  g.cutoff[0] = 1e-10;
  g.cutoff[1] = 1e-7;
  g.type = -1;
  g.natom = 1;
  g.nshell = nr;
  g.ngrid[0] = g.ngrid[1] = 5810 * nr;
  g.nlevel = 22;
  g.use43 = 1;
  for (int l = 0; l < 22; ++l) {
    // Distinct filler values, not real degrees and sizes: they make a slip by one entry visible in
    // the bytes.
    g.degree[l] = 7 + l;
    g.npoint[l] = 1000 + l;
  }
  g.nr = nrs;
  g.axes = axes;
  g.rscale = rscale;
  g.shell = shell_table;
  g.natpt = natpt;
  qv::wrgrid("Grid", &g);
  // Adds up as 68 + 22 * 8 + 92 + 56 * 8, so each level costs 8 bytes, the atom 92 and each shell
  // 8.
  EXPECT_EQ(qv::grid_bytes(1, 56, 22), 784);
  const std::vector<char> b = record("Grid", 784);
  EXPECT_EQ(at<int32_t>(b, 0), 1);
  EXPECT_EQ(at<int32_t>(b, 4), 56);
  EXPECT_EQ(at<double>(b, 8), 1e-8);
  EXPECT_EQ(at<double>(b, 16), 1e-5);
  EXPECT_EQ(at<double>(b, 24), 1e-10);
  EXPECT_EQ(at<double>(b, 32), 1e-7);
  EXPECT_EQ(at<int32_t>(b, 40), -1);
  EXPECT_EQ(at<int32_t>(b, 44), 1);
  EXPECT_EQ(at<int32_t>(b, 48), 5810 * 56);
  EXPECT_EQ(at<int32_t>(b, 52), 5810 * 56);
  EXPECT_EQ(at<int32_t>(b, 56), 0);
  EXPECT_EQ(at<int32_t>(b, 64), 22);
  EXPECT_EQ(at<int32_t>(b, 68), 7);
  // The 22 degrees take 88 bytes from offset 68, so npoint begins at 156 and nr at 244.
  EXPECT_EQ(at<int32_t>(b, 68 + 88), 1000);
  EXPECT_EQ(at<int32_t>(b, 68 + 176), 56);    // nr
  EXPECT_EQ(at<double>(b, 248 + 64), 9.0);    // axes[8]
  EXPECT_EQ(at<double>(b, 320), 5.0);         // rscale
  EXPECT_EQ(at<int32_t>(b, 328), 5810 * 56);  // natpt
  EXPECT_EQ(at<int32_t>(b, 336), 1202);       // first shell pair
  EXPECT_EQ(at<int32_t>(b, 784 - 4), 302);    // last shell pair
}

using GridRecordsDeath = GridRecords;

TEST_F(GridRecordsDeath, RefusesImpossibleCounts) {
  qv::GridBlock g{};
  g.natom = 1;
  // The grid input has 22 levels, so 23 must stop the write. A negative atom count is refused in
  // the same way when a block is made.
  g.nlevel = 23;
  QV_EXPECT_STOP(qv::wrgrid("Grid", &g), "Grid 'Grid': 1 atoms, 0 shells, 23 levels\\?");
  QV_EXPECT_STOP(qv::sgrid_m(-1, 3), "sGrid: -1 atoms, 3 shells\\?");
}

}  // namespace
