// Periodic cells: the copy lists of the repeat counts, the cell matrix and
// its parameters, degenerate cells, the cluster of copies, and the folds of
// gradients and Hessians checked against an explicit J^T g and J^T H J and
// against finite differences of a Morse pair potential over the cluster.
#include "molecule/molecule_basis/periodic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kDeg;
using Triple = std::array<int32_t, 3>;

class Periodic : public ::testing::Test {
 protected:
  // googletest builds a fresh fixture and calls this before each TEST_F, so the calls under test
  // start from the same memm state whatever order the tests run in.
  void SetUp() override { memm(nullptr, 32u << 20, 0); }
};

// Calls mol_pxyz twice: with a null output it returns the number of copies, and with a buffer of
// three int32 per copy it fills them in and must return the same number. copies(3, 1, 1) thus gets
// n = 3 and a flat list of 9 entries, regrouped into triples in generation order.
std::vector<Triple> copies(int na, int nb, int nc) {
  const int n = mol_pxyz(nullptr, na, nb, nc);
  std::vector<int32_t> flat(3 * static_cast<size_t>(n));
  EXPECT_EQ(mol_pxyz(flat.data(), na, nb, nc), n);
  std::vector<Triple> list(n);
  for (int k = 0; k < n; k++) list[k] = {flat[3 * k], flat[3 * k + 1], flat[3 * k + 2]};
  return list;
}

// Undoes the regrouping of copies(): triple k lands in entries 3k to 3k + 2, the layout that the
// sorting, length, cluster and fold routines take.
std::vector<int32_t> flatten(const std::vector<Triple>& list) {
  std::vector<int32_t> flat;
  for (const Triple& t : list) flat.insert(flat.end(), t.begin(), t.end());
  return flat;
}

TEST_F(Periodic, RepeatCountsOfOneOrLessGiveOneCopy) {
  // The mixed cases show that each count is treated as 1 by itself: a zero or negative count
  // neither empties the list nor shifts the one copy away from the origin.
  for (Triple c : {Triple{1, 1, 1}, Triple{0, 0, 0}, Triple{-1, -3, -7}, Triple{0, 1, -2}}) {
    EXPECT_EQ(copies(c[0], c[1], c[2]), (std::vector<Triple>{{0, 0, 0}})) << c[0] << c[1] << c[2];
  }
}

TEST_F(Periodic, CopiesAlongOneDirection) {
  // Translations -floor((A-1)/2) .. A-1-floor((A-1)/2) along a; all kept
  // since (u/A)^2 <= 1 for every odd offset u.
  EXPECT_EQ(copies(2, 1, 1), (std::vector<Triple>{{0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(copies(3, 1, 1), (std::vector<Triple>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
  // An even count has no middle cell, so the range is lopsided towards the positive side:
  // floor(3/2) = 1 gives -1 to 2.
  EXPECT_EQ(copies(4, 1, 1), (std::vector<Triple>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(copies(1, 1, 3), (std::vector<Triple>{{0, 0, -1}, {0, 0, 0}, {0, 0, 1}}));
}

TEST_F(Periodic, BlocksLoseTheCellsOutsideTheInscribedEllipsoid) {
  // 3 x 3 x 3: the 8 corners lie outside ((2/3)^2 3 > 1), edges inside.
  std::vector<Triple> c333 = copies(3, 3, 3);
  EXPECT_EQ(c333.size(), 19u);
  // Visits all 27 cells, so that the size of 19 cannot hide a wrong choice of the 8 dropped. An
  // edge cell such as (1, 1, 0) gives (2/3)^2 2 = 8/9 and stays.
  for (int t1 = -1; t1 <= 1; t1++)
    for (int t2 = -1; t2 <= 1; t2++)
      for (int t3 = -1; t3 <= 1; t3++) {
        const bool corner = t1 != 0 && t2 != 0 && t3 != 0;
        const bool found = std::find(c333.begin(), c333.end(), Triple{t1, t2, t3}) != c333.end();
        EXPECT_EQ(found, !corner) << t1 << t2 << t3;
      }
  // 2 x 2 x 2: all half-cell offsets +-1, 3/4 <= 1: every cell of {0, 1}^3.
  std::vector<Triple> c222 = copies(2, 2, 2);
  EXPECT_EQ(c222.size(), 8u);
  for (const Triple& t : c222)
    for (int32_t x : t) EXPECT_TRUE(x == 0 || x == 1);
  // Sorting brings equal triples together, so unique returns the end only if there are none. Eight
  // distinct triples with entries 0 or 1 must be the whole of {0, 1}^3.
  std::sort(c222.begin(), c222.end());
  EXPECT_EQ(std::unique(c222.begin(), c222.end()), c222.end());
  // 5 x 5 x 1: the 4 corner cells of the square ((4/5)^2 2 > 1) drop out,
  // the cells next to them ((4/5)^2 + (2/5)^2 <= 1) stay.
  std::vector<Triple> c551 = copies(5, 5, 1);
  EXPECT_EQ(c551.size(), 21u);
  for (Triple corner : {Triple{-2, -2, 0}, Triple{2, -2, 0}, Triple{-2, 2, 0}, Triple{2, 2, 0}})
    EXPECT_EQ(std::find(c551.begin(), c551.end(), corner), c551.end());
}

TEST_F(Periodic, SortedListStartsWithTheZeroTranslation) {
  const double cubic[9] = {4, 0, 0, 0, 4, 0, 0, 0, 4};
  std::vector<int32_t> l311 = flatten(copies(3, 1, 1));
  // Sorts the triples in place. The input order is -1, 0, 1; the zero translation moves to the
  // front, and the two of length 4 must stay as they were, which needs a stable sort.
  mol_oxyz(l311.data(), cubic, 3);
  // Equal lengths keep their generation order.
  EXPECT_EQ(l311, (std::vector<int32_t>{0, 0, 0, -1, 0, 0, 1, 0, 0}));

  double M[9];
  const double cell[6] = {4.0, 5.0, 6.5, 80 * kDeg, 95 * kDeg, 105 * kDeg};
  mol_xabc(M, cell);
  std::vector<Triple> before = copies(3, 3, 3);
  std::vector<int32_t> flat = flatten(before);
  // The 19 is the size of the 3 x 3 x 3 list, so the whole list takes part in the sort.
  mol_oxyz(flat.data(), M, 19);
  std::vector<double> len(19);
  mol_rxyz(len.data(), M, flat.data(), 19);
  EXPECT_EQ(flat[0], 0);
  EXPECT_EQ(flat[1], 0);
  EXPECT_EQ(flat[2], 0);
  EXPECT_EQ(len[0], 0.0);
  // Not a strict inequality: a translation and its negative are both in the list and have the same
  // length.
  for (int k = 1; k < 19; k++) EXPECT_LE(len[k - 1], len[k]);
  std::vector<Triple> after(19);
  for (int k = 0; k < 19; k++) after[k] = {flat[3 * k], flat[3 * k + 1], flat[3 * k + 2]};
  // Once both lists are in lexicographic order, equality means that sorting by length has lost,
  // repeated or altered no triple.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

TEST_F(Periodic, TranslationLengths) {
  // The rows are the vectors a, b and c. The skewed b and c make cross terms matter, so summing
  // the squared lengths of the separate parts would not give the expected values.
  const double M[9] = {3, 0, 0, -1.5, 2, 0, 1, 1, 5};
  const int32_t list[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, -1, 0, 1, 2, -1, 1};
  double len[6];
  mol_rxyz(len, M, list, 6);
  // t1 a + t2 b + t3 c by hand: 0, (3,0,0), (-1.5,2,0), (1.5,2,0), (-2,1,5), (8.5,-1,5).
  const double expect[6] = {0, 3, 2.5, 2.5, std::sqrt(30.0), std::sqrt(72.25 + 1 + 25)};
  for (int k = 0; k < 6; k++) EXPECT_DOUBLE_EQ(len[k], expect[k]);
}

TEST_F(Periodic, CellMatrixOfKnownLattices) {
  struct Case {
    double cell[6];  // bohr, degrees
    double M[9];     // by hand
  } cases[] = {
      {{7.5, 7.5, 7.5, 90, 90, 90}, {7.5, 0, 0, 0, 7.5, 0, 0, 0, 7.5}},
      {{4, 5, 6, 90, 90, 90}, {4, 0, 0, 0, 5, 0, 0, 0, 6}},
      // hexagonal: b = 3 (cos 120, sin 120, 0)
      {{3, 3, 5, 90, 90, 120}, {3, 0, 0, -1.5, 1.5 * std::sqrt(3.0), 0, 0, 0, 5}},
      // monoclinic, beta = 60: c = 2 (cos 60, 0, sin 60)
      {{1, 2, 2, 90, 60, 90}, {1, 0, 0, 0, 2, 0, 1, 0, std::sqrt(3.0)}},
  };
  for (const Case& c : cases) {
    // Only the angles are converted: mol_xabc takes radians, while the table is in degrees for
    // reading.
    double cell[6] = {c.cell[0], c.cell[1], c.cell[2], c.cell[3] * kDeg, c.cell[4] * kDeg, c.cell[5] * kDeg};
    double M[9];
    mol_xabc(M, cell);
    // An absolute tolerance is needed because cos(90 degrees) computed from a rounded pi is about
    // 6e-17 and not zero, so the expected zeros need not come out exactly.
    for (int k = 0; k < 9; k++) EXPECT_NEAR(M[k], c.M[k], 1e-14) << k;
    double back[6];
    mol_abcx(back, M);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(back[k], cell[k], 1e-14);
    for (int k = 3; k < 6; k++) EXPECT_NEAR(back[k], cell[k], 1e-14);
  }
}

TEST_F(Periodic, TriclinicCellHasItsLengthsAndAngles) {
  const double cell[6] = {5.0, 6.0, 7.0, 70 * kDeg, 80 * kDeg, 100 * kDeg};
  double M[9];
  mol_xabc(M, cell);
  // The zeros are exact: a lies along x and b in the xy plane, so the matrix is lower triangular.
  // The six entries left are the cell variables that the step and the folds work with. M[8] > 0
  // fixes which side of that plane c is on.
  EXPECT_EQ(M[1], 0.0);
  EXPECT_EQ(M[2], 0.0);
  EXPECT_EQ(M[5], 0.0);
  EXPECT_GT(M[8], 0.0);
  // Scalar product of cell vectors p and q, that is, of rows of M. It does not depend on how the
  // cell is oriented, so it checks lengths and angles apart from the convention tested above.
  auto dotr = [&M](int p, int q) {
    return M[3 * p] * M[3 * q] + M[3 * p + 1] * M[3 * q + 1] + M[3 * p + 2] * M[3 * q + 2];
  };
  for (int r = 0; r < 3; r++) EXPECT_NEAR(std::sqrt(dotr(r, r)), cell[r], 1e-14);
  EXPECT_NEAR(dotr(1, 2), 6.0 * 7.0 * std::cos(cell[3]), 1e-13);  // alpha between b and c
  EXPECT_NEAR(dotr(0, 2), 5.0 * 7.0 * std::cos(cell[4]), 1e-13);  // beta between a and c
  EXPECT_NEAR(dotr(0, 1), 5.0 * 6.0 * std::cos(cell[5]), 1e-13);  // gamma between a and b
  double back[6];
  mol_abcx(back, M);
  for (int k = 0; k < 6; k++) EXPECT_NEAR(back[k], cell[k], 1e-14);
}

TEST_F(Periodic, CellStepMovesTheSixIndependentEntries) {
  double M[9] = {4, 0, 0, 1, 5, 0, -1, 0.5, 6};
  const double step[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  // The step runs through the lower triangle by rows: M00, M10, M11, M20, M21, M22. So step[3] =
  // 0.4 goes to M[6], -1 + 0.4 = -0.6, and the three zeros above the diagonal must stay.
  mol_dxabc(M, step);
  const double expect[9] = {4.1, 0, 0, 1.2, 5.3, 0, -0.6, 1.0, 6.6};
  for (int k = 0; k < 9; k++) EXPECT_DOUBLE_EQ(M[k], expect[k]);
}

TEST_F(Periodic, DegenerateCellsStop) {
  double M[9];
  auto xabc = [&M](double a, double b, double c, double al, double be, double ga) {
    const double cell[6] = {a, b, c, al * kDeg, be * kDeg, ga * kDeg};
    mol_xabc(M, cell);
  };
  QV_EXPECT_STOP(xabc(0, 1, 1, 90, 90, 90), " periodic cell: lengths a, b, c = 0, 1, 1 bohr must be positive\n");
  QV_EXPECT_STOP(xabc(2, -1, 1, 90, 90, 90), "lengths a, b, c = 2, -1, 1 bohr must be positive");
  // Every ordered comparison with NaN is false, so a check written as "length <= 0" would let it
  // through. This case holds the check to rejecting whatever is not positive.
  QV_EXPECT_STOP(xabc(2, 1, NAN, 90, 90, 90), "lengths a, b, c = 2, 1, nan bohr must be positive");
  QV_EXPECT_STOP(xabc(1, 1, 1, 90, 90, 0), " periodic cell: angles 90, 90, 0 degrees must lie between 0 and 180\n");
  QV_EXPECT_STOP(xabc(1, 1, 1, 180, 90, 90), "angles 180, 90, 90 degrees must lie between 0 and 180");
  // alpha = beta + gamma: c in the plane of a and b.
  QV_EXPECT_STOP(xabc(1, 1, 1, 120, 60, 60),
                 " periodic cell: angles 120, 60, 60 degrees form no cell: the vectors a, b, c would be linearly "
                 "dependent\n");
  // alpha + beta < gamma: no three vectors have these angles.
  QV_EXPECT_STOP(xabc(1, 1, 1, 30, 30, 120), "angles 30, 30, 120 degrees form no cell");

  double cell[6];
  const double zero_row[9] = {1, 0, 0, 0, 0, 0, 0, 0, 2};
  QV_EXPECT_STOP(mol_abcx(cell, zero_row), " periodic cell: cell vector b has zero length\n");
  const double flat[9] = {1, 0, 0, 0.5, 1, 0, 1.5, 1, 0};  // c = a + b
  // The parentheses and the caret are escaped because the expected text is matched as a regular
  // expression.
  QV_EXPECT_STOP(mol_abcx(cell, flat),
                 " periodic cell: cell vectors a, b, c are linearly dependent \\(volume 0 bohr\\^3\\)\n");
  // The volume is the product of the diagonal, 1 * 1 * 2. The step takes 2 from M22 and leaves c
  // in the plane of a and b, so the check has to look at the matrix after the addition.
  double N[9] = {1, 0, 0, 0.5, 1, 0, 0.2, 0.3, 2};
  const double squash[6] = {0, 0, 0, 0, 0, -2};
  QV_EXPECT_STOP(mol_dxabc(N, squash), " periodic cell after a step: cell vectors a, b, c are linearly dependent");

  const int32_t list[] = {0, 0, 0, 1, 0, 0};
  const double in[3] = {0, 0, 0};
  double out[6];
  QV_EXPECT_STOP(mol_bxyz(out, in, flat, list, 1, 2), "cell vectors a, b, c are linearly dependent");
  // 100000 * 100000 = 10^10 is beyond the int32 maximum of 2147483647. The stop must already come
  // in the counting call with a null output, before a caller sizes a buffer by the result.
  QV_EXPECT_STOP(mol_pxyz(nullptr, 100000, 100000, 1),
                 " periodic cell: repeat counts 100000 100000 1 give too many cell copies\n");
}

TEST_F(Periodic, ClusterIsTheInputShiftedByEachTranslation) {
  const double M[9] = {3, 0, 0, -1, 4, 0, 0.5, 0.5, 5};
  const int32_t list[] = {0, 0, 0, 1, 0, 0, -1, 1, 0, 0, -1, 2};
  const double in[6] = {0.1, 0.2, 0.3, 1.0, -1.0, 2.0};
  // Translations by hand: 0, (3,0,0), (-4,4,0), (2,-3,10).
  const double d[4][3] = {{0, 0, 0}, {3, 0, 0}, {-4, 4, 0}, {2, -3, 10}};
  double out[24];
  mol_bxyz(out, in, M, list, 2, 4);
  // Copy k fills entries 6k to 6k + 5, its two atoms in input order, and i % 3 picks the component
  // of the shift.
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(out[6 * k + i], in[i] + d[k][i % 3]);
  // In place, also when the zero translation is not the first.
  const int32_t unsorted[] = {1, 0, 0, 0, 0, 0, -1, 1, 0, 0, -1, 2};
  double same[24];
  std::copy(in, in + 6, same);
  // The first translation here is (3, 0, 0), so writing copy 0 overwrites the input. Later copies
  // come out right only if they do not read the shifted atoms as the base positions.
  mol_bxyz(same, same, M, unsorted, 2, 4);
  const int order[4] = {1, 0, 2, 3};
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(same[6 * k + i], in[i] + d[order[k]][i % 3]);
}

TEST_F(Periodic, OneCopyFoldsAppendZeroCellDerivatives) {
  const int32_t list[] = {0, 0, 0};
  // The array has room for 6 atom and 6 cell entries. The sevens stand where the cell derivatives
  // go; they must be replaced by zeros, since a copy with zero translation does not move with the
  // cell.
  double g[12] = {1, -2, 3, 0.5, 0.25, -8, 7, 7, 7, 7, 7, 7};
  mol_gbxyz(g, list, 2, 1);
  const double expect[12] = {1, -2, 3, 0.5, 0.25, -8, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 12; k++) EXPECT_EQ(g[k], expect[k]);
  // Hessian of one atom: the atom block stays, the cell rows are zero.
  double H[45];
  // Three atom coordinates and six cell entries give a packed triangle of 9 * 10 / 2 = 45. The
  // first 3 * 4 / 2 = 6 are the atom block, and 99 marks the rest as entries the fold must write
  // itself.
  for (int k = 0; k < 45; k++) H[k] = k < 6 ? k + 1 : 99;
  mol_hbxyz(H, list, 1, 1);
  for (int k = 0; k < 6; k++) EXPECT_EQ(H[k], k + 1);
  for (int k = 6; k < 45; k++) EXPECT_EQ(H[k], 0.0);
}

// Dense J = dX/dy (rows: N cluster coordinates; columns: 3 nbase atoms, then
// the cell entries M00, M10, M11, M20, M21, M22).
std::vector<double> jacobian(const std::vector<int32_t>& list, int nbase) {
  const int ncell = static_cast<int>(list.size() / 3), n0 = 3 * nbase, N = n0 * ncell, m = n0 + 6;
  // Cell variable p is the entry M[row][col]. A cluster coordinate is X = x + t1 a + t2 b + t3 c,
  // so its component c depends on the entries of column c, each with the translation count of its
  // row as derivative.
  const int row[6] = {0, 1, 1, 2, 2, 2}, col[6] = {0, 0, 1, 0, 1, 2};
  std::vector<double> J(static_cast<size_t>(N) * m, 0.0);
  for (int k = 0; k < ncell; k++)
    for (int a = 0; a < n0; a++) {
      const int X = n0 * k + a;
      // Every copy moves rigidly with its base atom, hence a 1 in each copy's row.
      J[static_cast<size_t>(X) * m + a] = 1;
      for (int p = 0; p < 6; p++)
        if (col[p] == a % 3) J[static_cast<size_t>(X) * m + n0 + p] = list[3 * k + row[p]];
    }
  return J;
}

// Reads a symmetric matrix stored as its lower triangle by rows, element (i, j) at i(i + 1)/2 + j.
// Both (2, 1) and (1, 2) read entry 4.
double packed_at(const std::vector<double>& H, int i, int j) {
  return i >= j ? H[static_cast<size_t>(i) * (i + 1) / 2 + j] : H[static_cast<size_t>(j) * (j + 1) / 2 + i];
}

TEST_F(Periodic, FoldsAreJTransposeGAndJTransposeHJ) {
  // Raw generation order of (3, 2, 1): the zero translation is not first.
  for (bool sorted : {false, true}) {
    std::vector<int32_t> list = flatten(copies(3, 2, 1));
    const int ncell = static_cast<int>(list.size() / 3), nbase = 2, n0 = 6, N = n0 * ncell, m = n0 + 6;
    ASSERT_EQ(ncell, 6);
    // The matrix serves only to order the list; the folds take no cell, since the derivatives of
    // the cluster depend on the integer translations alone.
    if (sorted) {
      const double M[9] = {3, 0, 0, 1, 3, 0, 0, 0, 3};
      mol_oxyz(list.data(), M, ncell);
    }
    std::vector<double> J = jacobian(list, nbase);
    // The values need not be derivatives of any function: the folds are linear in g and H, so
    // arbitrary numbers with a symmetric H test every term. With N = 36 the packed H has 666
    // entries.
    std::vector<double> g(N), H(static_cast<size_t>(N) * (N + 1) / 2);
    for (int i = 0; i < N; i++) g[i] = std::sin(1.0 + 0.7 * i);
    for (size_t k = 0; k < H.size(); k++) H[k] = std::cos(0.3 * k) / (1.0 + 0.01 * k);
    // The folds overwrite their input and leave the reduced result at its front, so the unfolded
    // originals are kept for the reference sums.
    std::vector<double> gf = g, Hf = H;
    mol_gbxyz(gf.data(), list.data(), nbase, ncell);
    mol_hbxyz(Hf.data(), list.data(), nbase, ncell);
    for (int p = 0; p < m; p++) {
      double ref = 0;
      for (int X = 0; X < N; X++) ref += J[static_cast<size_t>(X) * m + p] * g[X];
      EXPECT_NEAR(gf[p], ref, 1e-13) << p;
      for (int q = 0; q <= p; q++) {
        double hq = 0;
        for (int X = 0; X < N; X++)
          for (int Y = 0; Y < N; Y++)
            hq += J[static_cast<size_t>(X) * m + p] * packed_at(H, X, Y) * J[static_cast<size_t>(Y) * m + q];
        EXPECT_NEAR(packed_at(Hf, p, q), hq, 1e-12) << p << "," << q;
      }
    }
  }
}

// Morse pair potential over all atom pairs of the cluster, with its
// Cartesian gradient and packed Hessian.
struct Morse {
  double D = 0.1, a = 1.2, r0 = 2.5;
  // Adds D (1 - x)^2 with x = exp(-a (r - r0)) for each pair once. Either output may be null and
  // is then skipped; otherwise it is resized and zeroed first. Atoms must not coincide, as the
  // pair direction divides by r.
  double energy(const std::vector<double>& X, std::vector<double>* g, std::vector<double>* H) const {
    const int n = static_cast<int>(X.size() / 3);
    double e = 0;
    if (g) g->assign(X.size(), 0.0);
    if (H) H->assign(X.size() * (X.size() + 1) / 2, 0.0);
    for (int p = 0; p < n; p++)
      for (int q = 0; q < p; q++) {
        double d[3], r2 = 0;
        for (int c = 0; c < 3; c++) {
          d[c] = X[3 * p + c] - X[3 * q + c];
          r2 += d[c] * d[c];
        }
        const double r = std::sqrt(r2), x = std::exp(-a * (r - r0));
        e += D * (1 - x) * (1 - x);
        // First and second derivatives with respect to r. At r = r0, x = 1, so v1 = 0 and v2 = 2 D
        // a^2 = 0.288.
        const double v1 = 2 * D * a * x * (1 - x), v2 = 2 * D * a * a * x * (2 * x - 1);
        double u[3] = {d[0] / r, d[1] / r, d[2] / r};
        if (g)
          for (int c = 0; c < 3; c++) {
            (*g)[3 * p + c] += v1 * u[c];
            (*g)[3 * q + c] -= v1 * u[c];
          }
        if (!H) continue;
        auto at = [H](int i, int j) -> double& {
          return i >= j ? (*H)[static_cast<size_t>(i) * (i + 1) / 2 + j]
                        : (*H)[static_cast<size_t>(j) * (j + 1) / 2 + i];
        };
        for (int b = 0; b < 3; b++)
          for (int c = 0; c < 3; c++) {
            // Pair block of the Hessian: curvature v2 along the bond and v1 / r across it.
            const double K = v2 * u[b] * u[c] + v1 / r * ((b == c ? 1.0 : 0.0) - u[b] * u[c]);
            // Within one atom's block (b, c) and (c, b) share a packed entry, so adding both would
            // count it twice.
            if (b >= c) {
              at(3 * p + b, 3 * p + c) += K;
              at(3 * q + b, 3 * q + c) += K;
            }
            // Here p > q puts all nine entries below the diagonal at different places, so each is
            // needed. The sign is opposite because the energy depends on the difference of the two
            // positions.
            at(3 * p + b, 3 * q + c) -= K;
          }
      }
    return e;
  }
};

TEST_F(Periodic, FoldedDerivativesMatchFiniteDifferencesOfAPairPotential) {
  const int nbase = 2, n0 = 6, m = n0 + 6;
  double M0[9];
  const double cell[6] = {3.1, 3.4, 3.7, 82 * kDeg, 97 * kDeg, 104 * kDeg};
  mol_xabc(M0, cell);
  std::vector<int32_t> list = flatten(copies(3, 2, 2));
  const int ncell = static_cast<int>(list.size() / 3), N = n0 * ncell;
  // The order is fixed once, at the starting cell. The displaced cells below reuse this list, so
  // the differences compare one and the same set of copies.
  mol_oxyz(list.data(), M0, ncell);
  // Reduced variables: two atoms, then the six independent cell entries.
  std::vector<double> y = {0.1, -0.2, 0.3, 1.3, 0.9, 1.1, M0[0], M0[3], M0[4], M0[6], M0[7], M0[8]};
  const Morse morse;
  auto energy = [&](const std::vector<double>& v, std::vector<double>* g, std::vector<double>* H) {
    const double M[9] = {v[6], 0, 0, v[7], v[8], 0, v[9], v[10], v[11]};
    // The larger of the two sizes also covers a single copy, where N = 6 is less than m = 12. X is
    // then cut back to N because Morse takes the number of atoms from its size.
    std::vector<double> X(std::max(N, m));
    mol_bxyz(X.data(), v.data(), M, list.data(), nbase, ncell);
    X.resize(N);
    return morse.energy(X, g, H);
  };
  auto folded_gradient = [&](const std::vector<double>& v) {
    std::vector<double> g;
    energy(v, &g, nullptr);
    // The fold reads N entries and writes m, so the buffer must hold the larger number before the
    // call and is cut to m after it.
    g.resize(std::max(N, m));
    mol_gbxyz(g.data(), list.data(), nbase, ncell);
    g.resize(m);
    return g;
  };
  std::vector<double> g0 = folded_gradient(y), H;
  energy(y, nullptr, &H);
  mol_hbxyz(H.data(), list.data(), nbase, ncell);
  const double h = 1e-4;
  for (int p = 0; p < m; p++) {
    std::vector<double> yp = y, ym = y;
    yp[p] += h;
    ym[p] -= h;
    const double fd = (energy(yp, nullptr, nullptr) - energy(ym, nullptr, nullptr)) / (2 * h);
    EXPECT_NEAR(g0[p], fd, 1e-8 * (1 + std::fabs(fd))) << "variable " << p;
    std::vector<double> gp = folded_gradient(yp), gm = folded_gradient(ym);
    for (int q = 0; q < m; q++) {
      // Column p of the Hessian comes from differences of the folded gradient, checked just above
      // against the energy. Differencing the energy twice would divide its rounding error by h^2 =
      // 1e-8.
      const double fdh = (gp[q] - gm[q]) / (2 * h);
      EXPECT_NEAR(packed_at(H, q, p), fdh, 1e-7 * (1 + std::fabs(fdh))) << "variables " << q << "," << p;
    }
  }
}

TEST_F(Periodic, SelfCheckPrintsAgreeingDifferences) {
  const int nbase = 2, n0 = 6, m = n0 + 6;
  std::vector<int32_t> list = flatten(copies(2, 1, 1));
  const int ncell = static_cast<int>(list.size() / 3), N = n0 * ncell;
  const double entries[6] = {3.0, 0.5, 3.2, -0.3, 0.4, 3.5};
  const double positions[6] = {0.1, 0.2, 0.3, 1.0, 1.1, 0.9};
  std::vector<double> g(N), H(static_cast<size_t>(N) * (N + 1) / 2);
  for (int i = 0; i < N; i++) g[i] = 0.1 * (i % 5) - 0.2;
  for (size_t k = 0; k < H.size(); k++) H[k] = 0.05 * std::cos(1.0 * k);
  testing::internal::CaptureStdout();
  mol_bxyz_test(entries, positions, g.data(), H.data(), list.data(), nbase, ncell);
  const std::string out = testing::internal::GetCapturedStdout();
  // The newline before "g:" pins that label to the start of a line.
  for (const char* label : {"b:\n", "c:\n", "x:\n", "\ng:\n", "H:\n", "gc:\n", "Hc:\n"})
    EXPECT_NE(out.find(label), std::string::npos) << label;
  std::istringstream in(out);
  std::string line;
  int gradients = 0, columns = 0;
  while (std::getline(in, line)) {
    double folded, fd;
    // A return value of 2 means that both numbers were read, so labels and other output lines fall
    // through to the next test.
    if (std::sscanf(line.c_str(), "g=%lf (%lf)", &folded, &fd) == 2) {
      EXPECT_NEAR(folded, fd, 1e-6) << line;
      gradients++;
    } else if (line == "h:") {
      // The two lines after "h:" hold one column from the fold and from differences, compared
      // number by number until either line runs out.
      std::string a, b;
      std::getline(in, a);
      std::getline(in, b);
      std::istringstream sa(a), sb(b);
      double x, z;
      int k = 0;
      while (sa >> x && sb >> z) {
        EXPECT_NEAR(x, z, 1e-7) << a << "\n" << b;
        k++;
      }
      EXPECT_EQ(k, m);
      columns++;
    }
  }
  // Without these counts the test would pass with nothing compared if the printed format changed
  // and no line matched.
  EXPECT_EQ(gradients, m);
  EXPECT_EQ(columns, m);
}

}  // namespace
}  // namespace qv
