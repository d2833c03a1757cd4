// History repulsion. References: the rotational distance of two diatomics in
// closed form (r = |l1 - l2| / sqrt 2), the window with S(y) = tanh(sqrt 3 y /
// (1 - y^2)) written out here, the time widths of the snapshots by hand, and
// the gradient against central differences of the energy.
#include "geometry/dynamics/history_repulsion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;

class HistoryRepulsion : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

struct Line {
  double t, r, c, d, e;
};

std::vector<Line> lines(const std::string& text) {
  std::vector<Line> out;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) {
    Line l;
    if (std::sscanf(s.c_str(), " t=%lf r=%lf c=%lf d=%lf e=%lf", &l.t, &l.r, &l.c, &l.d, &l.e) == 5) out.push_back(l);
  }
  return out;
}

Vec diatomic(double l, double angle) {
  return {0.0, 0.0, 0.0, 0.8 * l * std::cos(angle), 0.8 * l * std::sin(angle), 0.6 * l};
}

double window(double w, double t_max, double t_on, double t_w, double c0) {
  auto S = [](double y) { return y <= -1.0 ? -1.0 : y >= 1.0 ? 1.0 : std::tanh(std::sqrt(3.0) * y / (1.0 - y * y)); };
  if (w <= t_on) return 0.0;
  if (w - t_on < t_w) return c0 * (1.0 + S(2.0 * (w - t_on) / t_w - 1.0)) / 2.0;
  if (t_max - w < t_w) return c0 * (1.0 + S(2.0 * (t_max - w) / t_w - 1.0)) / 2.0;
  return c0;
}

TEST_F(HistoryRepulsion, EmptyRingGivesNothing) {
  const Vec x = diatomic(2.0, 0.0);
  const Vec ringx(3 * 6, 1.0), ringt(3, -1.0);
  double e = 5.0;
  Vec grad(6, 5.0);
  testing::internal::CaptureStdout();
  qv::tpress(&e, grad.data(), x.data(), ringx.data(), ringt.data(), 6, 4.0, 10.0, 0.5, 1.0, 1.0, 1.0, 3, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(e, 0.0);
  for (double g : grad) EXPECT_EQ(g, 0.0);
}

TEST_F(HistoryRepulsion, SnapshotsWeightedByAgeAndTimeWidth) {
  // Ring of 4, oldest slot j = 2; times in ring order (slot 2 oldest).
  const int m = 4, j = 2, n = 6;
  const double s = 10.0, t_max = 8.5, t_on = 1.0, t_w = 2.0, c0 = 0.8, r0 = 1.5;
  const double times[m] = {6.0, 9.5, 0.5, 3.0};  // slot 2 is too old (age 9.5)
  const double lengths[m] = {2.4, 2.1, 2.0, 3.0};
  Vec ringx;
  for (int k = 0; k < m; ++k) {
    const Vec d = diatomic(lengths[k], 0.7 * k);
    ringx.insert(ringx.end(), d.begin(), d.end());
  }
  const Vec x = diatomic(2.0, 0.2);
  double e;
  Vec grad(n);
  testing::internal::CaptureStdout();
  qv::tpress(&e, grad.data(), x.data(), ringx.data(), times, n, s, t_max, t_on, t_w, c0, r0, m, j);
  const std::vector<Line> got = lines(testing::internal::GetCapturedStdout());
  // Visited oldest first: slot 3 (age 7, neighbours slot 2 = 0.5 and slot 0 =
  // 6: d = (6 - 0.5)/2), slot 0 (age 4, d = (9.5 - 3)/2), slot 1 (age 0.5,
  // newest: d = (s - 6)/2, weight 0).
  ASSERT_EQ(got.size(), 3u);
  const int order[3] = {3, 0, 1};
  const double widths[3] = {2.75, 3.25, 2.0};
  double expect_e = 0.0;
  for (int q = 0; q < 3; ++q) {
    const int k = order[q];
    const double w = s - times[k];
    const double r = std::fabs(lengths[k] - 2.0) / std::sqrt(2.0);
    const double c = window(w, t_max, t_on, t_w, c0);
    EXPECT_NEAR(got[q].t, w, 1e-6);
    EXPECT_NEAR(got[q].r, r, 1e-6);
    EXPECT_NEAR(got[q].c, c, 1e-6);
    EXPECT_NEAR(got[q].d, widths[q], 1e-6);
    const double u = r <= r0 ? 0.5 * (r - r0) * (r - r0) : 0.0;
    EXPECT_NEAR(got[q].e, u, 1e-6);
    expect_e += c * widths[q] * u;
  }
  EXPECT_GT(window(7.0, t_max, t_on, t_w, c0), 0.0);
  EXPECT_LT(window(7.0, t_max, t_on, t_w, c0), c0);  // slot 3 sits in the switching-off zone
  EXPECT_NEAR(e, expect_e, 1e-9);
  // Gradient against central differences of the energy.
  const double h = 1e-5;
  for (int i = 0; i < n; ++i) {
    Vec xp = x, xm = x;
    xp[i] += h;
    xm[i] -= h;
    double ep, em;
    Vec g(n);
    testing::internal::CaptureStdout();
    qv::tpress(&ep, g.data(), xp.data(), ringx.data(), times, n, s, t_max, t_on, t_w, c0, r0, m, j);
    qv::tpress(&em, g.data(), xm.data(), ringx.data(), times, n, s, t_max, t_on, t_w, c0, r0, m, j);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(grad[i], (ep - em) / (2 * h), 1e-7) << i;
  }
}

TEST_F(HistoryRepulsion, SnapshotAtTheRangeAddsNoForceAndOnTopTheFullHeight) {
  const int n = 6;
  // r = |l - 2| / sqrt 2 = r0 exactly for l = 2 + r0 sqrt 2; and r = 0.
  const double r0 = 0.5;
  for (double l : {2.0 + r0 * std::sqrt(2.0), 2.0}) {
    const Vec ringx = diatomic(l, 1.1), x = diatomic(2.0, 0.0);
    const double t[1] = {1.0};
    double e;
    Vec grad(n, 3.0);
    testing::internal::CaptureStdout();
    qv::tpress(&e, grad.data(), x.data(), ringx.data(), t, n, 5.0, 20.0, 0.0, 1.0, 1.0, r0, 1, 0);
    testing::internal::GetCapturedStdout();
    if (l == 2.0) {
      EXPECT_NEAR(e, 1.0 * 2.0 * 0.5 * r0 * r0, 1e-9);  // d = (5 - 1)/2
    } else {
      EXPECT_NEAR(e, 0.0, 1e-12);
    }
    // On top of the snapshot the bias is a cone: finite, of no fixed direction.
    for (double g : grad) {
      if (l != 2.0) {
        EXPECT_NEAR(g, 0.0, 1e-6);
      }
      EXPECT_TRUE(std::isfinite(g));
    }
  }
}

}  // namespace
