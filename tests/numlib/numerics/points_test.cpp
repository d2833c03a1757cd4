// Three-dimensional point routines against hand-computed values: centroids,
// distances, second moments and boxes of small point sets worked out by
// hand, cell assignments from the cell formula evaluated here, and Hessian
// blocks read back through the dense symmetric matrix.
#include "numlib/numerics/points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;
using ivec = std::vector<int32_t>;

using qv_test::pk;

// The same call has two modes, picked by the first argument: a non-null pointer receives the
// centroid and leaves the points alone, while null shifts the points in place so their centroid
// becomes the origin. Here the sums (3, 3, -3) over three points give (1, 1, -1), so the first
// point moves from (0, 0, 0) to (-1, -1, 1).
TEST(R3cent, CentroidStoredOrSubtracted) {
  dvec xyz = {0, 0, 0, 2, 0, 0, 1, 3, -3};
  double c[3];
  qv::r3cent(c, xyz.data(), 3);
  EXPECT_DOUBLE_EQ(c[0], 1);
  EXPECT_DOUBLE_EQ(c[1], 1);
  EXPECT_DOUBLE_EQ(c[2], -1);
  EXPECT_EQ(xyz[3], 2);  // not moved
  qv::r3cent(nullptr, xyz.data(), 3);
  EXPECT_EQ(xyz, (dvec{-1, -1, 1, 1, -1, 1, 0, 2, -2}));
  dvec one = {0.5, -7, 2};
  qv::r3cent(nullptr, one.data(), 1);
  EXPECT_EQ(one, (dvec{0, 0, 0}));
}

TEST(R3cent, NoPointsGiveTheOriginNotNaN) {
  double c[3] = {9, 9, 9};
  // The output starts at 9, so reading zeros shows that an empty set writes the result instead of
  // dividing 0 by 0.
  qv::r3cent(c, nullptr, 0);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
  qv::r3cent(nullptr, nullptr, 0);  // nothing to move
  qv::r3cent(c, nullptr, -2);
  EXPECT_EQ(c[2], 0);
}

// Both searches return the index of a point and store its distance, not the square. The first case
// has distances 1, 2, 2, so the maximum must be index 2; the second has 5, 1, 1, so the minimum
// must be index 2 as well.
TEST(R3dist, FarthestAndNearestWithTiesToTheLater) {
  const double p[3] = {0, 0, 0};
  struct Case {
    dvec xyz;
    int imax;
    double dmax;
    int imin;
    double dmin;
  } cases[] = {
      {{1, 0, 0, 0, 2, 0, 0, 0, -2}, 2, 2, 0, 1},
      {{3, 4, 0, 0, 0, 1, 1, 0, 0}, 0, 5, 2, 1},
      {{0, 0, 1}, 0, 1, 0, 1},
  };
  for (const auto& cs : cases) {
    const int n = static_cast<int>(cs.xyz.size() / 3);
    double d = -1;
    EXPECT_EQ(qv::r3dmax(&d, p, cs.xyz.data(), n), cs.imax);
    EXPECT_DOUBLE_EQ(d, cs.dmax);
    EXPECT_EQ(qv::r3dmin(&d, p, cs.xyz.data(), n), cs.imin);
    EXPECT_DOUBLE_EQ(d, cs.dmin);
    // The distance output is optional; with null only the index is returned.
    EXPECT_EQ(qv::r3dmax(nullptr, p, cs.xyz.data(), n), cs.imax);
  }
  double d = -1;
  EXPECT_EQ(qv::r3dmax(&d, p, nullptr, 0), 0);
  EXPECT_EQ(d, 0);
  d = -1;
  EXPECT_EQ(qv::r3dmin(&d, p, nullptr, -1), 0);
  EXPECT_EQ(d, 0);
}

// The expected tensor is the inertia form for unit weights about c, in the order xx, yx, yy, zx,
// zy, zz: diagonals sum the squares of the other two coordinates and off-diagonals are negated
// products. In the third case the offsets from c are (0, 0, 0), (-1, 2, 0) and (0, 1, 1), giving
// xx = 4 + 2 = 6 and yx = -(-1 * 2) = 2.
TEST(R3tens, SecondMomentTensor) {
  struct Case {
    dvec xyz;
    double c[3];
    double T[6];
  } cases[] = {
      {{1, 0, 0, 0, 2, 0}, {0, 0, 0}, {4, 0, 1, 0, 0, 5}},
      {{1, 0, 0, 0, 2, 0, 1, 1, 1}, {0, 0, 0}, {6, -1, 3, -1, -1, 7}},
      {{1, 0, 0, 0, 2, 0, 1, 1, 1}, {1, 0, 0}, {6, 2, 2, 0, -1, 6}},
  };
  for (const auto& cs : cases) {
    double T[6];
    qv::r3tens(T, cs.c, cs.xyz.data(), static_cast<int>(cs.xyz.size() / 3));
    for (int k = 0; k < 6; k++) EXPECT_DOUBLE_EQ(T[k], cs.T[k]) << k;
  }
  // Starting from ones shows that the tensor is overwritten, not accumulated into.
  double T[6] = {1, 1, 1, 1, 1, 1};
  const double c[3] = {1, 2, 3};
  qv::r3tens(T, c, nullptr, 0);
  for (double t : T) EXPECT_EQ(t, 0);
}

TEST(R3box, BoundsAndEmpty) {
  const dvec xyz = {1, -2, 3, -1, 5, 0, 0, 0, 0.5};
  double lo[3], hi[3];
  qv::r3box(lo, hi, xyz.data(), 3);
  EXPECT_EQ(dvec(lo, lo + 3), (dvec{-1, -2, 0}));
  EXPECT_EQ(dvec(hi, hi + 3), (dvec{1, 5, 3}));
  qv::r3box(lo, hi, nullptr, 0);
  EXPECT_EQ(dvec(lo, lo + 3), (dvec{0, 0, 0}));
  EXPECT_EQ(dvec(hi, hi + 3), (dvec{0, 0, 0}));
}

// The counts follow one plus the truncated extent over h: 2.5 / 1 gives 3, 0.99 / 0.5 gives 2, and
// an exact multiple such as 2 / 0.5 gives 5, so the upper bound still has a cell.
TEST(R3nbox, CellCounts) {
  struct Case {
    double lo[3], hi[3], h;
    ivec cells;
  } cases[] = {
      {{0, 0, 0}, {2.5, 0, 1}, 1, {3, 1, 2}},
      {{-1, -1, -1}, {-1, -1, -1}, 0.3, {1, 1, 1}},  // hi = lo: one cell per axis
      {{0, 0, 0}, {0.99, 2, 4}, 0.5, {2, 5, 9}},
  };
  for (const auto& cs : cases) {
    int32_t cells[3];
    const int total = qv::r3nbox(cells, cs.lo, cs.hi, cs.h);
    EXPECT_EQ(ivec(cells, cells + 3), cs.cells);
    EXPECT_EQ(total, cs.cells[0] * cs.cells[1] * cs.cells[2]);
  }
}

TEST(R3nbox, StopsOnABadCellSizeOrTooManyCells) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1}, far[3] = {1e6, 1e6, 1e6};
  int32_t cells[3];
  QV_EXPECT_STOP(qv::r3nbox(cells, lo, hi, 0.0), "r3nbox: cell size 0 is not a positive number");
  QV_EXPECT_STOP(qv::r3nbox(cells, lo, hi, -1.0), "r3nbox: cell size -1 is not a positive number");
  // An extent of 1e6 at 1e-5 needs about 1e11 cells on one axis, too many for int32_t. At 1e-3
  // each axis needs about 1e9, which fits, and only the product exceeds the limit.
  QV_EXPECT_STOP(qv::r3nbox(cells, lo, far, 1e-5), "r3nbox: .* cells along axis 0");
  QV_EXPECT_STOP(qv::r3nbox(cells, lo, far, 1e-3), "r3nbox: more than 2147483646 cells in the grid");
  QV_EXPECT_STOP(qv::r3nbox(cells, hi, lo, 0.1), "r3nbox: .* cells along axis 0");  // hi below lo
}

TEST(R3mbox, HandWorkedGrid) {
  // Cells 3 x 1 x 2 of size 1 from the origin; the offset 0.25 moves every
  // boundary down by a quarter cell; points beyond the grid, or below lo,
  // go to the last or first cell of the axis.
  const dvec xyz = {0.75, 0, 0, 0.7, 0, 0, 2.5, 0, 1, 9, 0, 9, 0, 0, 0, -3, 0, 0};
  const int32_t cells[3] = {3, 1, 2};
  const double lo[3] = {0, 0, 0};
  // One list entry per point and one start entry per cell plus a final end mark: 6 points, 3 * 1 *
  // 2 + 1 = 7 starts.
  ivec list(6, -1), start(7, -1);
  qv::r3mbox(list.data(), start.data(), cells, xyz.data(), lo, 6, 1.0);
  // Cell q owns list[start[q]] up to but not including list[start[q + 1]]. Point 0 has 0.75 + 0.25
  // = 1 and enters cell 1, point 1 reaches only 0.95 and stays in cell 0, and points 2 and 3 share
  // cell 2 + 3 * 1 = 5. Equal neighbours in start mark the empty cells 2 to 4.
  EXPECT_EQ(start, (ivec{0, 3, 4, 4, 4, 4, 6}));
  EXPECT_EQ(list, (ivec{1, 4, 5, 0, 2, 3}));
}

TEST(R3mbox, RandomPointsAgainstTheCellFormula) {
  std::mt19937 gen(31);
  std::uniform_real_distribution<double> u(-4.0, 6.0);
  const int n = 200;
  dvec xyz(3 * n);
  for (auto& x : xyz) x = u(gen);
  double lo[3], hi[3];
  qv::r3box(lo, hi, xyz.data(), n);
  const double h = 1.3;
  int32_t cells[3];
  const int ncell = qv::r3nbox(cells, lo, hi, h);
  ivec list(n), start(ncell + 1);
  qv::r3mbox(list.data(), start.data(), cells, xyz.data(), lo, n, h);
  EXPECT_EQ(start[0], 0);
  EXPECT_EQ(start[ncell], n);
  std::vector<int> seen(n, 0);
  for (int q = 0; q < ncell; q++) {
    for (int e = start[q]; e < start[q + 1]; e++) {
      const int k = list[e];
      seen[k]++;
      // Within a cell the point indices must rise strictly.
      if (e > start[q]) {
        EXPECT_LT(list[e - 1], k);
      }
      int idx[3];
      for (int a = 0; a < 3; a++) {
        idx[a] = static_cast<int>(std::trunc((xyz[3 * k + a] - lo[a]) / h + 0.25));
        // The cell count ignores the 0.25 offset, so a point near the upper bound can land one
        // past the end: an extent of 0.99 at h = 0.5 has 2 cells, yet 1.98 + 0.25 truncates to 2.
        // No lower clamp is needed here because lo is the minimum of these points.
        if (idx[a] > cells[a] - 1) idx[a] = cells[a] - 1;
      }
      EXPECT_EQ(q, idx[0] + cells[0] * idx[1] + cells[0] * cells[1] * idx[2]) << "point " << k;
    }
  }
  for (int k = 0; k < n; k++) EXPECT_EQ(seen[k], 1);
}

// Dense 3N x 3N view of a packed Hessian.
double at(const dvec& H, int r, int t) { return H[pk(r, t)]; }

TEST(R3adds, HessianBlocks) {
  const int natom = 3, dim = 3 * natom;
  const double s[6] = {1, 2, 3, 4, 5, 6};            // (0,0), (1,0), (1,1), (2,0), (2,1), (2,2)
  const double sf[9] = {1, 2, 4, 2, 3, 5, 4, 5, 6};  // the same, full, T(a, b) at a + 3b
  const double T[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The pairs cover a block below the diagonal, the same block named with its atoms swapped, and a
  // diagonal block.
  for (auto [i, j] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "atoms " << i << ", " << j);
    dvec H6(dim * (dim + 1) / 2, 0.0), H9 = H6;
    qv::r3adds6ij(H6.data(), s, i, j, 0.5);
    qv::r3adds9ij(H9.data(), T, i, j, 2.0);
    for (int r = 0; r < dim; r++)
      for (int t = 0; t < dim; t++) {
        const int ar = r / 3, at_ = t / 3, a = r % 3, b = t % 3;
        double e6 = 0, e9 = 0;
        if (ar == i && at_ == j) {
          e6 = 0.5 * sf[a + 3 * b];
          // On a diagonal block the full form adds T plus its transpose, so a = 0, b = 1 expects 2
          // * (4 + 2) = 12. Off the diagonal T goes in once, giving 2 * 4 = 8.
          e9 = i == j ? 2.0 * (T[a + 3 * b] + T[b + 3 * a]) : 2.0 * T[a + 3 * b];
        } else if (ar == j && at_ == i) {  // mirror block
          e6 = 0.5 * sf[b + 3 * a];
          e9 = 2.0 * T[b + 3 * a];
        }
        // Both triangles are read through the one packed copy, and elements outside the two blocks
        // must still be zero. Exact comparison works because these small integers and halves have
        // no rounding.
        EXPECT_EQ(at(H6, r, t), e6) << r << " " << t;
        EXPECT_EQ(at(H9, r, t), e9) << r << " " << t;
      }
  }
  // A diagonal block: the symmetric form adds s, the full form T + T^T = 2 s.
  dvec H6(45, 0.0), H9(45, 0.0);
  qv::r3adds6ij(H6.data(), s, 1, 1, 1.0);
  qv::r3adds9ij(H9.data(), sf, 1, 1, 1.0);
  for (size_t k = 0; k < H6.size(); k++) EXPECT_EQ(H9[k], 2 * H6[k]);
}

}  // namespace

namespace {

TEST(SingleVectors, DotCrossAndRowTimesMatrix) {
  const double a[3] = {1, 2, 3};
  const double b[3] = {-2, 0.5, 4};
  EXPECT_EQ(qv::r3dot(a, b), 1 * -2 + 2 * 0.5 + 3 * 4);
  double c[3];
  qv::r3cross(c, a, b);
  EXPECT_EQ(c[0], 2 * 4 - 3 * 0.5);
  EXPECT_EQ(c[1], 3 * -2 - 1 * 4);
  EXPECT_EQ(c[2], 1 * 0.5 - 2 * -2);
  double d[3] = {1, 2, 3};
  // Writing d[0] = 6.5 before the old value is used would turn d[1] from -10 into -32, so the
  // operands must be read before they are overwritten.
  qv::r3cross(d, d, b);  // the result may overwrite an operand
  EXPECT_EQ(d[0], c[0]);
  EXPECT_EQ(d[1], c[1]);
  EXPECT_EQ(d[2], c[2]);
  const double M[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // rows
  double x[3];
  // The vector multiplies from the left, so x[0] runs down the first column: 1 + 8 + 21 = 30. The
  // matrix times the column vector would give 14 instead.
  qv::r3apply(x, a, M);
  EXPECT_EQ(x[0], 1 * 1 + 2 * 4 + 3 * 7);
  EXPECT_EQ(x[1], 1 * 2 + 2 * 5 + 3 * 8);
  EXPECT_EQ(x[2], 1 * 3 + 2 * 6 + 3 * 9);
}

}  // namespace
