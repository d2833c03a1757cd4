// Cells by annealing on one process: one cell is the whole molecule (never
// better than the centroid), one evaluation keeps the start, no atoms give
// 0, centres stay inside the enclosing sphere, two distant clusters are
// found, and the objective returned is that of the cells and centres.
#include "models/qm/energy/pairs/cell_division.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/numerics/random.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

double d2(const double* a, const double* b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// Two clusters of 6 atoms around (0, 0, 0) and (40, 0, 0).
dvec clusters() {
  dvec x;
  for (int c = 0; c < 2; ++c)
    for (int a = 0; a < 6; ++a) {
      x.push_back(40.0 * c + std::sin(1.0 + a));
      x.push_back(std::cos(2.0 * a));
      x.push_back(0.5 * std::sin(3.0 * a));
    }
  return x;
}

double objective(const std::vector<int32_t>& cell, const dvec& centres, const dvec& x) {
  double F = 0;
  for (size_t a = 0; a < cell.size(); ++a) {
    double nearest = 1e300;
    for (size_t k = 0; k < centres.size() / 3; ++k) nearest = std::fmin(nearest, d2(&x[3 * a], &centres[3 * k]));
    EXPECT_EQ(d2(&x[3 * a], &centres[3 * cell[a]]), nearest);
    F += nearest;
  }
  return F;
}

TEST(QmCellDivision, OneCellAndOneEvaluation) {
  const dvec x = clusters();
  const int n = static_cast<int>(x.size() / 3);
  double c[3] = {0, 0, 0};
  for (int a = 0; a < n; ++a)
    for (int q = 0; q < 3; ++q) c[q] += x[3 * a + q] / n;
  double F0 = 0;
  for (int a = 0; a < n; ++a) F0 += d2(&x[3 * a], c);
  frand48(7);
  std::vector<int32_t> cell(n, -1);
  dvec centre(3);
  const double F = qm_mcell(cell.data(), centre.data(), x.data(), n, 1, 500, 0.5, 0);
  for (int k : cell) EXPECT_EQ(k, 0);
  EXPECT_GE(F, F0 * (1 - 1e-15));
  EXPECT_NEAR(F, F0, 1e-3 * F0);
  // One evaluation: the objective of the given centres, which stay.
  dvec given = {1.0, 2.0, 0.0, 30.0, -1.0, 0.5};
  const dvec kept = given;
  const double G = qm_mcell(cell.data(), given.data(), x.data(), n, 2, 1, 0.5, 1);
  EXPECT_EQ(given, kept);
  EXPECT_DOUBLE_EQ(G, objective(cell, given, x));
  // No atoms.
  dvec none(6, 0.0);
  EXPECT_EQ(qm_mcell(nullptr, none.data(), nullptr, 0, 2, 50, 0.5, 0), 0.0);
}

TEST(QmCellDivision, TwoClustersInsideTheSphere) {
  const dvec x = clusters();
  const int n = static_cast<int>(x.size() / 3);
  frand48(11);
  std::vector<int32_t> cell(n);
  dvec centres(6);
  // Large steps: many moves leave the sphere and are put back on it.
  const double F = qm_mcell(cell.data(), centres.data(), x.data(), n, 2, 4000, 8.0, 0);
  EXPECT_DOUBLE_EQ(F, objective(cell, centres, x));
  for (int a = 0; a < 6; ++a) {
    EXPECT_EQ(cell[a], cell[0]);
    EXPECT_EQ(cell[6 + a], cell[6]);
  }
  EXPECT_NE(cell[0], cell[6]);
  double c[3] = {20.0, 0, 0}, R = 0;
  for (int a = 0; a < n; ++a) {
    double m[3] = {0, 0, 0};
    for (int b = 0; b < n; ++b)
      for (int q = 0; q < 3; ++q) m[q] += x[3 * b + q] / n;
    for (int q = 0; q < 3; ++q) c[q] = m[q];
    R = std::fmax(R, std::sqrt(d2(&x[3 * a], c)));
  }
  for (int k = 0; k < 2; ++k) EXPECT_LE(std::sqrt(d2(&centres[3 * k], c)), R * (1 + 1e-12));
}

}  // namespace
}  // namespace qv
