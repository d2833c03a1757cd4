// Batched points against the per-point kernels: on random values, listed
// function subsets and a random density matrix, the densities of a batch
// equal grid_D0bbNN/grid_D1bbNN at each point and the potential matrix the
// sum of grid_V0bbNN/grid_V1bbNN over the points; two batches in a row
// (other functions) give the same as each alone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/xc_batches.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int kNbf = 23;

struct Point {
  std::vector<int32_t> index;
  std::vector<double> values;  // 4 per listed function
  double w;
  double v[4];
};

std::vector<Point> random_points(std::mt19937& rng, int count, int from, int to) {
  std::uniform_real_distribution<double> x(-1.0, 1.0);
  std::vector<Point> pts(count);
  for (Point& p : pts) {
    for (int f = from; f < to; ++f)
      if (x(rng) > -0.3) p.index.push_back(f);
    for (size_t k = 0; k < 4 * p.index.size(); ++k) p.values.push_back(x(rng));
    p.w = 0.5 + x(rng) / 4;
    for (double& c : p.v) c = x(rng);
  }
  return pts;
}

class XcBatches : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_P(XcBatches, MatchPerPointKernels) {
  const int nc = GetParam();
  std::mt19937 rng(7 + nc);
  std::uniform_real_distribution<double> x(-1.0, 1.0);
  const int64_t h = int64_t{kNbf} * (kNbf + 1) / 2;
  std::vector<double> D(h);
  for (double& d : D) d = x(rng);
  // Two batches over overlapping function ranges.
  const std::vector<std::vector<Point>> batches = {random_points(rng, 9, 0, 17), random_points(rng, 6, 8, kNbf)};
  std::vector<double> want(h, 0.0), got(h, 0.0);
  XcBatch b;
  for (const std::vector<Point>& pts : batches) {
    xc_batch_start(b, kNbf, nc);
    std::vector<double> v;
    for (const Point& p : pts) {
      xc_batch_take(b, p.values.data(), p.index.data(), static_cast<int>(p.index.size()), 4, p.w);
      v.insert(v.end(), p.v, p.v + 4);
      const int n = static_cast<int>(p.index.size());
      if (nc == 4) grid_V1bbNN(want.data(), p.v, p.values.data(), p.index.data(), 4, n, p.w);
      else grid_V0bbNN(want.data(), p.v, p.values.data(), p.index.data(), 4, n, p.w);
    }
    xc_batch_lay_out(b);
    std::vector<double> u(kDensityBlock * pts.size(), 0.0);
    xc_batch_density(b, D.data(), u.data());
    for (size_t k = 0; k < pts.size(); ++k) {
      double r[kDensityBlock] = {};
      const Point& p = pts[k];
      const int n = static_cast<int>(p.index.size());
      if (nc == 4) grid_D1bbNN(r, D.data(), p.values.data(), p.index.data(), 4, n);
      else grid_D0bbNN(r, D.data(), p.values.data(), p.index.data(), 4, n);
      for (int c = 0; c < nc; ++c) EXPECT_NEAR(u[kDensityBlock * k + c], r[c], 1e-13 * (1 + std::fabs(r[c]))) << k;
    }
    xc_batch_potential(b, v.data(), got.data());
  }
  for (int64_t k = 0; k < h; ++k) EXPECT_NEAR(got[k], want[k], 1e-13 * (1 + std::fabs(want[k]))) << k;
}

INSTANTIATE_TEST_SUITE_P(Components, XcBatches, testing::Values(1, 4));

}  // namespace
}  // namespace qv
