// Batched points against the per-point kernels: on random values, listed
// function subsets and a random density matrix, the densities of a batch
// equal grid_D0bbNN/grid_D1bbNN at each point and the potential matrix the
// sum of grid_V0bbNN/grid_V1bbNN over the points; two batches in a row
// (other functions) give the same as each alone. The batch kernels give
// the bits of the plain route they replaced (mulmm products, one loop per
// component), for values and gradients, one or two spin densities, and more
// functions than one inner block of mulmm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/xc_batches.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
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

// The plain route: the density's sums one component after another, Q in
// three passes, V + V^T column by column.
void plain_density(const XcBatch& b, const double* D, double* u) {
  const int P = b.P, m = b.m;
  const int64_t block = int64_t{P} * m;
  std::vector<double> Db(int64_t{m} * m), X(block);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) Db[int64_t{j} * m + i] = D[packed_index(b.funcs[i], b.funcs[j])];
  mulmm_ld(Db.data(), m, 1, b.phi.data(), m, 1, X.data(), m, m, m, P, 1.0, 0.0);
  for (int p = 0; p < P; ++p)
    for (int c = 0; c < b.nc; ++c) {
      double sum = 0.0;
      for (int j = 0; j < m; ++j) sum += X[int64_t{p} * m + j] * b.phi[c * block + int64_t{p} * m + j];
      u[kDensityBlock * p + c] = c == 0 ? sum : 2.0 * sum;
    }
}

void plain_potential(const XcBatch& b, const double* v, double* F) {
  const int P = b.P, m = b.m;
  const int64_t block = int64_t{P} * m;
  std::vector<double> Q(block), V(int64_t{m} * m);
  for (int p = 0; p < P; ++p) {
    double* q = Q.data() + int64_t{p} * m;
    const double* f0 = b.phi.data() + int64_t{p} * m;
    for (int j = 0; j < m; ++j) q[j] = 0.5 * v[4 * p] * f0[j];
    for (int c = 1; c < b.nc; ++c)
      for (int j = 0; j < m; ++j) q[j] += v[4 * p + c] * f0[c * block + j];
    for (int j = 0; j < m; ++j) q[j] *= b.weight[p];
  }
  mulmm_ld(b.phi.data(), m, 1, Q.data(), m, -1, V.data(), m, m, P, m, 1.0, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = j; i < m; ++i)
      F[packed_index(b.funcs[i], b.funcs[j])] += V[int64_t{j} * m + i] + V[int64_t{i} * m + j];
}

struct RouteCase {
  int nc, nspin, nbf, points;
};

class XcBatchRoutes : public testing::TestWithParam<RouteCase> {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_P(XcBatchRoutes, SameBitsAsPlainRoute) {
  const RouteCase c = GetParam();
  std::mt19937 rng(31 * c.nbf + 3 * c.nc + c.nspin);
  std::uniform_real_distribution<double> x(-1.0, 1.0);
  const int64_t h = int64_t{c.nbf} * (c.nbf + 1) / 2;
  // Points listing overlapping, unsorted runs of functions.
  std::vector<Point> pts = random_points(rng, c.points, 0, c.nbf);
  for (size_t k = 0; k < pts.size(); k += 3) std::reverse(pts[k].index.begin(), pts[k].index.end());
  std::vector<std::vector<double>> D(c.nspin, std::vector<double>(h));
  for (std::vector<double>& d : D)
    for (double& e : d) e = x(rng);
  XcBatch b;
  xc_batch_start(b, c.nbf, c.nc);
  std::vector<double> v;
  for (const Point& p : pts) {
    xc_batch_take(b, p.values.data(), p.index.data(), static_cast<int>(p.index.size()), 4, p.w);
    v.insert(v.end(), p.v, p.v + 4);
  }
  xc_batch_lay_out(b);
  ASSERT_EQ(c.nbf > 256, b.m > 256);
  for (int s = 0; s < c.nspin; ++s) {
    std::vector<double> u(kDensityBlock * pts.size(), 0.0), want(u.size(), 0.0);
    xc_batch_density(b, D[s].data(), u.data());
    plain_density(b, D[s].data(), want.data());
    for (size_t k = 0; k < u.size(); ++k) ASSERT_EQ(u[k], want[k]) << s << " " << k;
    // Each spin its own potential on a matrix that already holds a sum.
    std::vector<double> F(h), G;
    for (double& e : F) e = x(rng);
    G = F;
    for (double& e : v) e = x(rng);
    xc_batch_potential(b, v.data(), F.data());
    plain_potential(b, v.data(), G.data());
    for (int64_t k = 0; k < h; ++k) ASSERT_EQ(F[k], G[k]) << s << " " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, XcBatchRoutes,
                         testing::Values(RouteCase{1, 1, 37, 21}, RouteCase{4, 1, 37, 21}, RouteCase{1, 2, 61, 128},
                                         RouteCase{4, 2, 61, 128}, RouteCase{4, 1, 300, 40}, RouteCase{1, 2, 300, 40}),
                         [](const testing::TestParamInfo<RouteCase>& i) {
                           const RouteCase& c = i.param;
                           return "c" + std::to_string(c.nc) + "s" + std::to_string(c.nspin) + "f" +
                                  std::to_string(c.nbf) + "p" + std::to_string(c.points);
                         });

}  // namespace
}  // namespace qv
