// Two-centre repulsion tensors: rotating the pair rotates the tensor (every
// pattern), derivatives against central differences, the record counts of
// the enumeration, the erf screening factor in closed form, and the
// refused pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/blocks/rotation_support.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::two_centre_tensors_test {
namespace {

using test::Rep;
using test::rotate4;

// The static flag limits memm to one call from here, so each test can start with arena() whatever
// order or filter the tests run under.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

// Packs 48 bytes per record: five doubles in bytes 0 to 39, form at 40 and stars at 44. The values
// drift with k and form alternates 0, 1, so a kernel that reads a neighbouring record gets
// different numbers.
std::vector<char> records(int n, int stars) {
  std::vector<char> p(48 * n, 0);
  for (int k = 0; k < n; ++k) {
    const int x = k;
    const double v[5] = {0.7 + 0.04 * x, 0.3 - 0.02 * x, 0.1 + 0.01 * x, 0.02 * std::cos(x), 0.05};
    std::memcpy(p.data() + 48 * k, v, sizeof v);
    const int form = x % 2;
    std::memcpy(p.data() + 48 * k + 40, &form, 4);
    std::memcpy(p.data() + 48 * k + 44, &stars, 4);
  }
  return p;
}

// The fixed seed gives the same numbers on every run, and the range 0.2 to 1.2 keeps them
// positive.
std::vector<double> values(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.2, 1.2);
  std::vector<double> v(n);
  for (auto& x : v) x = u(g);
  return v;
}

// A kernel call of one pattern at positions (a, b) with nder, and the dense
// unpack of one component (degrees of the four indices for the rotation).
struct Pattern {
  int kind;  // 0 iijj, 1 ijjj, 2 ijkl (qm_Riijj), 3 qm_Rijjj, 4 qm_Rijij
  // Kinds 3 and 4 pass only L[0] and L[1] to their kernels; their last two entries are fillers.
  int L[4];  // degrees of indices 1..4
  // dense() has to use the same sign as run(), since it also picks the size handed to the
  // unpacking: for kind 0, A when s >= 0 and B otherwise.
  int s;
};

// p must stay the first member: the tests write Kernel k{p} and leave the rest to the
// initialisers, so the patterns all see identical records and parameters.
struct Kernel {
  Pattern p;
  std::vector<char> recs = records(4000, 1);
  std::vector<double> pa = values(8, 1), pb = values(8, 2), qa = values(40, 3), qb = values(40, 4);
  // Degrees 0 to L together hold (L + 1)^2 functions, for example 1 + 3 + 5 = 9 for L = 2.
  int n(int q) const { return (p.L[q] + 1) * (p.L[q] + 1); }
  // Entries of one tensor block. A pair of indices on the same set is stored as a triangle, t(x) =
  // x(x + 1)/2: kind 0 with degrees {1, 2, 1, 1} gives t(9) * t(4) = 45 * 10 = 450. Kind 4 with
  // {1, 2} packs its whole 4 * 9 = 36 pair index, giving t(36) = 666.
  int64_t length() const {
    auto t = [](int64_t x) { return x * (x + 1) / 2; };
    switch (p.kind) {
      case 0: return t(n(1)) * t(n(3));
      case 1: return int64_t{n(0)} * n(1) * t(n(3));
      case 2: return int64_t{n(0)} * n(1) * n(2) * n(3);
      case 3: return int64_t{n(0)} * n(1) * t(n(1));
      default: return t(int64_t{n(0)} * n(1));
    }
  }
  // The caller sizes T: length() entries for nder = 0, three times that for 1, six times for 2 and
  // ten times for -2.
  void run(double* T, const double* a, const double* b, int nder) const {
    const double rc = 40.0;
    switch (p.kind) {
      case 0:
      case 1:
      case 2:
        // Kinds 0, 1 and 2 share this kernel and differ in the two flags after the degrees: (0,
        // 0), (1, 0) and (1, 1).
        qm_Riijj(T, a, b, recs.data(), pa.data(), pa.data() + 4, rc, pb.data(), pb.data() + 4, qa.data(), qb.data(),
                 p.L[0], p.L[1], p.L[2], p.L[3], p.kind >= 1, p.kind == 2, p.s, 1, nder);
        break;
      case 3:
        qm_Rijjj(T, a, b, recs.data(), pa.data(), pb.data(), rc, p.L[0], p.L[1], p.s, nder);
        break;
      default:
        qm_Rijij(T, a, b, recs.data(), p.L[0], p.L[1], rc, p.s, nder);
    }
  }
  // Dense (a, b, c, d) of a tensor; index degrees of a, b, c, d.
  std::vector<double> dense(double* T, int deg[4]) const {
    // deg is an output: kinds 0, 1, 3 and 4 repeat a set, so the caller can't take the degree of
    // each dense index straight from p.L.
    const int w[4] = {n(0), n(1), n(2), n(3)};
    switch (p.kind) {
      case 0: {  // (a, b) of set L[1], (c, d) of set L[3]
        const int A = n(1), B = n(3);
        std::vector<double> V(A * A * B * B);
        qm_moviijj(T, V.data(), p.s >= 0 ? A : B, p.s, 0, 0, 0, 0, A, A, B, B, 1);
        deg[0] = deg[1] = p.L[1];
        deg[2] = deg[3] = p.L[3];
        return V;
      }
      case 1:
      case 3: {
        const int B = p.kind == 1 ? n(3) : n(1);
        std::vector<double> V(w[0] * w[1] * B * B);
        qm_movijjj(T, V.data(), w[0], w[1], p.kind == 1 ? 1 : p.s, 0, 0, 0, 0, w[0], w[1], B, B, 1);
        deg[0] = p.L[0];
        deg[1] = p.L[1];
        deg[2] = deg[3] = p.kind == 1 ? p.L[3] : p.L[1];
        return V;
      }
      case 2: {
        std::vector<double> V(w[0] * w[1] * w[2] * w[3]);
        qm_movijkl(T, V.data(), w[0], w[2], p.s >= 0 ? w[0] * w[1] : w[2] * w[3], p.s, 0, 0, 0, 0, w[0], w[1], w[2],
                   w[3], 1);
        for (int q = 0; q < 4; ++q) deg[q] = p.L[q];
        return V;
      }
      default: {  // (a, b, c, d): a, c on A (L[0]), b, d on B (L[1])
        const int A = n(0), B = n(1);
        std::vector<double> V(A * B * A * B);
        qm_movijij(T, V.data(), p.s >= 0 ? A : B, p.s >= 0 ? 1 : -1, 0, 0, 0, 0, A, B, A, B, 1);
        deg[0] = deg[2] = p.L[0];
        deg[1] = deg[3] = p.L[1];
        return V;
      }
    }
  }
};

// Kind 1 appears with s = 1 only, matching the constant 1 that dense() passes for it; the other
// kinds appear with both signs. Unequal degrees in all but one pattern make swapped indices show.
const Pattern kPatterns[] = {{0, {1, 2, 1, 1}, 1},  {0, {0, 1, 0, 2}, -1}, {1, {1, 2, 0, 1}, 1},
                             {2, {1, 0, 2, 1}, 1},  {2, {1, 1, 1, 1}, -1}, {3, {1, 2, 0, 0}, 1},
                             {3, {0, 1, 0, 0}, -1}, {4, {1, 2, 0, 0}, 1},  {4, {2, 1, 0, 0}, -1}};

TEST(QmTwoCentreTensors, RotatingThePairRotatesTheTensor) {
  arena();
  const double v[3] = {0.3, -0.8, 0.4};
  const Rep rep(v);
  const double xa[3] = {0.2, 0.1, -0.3}, xb[3] = {-1.1, 1.3, 0.9};
  double ya[3], yb[3];
  rep.turn(xa, ya);
  rep.turn(xb, yb);
  for (const Pattern& p : kPatterns) {
    Kernel k{p};
    std::vector<double> T(k.length()), U(k.length());
    k.run(T.data(), xa, xb, 0);
    k.run(U.data(), ya, yb, 0);
    int deg[4];
    // dense() fills deg, so it has to run before W and n are built from it.
    const std::vector<double> V = k.dense(T.data(), deg), X = k.dense(U.data(), deg);
    const std::vector<double>* W[4] = {&rep.W[deg[0]], &rep.W[deg[1]], &rep.W[deg[2]], &rep.W[deg[3]]};
    const int n[4] = {(deg[0] + 1) * (deg[0] + 1), (deg[1] + 1) * (deg[1] + 1), (deg[2] + 1) * (deg[2] + 1),
                      (deg[3] + 1) * (deg[3] + 1)};
    const std::vector<double> R = rotate4(V, W, n);
    double big = 0;
    for (size_t q = 0; q < V.size(); ++q) {
      EXPECT_NEAR(X[q], R[q], 1e-12) << p.kind << " " << q;
      big = std::max(big, std::fabs(V[q]));
    }
    // Two zero tensors would pass the comparison above, so the largest entry must be clearly
    // non-zero.
    EXPECT_GT(big, 1e-3) << p.kind;
  }
}

TEST(QmTwoCentreTensors, DerivativesAgainstDifferences) {
  arena();
  const double xa[3] = {0.2, 0.1, -0.3}, xb[3] = {-1.1, 1.3, 0.9};
  // Place of the second derivative (c, e) in the order xx, xy, yy, xz, yz, zz. For c >= e it is
  // c(c + 1)/2 + e, so (z, y) is 3 + 1 = 4.
  const int pairs[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (const Pattern& p : kPatterns) {
    const Kernel k{p};
    const int64_t len = k.length();
    std::vector<double> g(3 * len), h(6 * len), all(10 * len);
    k.run(g.data(), xa, xb, 1);
    k.run(h.data(), xa, xb, 2);
    if (p.kind != 4) {
      k.run(all.data(), xa, xb, -2);
      // With nder = -2 the first derivatives start after len entries and must equal those of nder
      // = 1 exactly, hence no tolerance.
      for (int64_t q = 0; q < 3 * len; ++q) EXPECT_EQ(all[len + q], g[q]);
    }
    for (int c = 0; c < 3; ++c) {
      // Only the first centre moves, so g and h are checked as derivatives by a.
      double ap[3] = {xa[0], xa[1], xa[2]}, am[3] = {xa[0], xa[1], xa[2]};
      ap[c] += 1e-4;
      am[c] -= 1e-4;
      std::vector<double> vp(len), vm(len), gp(3 * len), gm(3 * len);
      k.run(vp.data(), ap, xb, 0);
      k.run(vm.data(), am, xb, 0);
      k.run(gp.data(), ap, xb, 1);
      k.run(gm.data(), am, xb, 1);
      for (int64_t q = 0; q < len; ++q) {
        const double d1 = (vp[q] - vm[q]) / 2e-4;
        // Relative tolerance for derivatives above 1, absolute below, so that tiny entries are not
        // held to a tiny error.
        EXPECT_NEAR(g[c * len + q], d1, 1e-7 * std::max(1.0, std::fabs(d1))) << p.kind << " " << c;
        for (int e = 0; e < 3; ++e) {
          const double d2 = (gp[e * len + q] - gm[e * len + q]) / 2e-4;
          EXPECT_NEAR(h[pairs[c][e] * len + q], d2, 1e-6 * std::max(1.0, std::fabs(d2))) << p.kind << c << e;
        }
      }
    }
  }
}

TEST(QmTwoCentreTensors, RecordCountsScreeningAndRefusal) {
  arena();
  const double xa[3] = {0.2, 0.1, -0.3}, xb[3] = {-1.1, 1.3, 0.9};
  // iijj with Lb = Ld = 1 reads 21 records; qm_Rijjj with LA = 0, LB = 1 reads 10.
  std::vector<char> r = records(40, 0);
  const std::vector<double> q = values(40, 5);
  std::vector<double> T(100), U(100);
  // Both callables get one std::function type because the conditional expressions below need a
  // common type, which two capturing lambdas lack.
  const std::function<void(double*, const std::vector<char>&)> riijj = [&](double* t, const std::vector<char>& rr) {
    qm_Riijj(t, xa, xb, rr.data(), nullptr, nullptr, 40.0, nullptr, nullptr, q.data(), q.data(), 0, 1, 0, 1, 0, 0, 1,
             1, 0);
  };
  const std::function<void(double*, const std::vector<char>&)> rijjj = [&](double* t, const std::vector<char>& rr) {
    qm_Rijjj(t, xa, xb, rr.data(), nullptr, nullptr, 40.0, 0, 1, 1, 0);
  };
  const double odd = 3.0;
  for (int which = 0; which < 2; ++which) {
    const int used = which == 0 ? 21 : 10;
    std::vector<char> s = r;
    // The second kernel writes 1 * 4 * 10 = 40 of the 100 entries. Without clearing, what the
    // first pass left in T and U would enter the whole-vector comparisons.
    std::fill(T.begin(), T.end(), 0.0);
    std::fill(U.begin(), U.end(), 0.0);
    (which == 0 ? riijj : rijjj)(T.data(), r);
    // Index used is the first record past those read, so changing it must leave the result alone;
    // the same change at used - 1 must show.
    std::memcpy(s.data() + 48 * used + 8, &odd, 8);
    (which == 0 ? riijj : rijjj)(U.data(), s);
    EXPECT_EQ(T, U) << which;
    std::memcpy(s.data() + 48 * (used - 1) + 8, &odd, 8);
    (which == 0 ? riijj : rijjj)(U.data(), s);
    EXPECT_NE(T, U) << which;
  }
  // Screening along z: the diagonal second derivatives are g, g, g + f r^2.
  const double a[3] = {0, 0, 1.5}, b[3] = {0, 0, 0};
  // Holds the value, three first derivatives, then xx, xy, yy, xz, yz, zz, which puts the diagonal
  // at 4, 6 and 9.
  double out[10];
  const double w = 0.8, r0 = 1.5;
  EXPECT_DOUBLE_EQ(qm_sRij(out, a, b, 2, w), std::erf(w * r0));
  // c is the radial derivative of erf(w r), about 0.2139 at w * r0 = 1.2, and g = c / r0, about
  // 0.1426, is the second derivative across the axis.
  const double c = 2 / std::sqrt(3.141592653589793) * w * std::exp(-w * w * r0 * r0), g = c / r0;
  // f * r0^2 is the second radial derivative minus g, so g + f * r0^2 comes back to -2 w^2 r0 c,
  // about -0.4106. That sum rounds, hence the tolerance on out[9].
  const double f = (c * (-2 * w * w * r0) - g) / (r0 * r0);
  EXPECT_DOUBLE_EQ(out[3], c);
  EXPECT_DOUBLE_EQ(out[4], g);
  EXPECT_DOUBLE_EQ(out[6], g);
  EXPECT_NEAR(out[9], g + f * r0 * r0, 1e-15);
  // The refused pattern has the second flag set without the first, a pair run() can't form because
  // kind == 2 implies kind >= 1.
  QV_EXPECT_STOP(qm_Riijj(T.data(), xa, xb, r.data(), nullptr, nullptr, 40.0, nullptr, nullptr, q.data(), q.data(), 0,
                          0, 0, 0, 0, 1, 1, 1, 0),
                 "");
}

}  // namespace
}  // namespace qv::two_centre_tensors_test
