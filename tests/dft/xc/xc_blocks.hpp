// Test support: the nine derivative blocks of one point-density evaluation
// read back as derivatives over the eight variables (0 .. 3 alpha density, x,
// y, z; 4 .. 7 beta), written from the layout table of the point evaluator,
// and central-difference checks of each order against the next lower one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace qv::xc_test {

// Slater exchange coefficient (3/2)(3/(4 pi))^(1/3) of the local exchange energy per volume.
constexpr double kCx = 0.9305257363491001;

inline int pair_pos(int a, int b) { return b * (b + 1) / 2 + a; }  // gradient pair a <= b
inline int triple_pos(int a, int b, int c) { return c * (c + 1) * (c + 2) / 6 + b * (b + 1) / 2 + a; }
inline int same2(int i, int j) { return i == 0 ? j : 4 + pair_pos(i - 1, j - 1); }
inline int same3(int i, int j, int k) {
  if (j == 0) return k == 0 ? 0 : k;
  if (i == 0) return 4 + pair_pos(j - 1, k - 1);
  return 10 + triple_pos(i - 1, j - 1, k - 1);
}
inline int mixed2(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return 3 + a;
  return 7 + (a - 1) + 3 * (b - 1);
}
inline int mixed_aab(int a1, int a2, int b) {
  if (a2 == 0) return b == 0 ? 0 : 3 + b;
  if (a1 == 0) return b == 0 ? a2 : 13 + (a2 - 1) + 3 * (b - 1);
  return b == 0 ? 7 + pair_pos(a1 - 1, a2 - 1) : 22 + pair_pos(a1 - 1, a2 - 1) + 6 * (b - 1);
}
inline int mixed_abb(int a, int b1, int b2) {
  if (b2 == 0) return a == 0 ? 0 : 3 + a;
  if (b1 == 0) return a == 0 ? b2 : 13 + (b2 - 1) + 3 * (a - 1);
  return a == 0 ? 7 + pair_pos(b1 - 1, b2 - 1) : 22 + pair_pos(b1 - 1, b2 - 1) + 6 * (a - 1);
}

// All blocks of one evaluation, zeroed before the call.
struct Blocks {
  double e[3];
  double v1[2][4];
  double v2aa[10], v2ab[16], v2bb[10], v3aaa[20], v3aab[40], v3abb[40], v3bbb[20];
  Blocks() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
  double energy() const { return e[0] + e[1] + e[2]; }
  double d1(int i) const { return v1[i / 4][i % 4]; }
  double d2(int i, int j) const {
    if (i > j) std::swap(i, j);
    if (j < 4) return v2aa[same2(i, j)];
    if (i >= 4) return v2bb[same2(i - 4, j - 4)];
    return v2ab[mixed2(i, j - 4)];
  }
  double d3(int i, int j, int k) const {
    int r[3] = {i, j, k};
    std::sort(r, r + 3);
    const int na = (r[0] < 4) + (r[1] < 4) + (r[2] < 4);
    if (na == 3) return v3aaa[same3(r[0], r[1], r[2])];
    if (na == 0) return v3bbb[same3(r[0] - 4, r[1] - 4, r[2] - 4)];
    if (na == 2) return v3aab[mixed_aab(r[0], r[1], r[2] - 4)];
    return v3abb[mixed_abb(r[0], r[1] - 4, r[2] - 4)];
  }
};

// Fourth-order central difference of g(r + t e_i) at t = 0 with step h.
template <class G>
double central8(const double* r, int i, double h, G g) {
  double q[8];
  auto at = [&](double t) {
    std::copy(r, r + 8, q);
    q[i] += t;
    return g(q);
  };
  return (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
}

// Step relative to each variable, with a floor from the spin's density.
inline double step8(const double* r, int i) {
  const double rho = std::fabs(r[i < 4 ? 0 : 4]);
  return 2e-4 * std::max(std::fabs(r[i]), i % 4 == 0 ? rho : rho * 0.5);
}

// Every entry of one order against central differences of the next lower
// order; eval(q, order) returns the Blocks at q. Tolerance relative to the
// largest entry of that order.
template <class Eval>
void check_fd(const double* r, Eval eval, int order, const std::string& what, double tol = 2e-7) {
  const Blocks b = eval(r, 3);
  double big = 0.0;
  std::vector<double> an, fd;
  for (int i = 0; i < 8; ++i)
    for (int j = (order >= 2 ? i : 0); j < (order >= 2 ? 8 : 1); ++j)
      for (int k = (order >= 3 ? j : 0); k < (order >= 3 ? 8 : 1); ++k) {
        double a, d;
        if (order == 1) {
          a = b.d1(i);
          d = central8(r, i, step8(r, i), [&](const double* q) { return eval(q, 0).energy(); });
        } else if (order == 2) {
          a = b.d2(i, j);
          d = central8(r, j, step8(r, j), [&](const double* q) { return eval(q, 1).d1(i); });
        } else {
          a = b.d3(i, j, k);
          d = central8(r, k, step8(r, k), [&](const double* q) { return eval(q, 2).d2(i, j); });
        }
        an.push_back(a);
        fd.push_back(d);
        big = std::max(big, std::fabs(a));
      }
  ASSERT_GT(big, 0.0) << what;
  for (size_t n = 0; n < an.size(); ++n)
    EXPECT_NEAR(an[n], fd[n], tol * big) << what << " order " << order << " entry " << n;
}

// One spin of a spin-scaled exchange form: energy and the spin's blocks.
struct SpinOut {
  double e, v1[4], v2[10], v3[20];
};

// f(r, v1, v2, v3, order) -> energy density.
template <class F>
SpinOut run_spin(F f, const double* r, int order) {
  SpinOut o{};
  o.e = f(r, o.v1, o.v2, o.v3, order);
  return o;
}

inline int spin_pos2(int i, int j) {
  if (i > j) std::swap(i, j);
  return same2(i, j);
}
inline int spin_pos3(int i, int j, int k) {
  int r[3] = {i, j, k};
  std::sort(r, r + 3);
  return same3(r[0], r[1], r[2]);
}

// Every entry of the spin's blocks against central differences of the next
// lower order over (rho, x, y, z).
template <class F>
void check_spin_blocks(F f, const double* r, const std::string& what, double tol = 1e-7) {
  const SpinOut a = run_spin(f, r, 3);
  auto diff = [&](int v, auto g) {
    const double h = 1e-4 * std::max(std::fabs(r[v]), std::fabs(r[0]) * 0.5);
    double q[4];
    auto at = [&](double t) {
      std::copy(r, r + 4, q);
      q[v] += t;
      return g(run_spin(f, q, 3));
    };
    return (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
  };
  double big1 = 0, big2 = 0, big3 = 0;
  for (double v : a.v1) big1 = std::max(big1, std::fabs(v));
  for (double v : a.v2) big2 = std::max(big2, std::fabs(v));
  for (double v : a.v3) big3 = std::max(big3, std::fabs(v));
  for (int i = 0; i < 4; ++i) {
    const double d1 = diff(i, [](const SpinOut& o) { return o.e; });
    EXPECT_NEAR(a.v1[i], d1, tol * big1) << what << " v1 " << i;
    for (int j = 0; j < 4; ++j) {
      const double d2 = diff(j, [&](const SpinOut& o) { return o.v1[i]; });
      EXPECT_NEAR(a.v2[spin_pos2(i, j)], d2, tol * big2) << what << " v2 " << i << j;
      for (int k = 0; k < 4; ++k) {
        const double d3 = diff(k, [&](const SpinOut& o) { return o.v2[spin_pos2(i, j)]; });
        EXPECT_NEAR(a.v3[spin_pos3(i, j, k)], d3, tol * big3) << what << " v3 " << i << j << k;
      }
    }
  }
}

}  // namespace qv::xc_test
