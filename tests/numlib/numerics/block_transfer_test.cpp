// Block transfers into larger arrays, against brute-force index loops written
// from the layout definitions. Every target sits between guard regions that
// must come back untouched; the packed four-index array is checked for its
// 8-fold symmetry and read-write round trips.
#include "numlib/numerics/block_transfer.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using dvec = std::vector<double>;

// A stray write is noticed only when it lands within this many elements before or after the data.
constexpr int kBlockGuard = 16;
// Exactly representable in binary, so the guards can be compared with !=, and far outside the [-1,
// 1) range of the random data, so a copied element can't pass for a guard.
constexpr double kGuardValue = -777.25;

// An array of n doubles with guards on both sides; data() points past the front guard.
struct GuardedBlock {
  dvec store;
  explicit GuardedBlock(int64_t n) : store(n + 2 * kBlockGuard, kGuardValue) {}
  double* data() { return store.data() + kBlockGuard; }
  // Indexes like data(), so k = 0 is the first element behind the front guard; there is no bounds
  // check.
  double& operator[](int64_t k) { return store[kBlockGuard + k]; }
  // Walks both guards from their outer ends inward: k = 0 tests the first and last element of
  // store, k = 15 the two that touch the data.
  bool guards_intact() const {
    for (int k = 0; k < kBlockGuard; ++k)
      if (store[k] != kGuardValue || store[store.size() - 1 - k] != kGuardValue) return false;
    return true;
  }
};

// Draws advance gen, so the data of a test depends on its seed and on the order of its calls here.
dvec random(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// Position of (p, q) in a packed lower triangle, the same for both orders: pair(2, 1) = pair(1, 2)
// = 4. Applied to two pair indices it gives the position in the packed four-index array, which
// outgrows 32 bits for large n, hence int64_t.
int64_t pair(int64_t p, int64_t q) { return p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; }

TEST(BlockTransfer, SubmatnAgainstLoops) {
  std::mt19937 gen(3);
  struct Case {
    int lda, c0, r0, nc, nr;
    double x;
  };
  // The last three cases must change nothing: a zero factor, no columns, and a negative row count.
  const Case cases[] = {{9, 2, 1, 5, 3, 0.5}, {4, 0, 0, 4, 6, -2.0}, {7, 3, 2, 1, 1, 1.0},
                        {7, 1, 1, 3, 2, 0.0}, {7, 1, 1, 0, 2, 1.0},  {7, 1, 1, 3, -1, 1.0}};
  for (const Case& c : cases) {
    const int rows = c.r0 + std::max(c.nr, 0);
    // Kept at one element or more, so that empty blocks still come with a valid pointer.
    const int64_t bsize = int64_t{std::max(c.nr, 1)} * std::max(c.nc, 1);
    // 0 adds a real block into A, 1 a complex block into A, and 2 goes the other way, from complex
    // A into the block.
    for (int complex = 0; complex < 3; ++complex) {
      const int w = complex ? 2 : 1;
      const dvec Ac = random(gen, int64_t{w} * rows * c.lda), Bc = random(gen, w * bsize);
      GuardedBlock A(Ac.size()), Bg(Bc.size());
      for (size_t k = 0; k < Ac.size(); ++k) A[k] = Ac[k];
      for (size_t k = 0; k < Bc.size(); ++k) Bg[k] = Bc[k];
      // Only one of the two is updated below; the other keeps the input values and so checks that
      // the source is left alone.
      dvec ra = Ac, rb = Bc;
      for (int i = 0; i < c.nr; ++i)
        for (int j = 0; j < c.nc; ++j)
          for (int h = 0; h < w; ++h) {
            // Complex numbers are stored as (real, imaginary) neighbours selected by h. In the
            // first case with w = 2, the imaginary part of block element (0, 0) is b = 1 and goes
            // to a = 2 * (1 * 9 + 2) + 1 = 23.
            const int64_t a = w * ((int64_t{c.r0} + i) * c.lda + c.c0 + j) + h, b = w * (int64_t{i} * c.nc + j) + h;
            if (complex == 2)
              rb[b] += c.x * Ac[a];
            else
              ra[a] += c.x * Bc[b];
          }
      if (complex == 0) qv::submatn(A.data(), Bg.data(), c.lda, c.c0, c.r0, c.nc, c.x, c.nr);
      if (complex == 1) qv::csubmatn(A.data(), Bg.data(), c.lda, c.c0, c.r0, c.nc, c.x, c.nr);
      if (complex == 2) qv::csubmatnr(A.data(), Bg.data(), c.lda, c.c0, c.r0, c.nc, c.x, c.nr);
      // Compares to within a few units in the last place, since the product and sum may be rounded
      // differently from the loop above.
      for (size_t k = 0; k < ra.size(); ++k) EXPECT_DOUBLE_EQ(A[k], ra[k]) << complex << " " << k;
      for (size_t k = 0; k < rb.size(); ++k) EXPECT_DOUBLE_EQ(Bg[k], rb[k]) << complex << " " << k;
      EXPECT_TRUE(A.guards_intact());
      EXPECT_TRUE(Bg.guards_intact());
    }
  }
}

TEST(BlockTransfer, Submatn3AgainstLoops) {
  std::mt19937 gen(5);
  struct Case {
    int d1, d2, d3, i0, j0, k0, ni, nj, nk;
  };
  // Covers an inner block, the full array, a single i, a single j, and an empty j range.
  const Case cases[] = {{5, 4, 6, 1, 2, 3, 3, 2, 3}, {3, 3, 3, 0, 0, 0, 3, 3, 3}, {4, 5, 2, 2, 1, 0, 1, 4, 2},
                        {4, 5, 2, 1, 3, 1, 3, 1, 1}, {4, 5, 2, 1, 1, 0, 2, 0, 2}};
  for (const Case& c : cases)
    for (int layout : {1, 0}) {
      const int64_t size = int64_t{c.d1} * c.d2 * c.d3;
      // The extra element keeps B non-empty when nj is 0.
      const dvec A0 = random(gen, size), B = random(gen, int64_t{c.ni} * c.nj * c.nk + 1);
      GuardedBlock A(size);
      for (int64_t k = 0; k < size; ++k) A[k] = A0[k];
      dvec ref = A0;
      for (int i = 0; i < c.ni; ++i)
        for (int j = 0; j < c.nj; ++j)
          for (int k = 0; k < c.nk; ++k) {
            // k runs fastest in both layouts; layout 1 has i outermost, layout 0 has j. For a 3 x
            // 2 x 3 block, element (1, 0, 2) is at 8 in layout 1 and at 5 in layout 0.
            const int64_t b = layout == 1 ? (int64_t{i} * c.nj + j) * c.nk + k : (int64_t{j} * c.ni + i) * c.nk + k;
            ref[((int64_t{c.i0} + i) * c.d2 + c.j0 + j) * c.d3 + c.k0 + k] += 1.5 * B[b];
          }
      // Sizes and offsets are passed fastest index first. d1 is not an argument, as it affects no
      // stride.
      qv::submatn3(A.data(), B.data(), c.d3, c.d2, c.k0, c.j0, 1.5, c.i0, c.nk, c.nj, c.ni, layout);
      for (int64_t k = 0; k < size; ++k) EXPECT_DOUBLE_EQ(A[k], ref[k]);
      EXPECT_TRUE(A.guards_intact());
    }
}

TEST(BlockTransfer, Submatn3LayoutsAgreeForSingleRowOrColumn) {
  std::mt19937 gen(6);
  const dvec B = random(gen, 12);
  for (int ni : {1, 4}) {
    const int nj = ni == 1 ? 4 : 1;
    // Starting from zero with factor 2 makes every result exact, so the arrays can be compared
    // with ==.
    dvec A1(5 * 6 * 3, 0.0), A0 = A1;
    qv::submatn3(A1.data(), B.data(), 3, 6, 0, 1, 2.0, 0, 3, nj, ni, 1);
    qv::submatn3(A0.data(), B.data(), 3, 6, 0, 1, 2.0, 0, 3, nj, ni, 0);
    EXPECT_EQ(A1, A0);
  }
}

TEST(BlockTransfer, Submat4ReadsSymmetricBlock) {
  const int n = 4;
  // For n = 4 there are np = 10 index pairs and size = 55 packed elements.
  const int64_t np = pair(n - 1, n - 1) + 1, size = pair(np - 1, np - 1) + 1;
  std::mt19937 gen(8);
  const dvec X = random(gen, size);
  GuardedBlock B(16);
  dvec Xc = X;
  // A final argument of 1 reads from the packed array into the block; 0 writes the block back.
  qv::submat4(Xc.data(), B.data(), 0, 0, 0, 0, 2, 2, 2, 2, 1);
  EXPECT_TRUE(B.guards_intact());
  EXPECT_EQ(Xc, X);
  auto b = [&](int i, int j, int k, int l) { return B[((i * 2 + j) * 2 + k) * 2 + l]; };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 2; ++l) {
          EXPECT_EQ(b(i, j, k, l), X[pair(pair(i, j), pair(k, l))]);
          // These symmetries hold within the block because all four indices cover the same range.
          EXPECT_EQ(b(i, j, k, l), b(j, i, k, l));
          EXPECT_EQ(b(i, j, k, l), b(k, l, i, j));
          EXPECT_EQ(b(i, j, k, l), b(i, j, l, k));
        }
}

TEST(BlockTransfer, Submat4OffsetBlockAgainstLoops) {
  const int n = 6;
  const int64_t np = pair(n - 1, n - 1) + 1, size = pair(np - 1, np - 1) + 1;
  std::mt19937 gen(9);
  const dvec X0 = random(gen, size);
  // The ranges make the two pairs swap order: pair(3, 1) = 7 is below pair(4, 0) = 10, while
  // pair(4, 3) = 13 is above it.
  const int i0 = 3, j0 = 1, k0 = 4, l0 = 0, ni = 2, nj = 3, nk = 2, nl = 5;
  GuardedBlock B(ni * nj * nk * nl);
  dvec X = X0;
  qv::submat4(X.data(), B.data(), l0, k0, j0, i0, nl, nk, nj, ni, 1);
  int64_t t = 0;
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j)
      for (int k = 0; k < nk; ++k)
        for (int l = 0; l < nl; ++l, ++t)
          EXPECT_EQ(B[t], X0[pair(pair(i0 + i, j0 + j), pair(k0 + k, l0 + l))]);
  EXPECT_TRUE(B.guards_intact());
  // Writing: each block element lands at its packed position; where several
  // map to one position the last in loop order wins.
  const dvec Bw = random(gen, ni * nj * nk * nl);
  for (int64_t k = 0; k < ni * nj * nk * nl; ++k) B[k] = Bw[k];
  GuardedBlock Xg(size);
  dvec ref = X0;
  for (int64_t k = 0; k < size; ++k) Xg[k] = X0[k];
  t = 0;
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j)
      for (int k = 0; k < nk; ++k)
        for (int l = 0; l < nl; ++l, ++t) ref[pair(pair(i0 + i, j0 + j), pair(k0 + k, l0 + l))] = Bw[t];
  qv::submat4(Xg.data(), B.data(), l0, k0, j0, i0, nl, nk, nj, ni, 0);
  // Runs over the whole array, so packed elements outside the block must also be unchanged.
  for (int64_t k = 0; k < size; ++k) EXPECT_EQ(Xg[k], ref[k]);
  EXPECT_TRUE(Xg.guards_intact());
}

TEST(BlockTransfer, Submat4nAgainstLoopsAndRoundTrip) {
  std::mt19937 gen(10);
  // Strides of a 5 x 4 x 3 x 6 array in an unusual order, plus a gap.
  const int s1 = 7, s2 = 2, s3 = 45, s4 = 190;
  // One past the farthest element: 760 + 135 + 4 + 35 + 1 = 935.
  const int64_t size = 4 * int64_t{s4} + 3 * s3 + 2 * s2 + 5 * s1 + 1;
  const dvec X0 = random(gen, size);
  const int i0 = 1, j0 = 2, k0 = 0, l0 = 1, ni = 3, nj = 1, nk = 2, nl = 4;
  GuardedBlock B(ni * nj * nk * nl), Xg(size);
  for (int64_t k = 0; k < size; ++k) Xg[k] = X0[k];
  qv::submat4n(Xg.data(), B.data(), s1, s2, s3, s4, l0, k0, j0, i0, nl, nk, nj, ni, 1);
  int64_t t = 0;
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j)
      for (int k = 0; k < nk; ++k)
        for (int l = 0; l < nl; ++l, ++t)
          EXPECT_EQ(B[t], X0[(i0 + i) * int64_t{s4} + (j0 + j) * s3 + (k0 + k) * s2 + (l0 + l) * s1]);
  // Reading back what was read leaves X as it was.
  qv::submat4n(Xg.data(), B.data(), s1, s2, s3, s4, l0, k0, j0, i0, nl, nk, nj, ni, 0);
  for (int64_t k = 0; k < size; ++k) EXPECT_EQ(Xg[k], X0[k]);
  EXPECT_TRUE(B.guards_intact());
  EXPECT_TRUE(Xg.guards_intact());
}

TEST(BlockTransfer, EmptyFourIndexBlocksMoveNothing) {
  dvec X(100, 1.0), B(16, 2.0);
  // Rows are in the order ni, nj, nk, nl, so the calls pass them reversed.
  const int sizes[][4] = {{0, 2, 2, 2}, {2, 0, 2, 2}, {2, 2, 0, 2}, {2, 2, 2, 0}, {-1, 2, 2, 2}};
  for (const auto& s : sizes) {
    for (int dir : {0, 1}) {
      qv::submat4(X.data(), B.data(), 0, 0, 0, 0, s[3], s[2], s[1], s[0], dir);
      qv::submat4n(X.data(), B.data(), 1, 2, 4, 8, 0, 0, 0, 0, s[3], s[2], s[1], s[0], dir);
    }
    EXPECT_EQ(X, dvec(100, 1.0));
    EXPECT_EQ(B, dvec(16, 2.0));
  }
}

// Functions 400 and 401: packed positions near 3.3e9, past 2^31. The array
// is a sparse mapping of which only the touched pages become memory.
TEST(BlockTransfer, Submat4PositionsPast32Bits) {
  const int64_t np = pair(401, 401) + 1, size = pair(np - 1, np - 1) + 1;
  // Makes sure the case really needs 64-bit positions: np = 81003 gives size = 3280783506.
  ASSERT_GT(size, int64_t{1} << 31);
  const size_t bytes = static_cast<size_t>(size) * sizeof(double);
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "no sparse mapping of " << bytes << " bytes";
  auto* X = static_cast<double*>(map);
  double B[16];
  // Each value is its block index plus one, so a value read later tells which element wrote it.
  for (int k = 0; k < 16; ++k) B[k] = k + 1.0;
  qv::submat4(X, B, 400, 400, 400, 400, 2, 2, 2, 2, 0);
  // (401, 401, 401, 401) is the last element; (400, 401, 400, 401) is written
  // last by block element (1, 0, 1, 0) = 11.
  EXPECT_EQ(X[size - 1], 16.0);
  EXPECT_EQ(X[pair(pair(400, 401), pair(400, 401))], 11.0);
  double R[16];
  qv::submat4(X, R, 400, 400, 400, 400, 2, 2, 2, 2, 1);
  EXPECT_EQ(R[15], 16.0);
  // This element was written as 6, then overwritten through the shared packed position.
  EXPECT_EQ(R[5], 11.0);  // (0, 1, 0, 1)
  // Reached even after a failed check, because EXPECT_EQ does not leave the test.
  munmap(map, bytes);
}

}  // namespace
