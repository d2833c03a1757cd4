// Matrix storage codes: submat and csubmat against an element accessor
// written from the table of codes (slow and obviously correct), over every
// block of small matrices (blocks straddling the diagonal, 1 x n, n x 1,
// empty), with guard elements around both arrays; the put-back precedence
// of the lower element; submats; tposm and ctposm including aliasing and
// NaNs; the traces against sums over expanded matrices; and positions past
// 2^31 in a sparse virtual mapping.
#include "numlib/numerics/matrix_storage.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;

// Compares the library's block moves, transposes and traces with slow reference versions written
// out in this file. For the block moves, slot_of maps an element to its place and sign, ref_get
// and ref_set read and write through it, and the tests build the wanted arrays that way before
// calling the library on the same input. Arrays sit between guard slots, and expect_same compares
// them whole, so a stray write shows up just like a wrong element. The last argument of submat,
// csubmat and submats gives the direction: 1 takes a block out of A, 0 puts it back.
constexpr int kStorageGuards = 3;
constexpr double kStorageGuard = 27182.5;
using qv_test::kNaN;

using qv_test::bits;

// An array of n doubles between guard slots.
struct GuardedStorage {
  std::vector<double> v;
  explicit GuardedStorage(int64_t n) : v(n + 2 * kStorageGuards, kStorageGuard) {}
  double* data() { return v.data() + kStorageGuards; }
  // Indices -3 to -1 and n to n + 2 reach the guards, so k is not limited to the data. There is no
  // const form, which is why the reference functions take the array by non-const reference.
  double& operator[](int64_t k) { return v[kStorageGuards + k]; }
};

// The comparison is by bit pattern: +0 and -0 differ, and a NaN equals itself. In the message a
// negative slot number, or one past the data, means a guard was overwritten.
void expect_same(const GuardedStorage& got, const GuardedStorage& want, const std::string& what) {
  ASSERT_EQ(got.v.size(), want.v.size());
  for (size_t k = 0; k < got.v.size(); ++k) {
    EXPECT_EQ(bits(got.v[k]), bits(want.v[k]))
        << what << ", slot " << static_cast<int64_t>(k) - kStorageGuards << ": " << got.v[k] << " != " << want.v[k];
  }
}

// ---------------------------------------------------------------------------
// Reference: where element (i, j) lives under each code, and with which sign.
// slot < 0: no storage (element is 0).

struct Slot {
  int64_t pos;  // -1: the element is 0 and not stored
  bool negate;
  bool conj;  // complex only
};

// Packed codes store the triangle column by column, with (i, j) for i <= j at j(j+1)/2 + i. Codes
// 2 and 3 hold the elements above the diagonal, so a lower element is read negated; with -2 and -3
// the signs are the other way round. Element (2, 0) under code 2 is the negated slot 3, under code
// 3 the negated slot 1, since code 3 has no diagonal slots. The conj flag is ignored by the real
// accessors.
Slot slot_of(int code, int rows, int cols, int64_t i, int64_t j) {
  switch (code) {
    case 1:
      return {i + rows * j, false, false};
    case -1:
      return {j + cols * i, false, true};
    case 0:
      return i <= j ? Slot{j * (j + 1) / 2 + i, false, false} : Slot{i * (i + 1) / 2 + j, false, true};
    case 2:
    case -2:
      // Codes 2 and -2 do have a diagonal slot, but reading must not look at it; ref_set treats
      // that slot separately.
      if (i == j) return {-1, false, false};
      return i < j ? Slot{j * (j + 1) / 2 + i, code < 0, false} : Slot{i * (i + 1) / 2 + j, code > 0, false};
    case 3:
    case -3:
      if (i == j) return {-1, false, false};
      return i < j ? Slot{j * (j - 1) / 2 + i, code < 0, false} : Slot{i * (i - 1) / 2 + j, code > 0, false};
  }
  return {-1, false, false};
}

// For packed codes rows is the order and cols is not used. Code 3 or -3 with order 1 stores
// nothing at all.
int64_t stored_size(int code, int rows, int cols) {
  if (code == 1 || code == -1) return int64_t{rows} * cols;
  if (code == 3 || code == -3) return int64_t{rows} * (rows - 1) / 2;
  return int64_t{rows} * (rows + 1) / 2;
}

double ref_get(GuardedStorage& A, int code, int rows, int cols, int i, int j) {
  const Slot s = slot_of(code, rows, cols, i, j);
  // The 0 of an unstored element is +0, and since the comparison is by bits the library must
  // deliver +0 too, not a negated zero.
  if (s.pos < 0) return 0.0;
  return s.negate ? -A[s.pos] : A[s.pos];
}

// The put-back of one element: the diagonal slot of codes +-2 receives 0.
void ref_set(GuardedStorage& A, int code, int rows, int cols, int i, int j, double x) {
  if (i == j && (code == 2 || code == -2)) {
    A[int64_t{j} * (j + 1) / 2 + j] = 0.0;
    return;
  }
  const Slot s = slot_of(code, rows, cols, i, j);
  // For codes 3 and -3 a diagonal value has no slot and is dropped.
  if (s.pos >= 0) A[s.pos] = s.negate ? -x : x;
}

// A matrix with distinct non-zero values in every slot.
GuardedStorage filled(int64_t n, double seed) {
  GuardedStorage a(n);
  for (int64_t k = 0; k < n; ++k) a[k] = (k + 1) * (k % 2 ? -1.0 : 1.0) + seed;
  return a;
}

struct Block {
  int row0, col0, brows, bcols;
};

// Every block of a rows x cols matrix (empty ones included), and two with
// negative extents.
std::vector<Block> all_blocks(int rows, int cols) {
  std::vector<Block> out{{0, 0, -1, 2}, {1, 1, 2, -3}};
  // Start positions run up to and including rows and cols, which yields empty blocks just past the
  // edge. A 5 x 4 matrix gives 21 row ranges times 15 column ranges, 315 blocks, plus the two with
  // negative extents.
  for (int r0 = 0; r0 <= rows; ++r0)
    for (int c0 = 0; c0 <= cols; ++c0)
      for (int br = 0; r0 + br <= rows; ++br)
        for (int bc = 0; c0 + bc <= cols; ++bc) out.push_back({r0, c0, br, bc});
  return out;
}

std::string describe(int code, const Block& b, const char* dir) {
  return std::string(dir) + " code " + std::to_string(code) + " block (" + std::to_string(b.row0) + "," +
         std::to_string(b.col0) + ") " + std::to_string(b.brows) + "x" + std::to_string(b.bcols);
}

// ---------------------------------------------------------------------------
// submat: every code, every block, both directions.

struct Shape {
  int code, rows, cols;
};
// The full shapes are not square, so mixing up rows and cols changes the positions. The last
// shape, order 1 under code 3, has no stored elements, and its only element must still come out as
// 0.
constexpr Shape kRealShapes[] = {{1, 5, 4},  {-1, 4, 5}, {0, 5, 5},  {2, 5, 5},
                                 {-2, 5, 5}, {3, 5, 5},  {-3, 5, 5}, {3, 1, 1}};

TEST(Submat, TakeOutMatchesElementAccessorForEveryBlock) {
  for (const Shape& sh : kRealShapes) {
    const int64_t size = stored_size(sh.code, sh.rows, sh.cols);
    for (const Block& b : all_blocks(sh.rows, sh.cols)) {
      GuardedStorage A = filled(size, 0.25);
      const GuardedStorage A0 = A;
      // An extent of zero or less has to give size 0 here: -1 x 2 would otherwise make a negative
      // array length. The loops below then do nothing, and the guards show whether the library
      // wrote anything.
      const int64_t bsize = b.brows > 0 && b.bcols > 0 ? int64_t{b.brows} * b.bcols : 0;
      GuardedStorage B(bsize);
      GuardedStorage want(bsize);
      for (int l = 0; l < b.bcols; ++l)
        for (int k = 0; k < b.brows; ++k)
          want[k + int64_t{b.brows} * l] = ref_get(A, sh.code, sh.rows, sh.cols, b.row0 + k, b.col0 + l);
      qv::submat(A.data(), B.data(), sh.rows, sh.cols, sh.code, b.row0, b.col0, b.brows, b.bcols, 1);
      expect_same(B, want, describe(sh.code, b, "take-out block"));
      expect_same(A, A0, describe(sh.code, b, "take-out source"));
    }
  }
}

TEST(Submat, PutBackMatchesElementAccessorForEveryBlock) {
  for (const Shape& sh : kRealShapes) {
    const int64_t size = stored_size(sh.code, sh.rows, sh.cols);
    // The target starts out filled, not cleared, so elements of A outside the block are checked to
    // keep their old values.
    for (const Block& b : all_blocks(sh.rows, sh.cols)) {
      GuardedStorage A = filled(size, 0.25);
      const int64_t bsize = b.brows > 0 && b.bcols > 0 ? int64_t{b.brows} * b.bcols : 0;
      GuardedStorage B = filled(bsize, 100.5);
      const GuardedStorage B0 = B;
      // Upper elements (i <= j) first, then the lower ones: where both land
      // on one slot the lower element remains.
      GuardedStorage want = A;
      // The order of the passes matters only when the block holds both (i, j) and (j, i). The
      // diagonal belongs to the first pass, as i > j is false there.
      for (int pass = 0; pass < 2; ++pass)
        for (int l = 0; l < b.bcols; ++l)
          for (int k = 0; k < b.brows; ++k) {
            const int i = b.row0 + k, j = b.col0 + l;
            if ((i > j) == (pass == 1)) ref_set(want, sh.code, sh.rows, sh.cols, i, j, B[k + int64_t{b.brows} * l]);
          }
      qv::submat(A.data(), B.data(), sh.rows, sh.cols, sh.code, b.row0, b.col0, b.brows, b.bcols, 0);
      expect_same(A, want, describe(sh.code, b, "put-back target"));
      expect_same(B, B0, describe(sh.code, b, "put-back block"));
    }
  }
}

TEST(Submat, UnknownCodesMoveNothing) {
  for (int code : {4, -4, 7}) {
    // A has room for a full 5 x 5 matrix, so a code wrongly treated as one of the known forms
    // would move real values and be noticed.
    GuardedStorage A = filled(25, 0.5), B = filled(4, 9.0);
    const GuardedStorage A0 = A, B0 = B;
    qv::submat(A.data(), B.data(), 5, 5, code, 1, 1, 2, 2, 1);
    qv::submat(A.data(), B.data(), 5, 5, code, 1, 1, 2, 2, 0);
    expect_same(A, A0, "A, code " + std::to_string(code));
    expect_same(B, B0, "B, code " + std::to_string(code));
  }
}

// Packed symmetric 3 x 3 (1; 2 3; 4 5 6) is the full matrix
// [1 2 4; 2 3 5; 4 5 6].
TEST(Submat, PackedRowAndColumnOfTheSymmetricMatrix) {
  double A[] = {1, 2, 3, 4, 5, 6};
  double row[3], col[3];
  const double want[] = {2, 3, 5};
  // The dimensions are passed as 0 because positions in the packed form do not depend on them. Row
  // 1 is stored in part as (1, 0) and (1, 1) and continues with (1, 2) in the next column, slot 4.
  qv::submat(A, row, 0, 0, qv::kStorePacked, 1, 0, 1, 3, 1);
  qv::submat(A, col, 0, 0, qv::kStorePacked, 0, 1, 3, 1, 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(row[k], want[k]);
    EXPECT_EQ(col[k], want[k]);
  }
}

// Antisymmetric 3 x 3 with (0,1) = 1, (0,2) = 2, (1,2) = 3 above the
// diagonal, code 2 slots (d, 1, d, 2, 3, d).
TEST(Submat, AntisymmetricBlockAcrossTheDiagonal) {
  // The diagonal slots hold 7, 8 and 9, which must not appear in the block. The put-back then
  // replaces them by 0 while the three stored elements come back unchanged.
  double A[] = {7, 1, 8, 2, 3, 9};
  double B[9];
  qv::submat(A, B, 0, 0, qv::kStoreAnti, 0, 0, 3, 3, 1);
  const double want[] = {0, -1, -2, 1, 0, -3, 2, 3, 0};  // column by column
  for (int k = 0; k < 9; ++k) EXPECT_EQ(B[k], want[k]) << k;
  qv::submat(A, B, 0, 0, qv::kStoreAnti, 0, 0, 3, 3, 0);
  const double back[] = {0, 1, 0, 2, 3, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(A[k], back[k]) << k;
}

TEST(Submat, PutBackOfNonSymmetricBlockKeepsTheLowerElement) {
  double A[] = {0, 0, 0};
  // Both off-diagonal values aim at slot 1, and the lower one, 20, must be what stays there.
  double B[] = {1, 20, 10, 2};  // B(1,0) = 20, B(0,1) = 10
  qv::submat(A, B, 0, 0, qv::kStorePacked, 0, 0, 2, 2, 0);
  EXPECT_EQ(A[0], 1);
  EXPECT_EQ(A[1], 20);
  EXPECT_EQ(A[2], 2);
}

// ---------------------------------------------------------------------------
// csubmat: codes 1, -1 (adjoint) and 0 (Hermitian).

cplx cget(GuardedStorage& A, int64_t k) { return {A[2 * k], A[2 * k + 1]}; }
void cset(GuardedStorage& A, int64_t k, cplx z) {
  A[2 * k] = z.real();
  A[2 * k + 1] = z.imag();
}
// Negating the imaginary part keeps the sign of zero honest (std::conj would too).
cplx conj_bits(cplx z) { return {z.real(), -z.imag()}; }

constexpr Shape kComplexShapes[] = {{1, 4, 3}, {-1, 3, 4}, {0, 4, 4}, {0, 1, 1}};

TEST(Csubmat, TakeOutAndPutBackMatchElementAccessor) {
  for (const Shape& sh : kComplexShapes) {
    const int64_t size = stored_size(sh.code, sh.rows, sh.cols);
    for (const Block& b : all_blocks(sh.rows, sh.cols)) {
      const int64_t bsize = b.brows > 0 && b.bcols > 0 ? int64_t{b.brows} * b.bcols : 0;
      // Take out.
      GuardedStorage A = filled(2 * size, 0.25);
      const GuardedStorage A0 = A;
      GuardedStorage B(2 * bsize), want(2 * bsize);
      for (int l = 0; l < b.bcols; ++l)
        for (int k = 0; k < b.brows; ++k) {
          const Slot s = slot_of(sh.code, sh.rows, sh.cols, b.row0 + k, b.col0 + l);
          // No test for an unstored element is needed, since codes 1, -1 and 0 give every element
          // a slot.
          const cplx z = cget(A, s.pos);
          cset(want, k + int64_t{b.brows} * l, s.conj ? conj_bits(z) : z);
        }
      qv::csubmat(A.data(), B.data(), sh.rows, sh.cols, sh.code, b.row0, b.col0, b.brows, b.bcols, 1);
      expect_same(B, want, describe(sh.code, b, "complex take-out block"));
      expect_same(A, A0, describe(sh.code, b, "complex take-out source"));
      // Put back: upper elements, then the lower ones, except on an exactly
      // diagonal block of the Hermitian form.
      GuardedStorage C = filled(2 * bsize, 50.5);
      const GuardedStorage C0 = C;
      GuardedStorage wantA = A;
      // On such a block of the Hermitian form only the upper elements are written, so the second
      // pass is left out. Empty blocks with equal starts qualify too, without effect.
      const bool diagonal_block = b.row0 == b.col0 && b.brows == b.bcols;
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && sh.code == 0 && diagonal_block) break;
        for (int l = 0; l < b.bcols; ++l)
          for (int k = 0; k < b.brows; ++k) {
            const int i = b.row0 + k, j = b.col0 + l;
            if ((i > j) != (pass == 1)) continue;
            const Slot s = slot_of(sh.code, sh.rows, sh.cols, i, j);
            const cplx z = cget(C, k + int64_t{b.brows} * l);
            cset(wantA, s.pos, s.conj ? conj_bits(z) : z);
          }
      }
      qv::csubmat(A.data(), C.data(), sh.rows, sh.cols, sh.code, b.row0, b.col0, b.brows, b.bcols, 0);
      expect_same(A, wantA, describe(sh.code, b, "complex put-back target"));
      expect_same(C, C0, describe(sh.code, b, "complex put-back block"));
    }
  }
}

TEST(Csubmat, AntisymmetricAndUnknownCodesMoveNothing) {
  for (int code : {2, -2, 3, -3, 4}) {
    GuardedStorage A = filled(20, 0.5), B = filled(8, 9.0);
    const GuardedStorage A0 = A, B0 = B;
    qv::csubmat(A.data(), B.data(), 4, 4, code, 0, 0, 2, 2, 1);
    qv::csubmat(A.data(), B.data(), 4, 4, code, 0, 0, 2, 2, 0);
    expect_same(A, A0, "A, code " + std::to_string(code));
    expect_same(B, B0, "B, code " + std::to_string(code));
  }
}

// 2 x 2 block at (0, 0): B(0,1) = 3 + 4i, B(1,0) = 5 + 6i. An exactly
// diagonal block writes the upper element; a wider block covering both
// positions keeps the conjugate of the lower one.
TEST(Csubmat, PutBackPrecedenceOnHermitianForm) {
  // By columns the block is 1 + 0.5i, 5 + 6i, 3 + 4i, 2 - 0.5i. Packed slot 1, the doubles A[2]
  // and A[3], must therefore take 3 + 4i as it stands.
  double B[] = {1, 0.5, 5, 6, 3, 4, 2, -0.5};
  double A[6] = {};
  qv::csubmat(A, B, 0, 0, qv::kStorePacked, 0, 0, 2, 2, 0);
  EXPECT_EQ(A[0], 1);
  EXPECT_EQ(A[1], 0.5);  // diagonal imaginary part as given
  EXPECT_EQ(A[2], 3);
  EXPECT_EQ(A[3], 4);
  EXPECT_EQ(A[4], 2);
  EXPECT_EQ(A[5], -0.5);

  // Block rows 0-1, columns 0-2 of order 3 (not square: both passes).
  double W[] = {1, 0, 5, 6, 3, 4, 2, 0, 7, 7, 8, 8};
  double H[12] = {};
  qv::csubmat(H, W, 0, 0, qv::kStorePacked, 0, 0, 2, 3, 0);
  EXPECT_EQ(H[2], 5);
  EXPECT_EQ(H[3], -6);
}

// ---------------------------------------------------------------------------
// submats.

TEST(Submats, MovesExactlyTheDiagonalBlock) {
  struct Case {
    int order, first, n;
  };
  // The cases are a block in the middle, the whole matrix, the last diagonal element alone, and
  // the counts 0 and -2, which must move nothing.
  for (const Case c : {Case{6, 2, 3}, Case{6, 0, 6}, Case{6, 5, 1}, Case{4, 1, 0}, Case{4, 1, -2}}) {
    const int64_t big = int64_t{c.order} * (c.order + 1) / 2;
    // The test on c.n is needed: for n = -2 the formula alone gives (-2)(-1)/2 = 1 slot.
    const int64_t small = c.n > 0 ? int64_t{c.n} * (c.n + 1) / 2 : 0;
    GuardedStorage A = filled(big, 0.5);
    const GuardedStorage A0 = A;
    GuardedStorage B(small), want(small);
    for (int k = 0; k < c.n; ++k)
      for (int l = 0; l <= k; ++l)
        want[k * (k + 1) / 2 + l] = ref_get(A, 0, c.order, c.order, c.first + k, c.first + l);
    qv::submats(A.data(), B.data(), c.first, c.n, 1);
    expect_same(B, want, "submats take-out");
    expect_same(A, A0, "submats source");

    GuardedStorage C = filled(small, 70.0);
    GuardedStorage wantA = A;
    for (int k = 0; k < c.n; ++k)
      for (int l = 0; l <= k; ++l)
        ref_set(wantA, 0, c.order, c.order, c.first + k, c.first + l, C[k * (k + 1) / 2 + l]);
    qv::submats(A.data(), C.data(), c.first, c.n, 0);
    expect_same(A, wantA, "submats put-back");
  }
}

// ---------------------------------------------------------------------------
// tposm and ctposm.

std::vector<double> square(int n, double seed) {
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (size_t k = 0; k < a.size(); ++k) a[k] = std::sin(1.3 * k + seed) * (1 + k % 4);
  return a;
}

TEST(Tposm, CombinesWithTransposeSeparateAndInPlace) {
  struct Case {
    double a, b;
  };
  for (int n : {0, 1, 2, 5}) {
    // The factor pairs are symmetrising, antisymmetrising, a plain transpose and a general
    // combination.
    for (const Case c : {Case{0.5, 0.5}, Case{1, -1}, Case{0, 1}, Case{-0.75, 2.5}}) {
      const std::vector<double> A0 = square(n, 0.1), B = square(n, 2.0);
      std::vector<double> want(A0.size()), want_self(A0.size());
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          want[i + n * j] = c.a * A0[i + n * j] + c.b * B[j + n * i];
          // In place, (i, j) and (j, i) need each other's old values. The wanted result is built
          // from the untouched copy A0, so a version that reads an element it has already
          // overwritten gives a different matrix.
          want_self[i + n * j] = c.a * A0[i + n * j] + c.b * A0[j + n * i];
        }
      std::vector<double> A = A0;
      qv::tposm(A.data(), B.data(), n, c.a, c.b);
      // Equality is exact, with no tolerance: the library has to round as the expression above
      // does.
      EXPECT_EQ(A, want) << "n " << n << " a " << c.a << " b " << c.b;
      A = A0;
      qv::tposm(A.data(), A.data(), n, c.a, c.b);
      EXPECT_EQ(A, want_self) << "in place, n " << n << " a " << c.a << " b " << c.b;
    }
  }
}

TEST(Tposm, SymmetrisingLeavesSymmetricMatrixAndAntisymmetrisingZeroesDiagonal) {
  const int n = 4;
  std::vector<double> S = square(n, 0.3);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) S[j + n * i] = S[i + n * j];
  std::vector<double> A = S;
  qv::tposm(A.data(), A.data(), n, 0.5, 0.5);
  EXPECT_EQ(A, S);

  A = square(n, 0.7);
  const std::vector<double> A0 = A;
  qv::tposm(A.data(), A.data(), n, 1, -1);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(A[i + n * i], 0.0);
    for (int j = 0; j < n; ++j) EXPECT_EQ(A[i + n * j], A0[i + n * j] - A0[j + n * i]);
  }
}

TEST(Tposm, ZeroFactorDoesNotReadNaNs) {
  const int n = 3;
  const std::vector<double> B = square(n, 1.0);
  // Multiplying by 0 would not be enough, because 0 times NaN is NaN. With a = 0 the old contents
  // must be left out of the sum altogether.
  std::vector<double> A(n * n, kNaN);
  qv::tposm(A.data(), B.data(), n, 0.0, -2.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_EQ(A[i + n * j], -2.0 * B[j + n * i]);

  std::vector<double> Z(2 * n * n, kNaN);
  const std::vector<double> C = square(2 * n, 4.0);  // 2 n^2 doubles suffice
  qv::ctposm(Z.data(), C.data(), n, 0.0, 3.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(Z[2 * (i + n * j)], 3.0 * C[2 * (j + n * i)]);
      // The adjoint conjugates, hence the opposite sign on the imaginary part.
      EXPECT_EQ(Z[2 * (i + n * j) + 1], -3.0 * C[2 * (j + n * i) + 1]);
    }
}

TEST(Ctposm, CombinesWithAdjointSeparateAndInPlace) {
  for (int n : {1, 2, 4}) {
    for (double a : {0.5, 1.0, 0.0}) {
      // This gives the pairs (0.5, 0.5), (1, -1) and (0, 0.5): the Hermitian part, the
      // anti-Hermitian difference and a scaled adjoint.
      const double b = a == 1.0 ? -1.0 : 0.5;
      const std::vector<double> A0 = square(2 * n, 0.2);
      const std::vector<double> B = square(2 * n, 3.3);
      auto el = [n](const std::vector<double>& v, int i, int j) {
        return cplx(v[2 * (i + n * j)], v[2 * (i + n * j) + 1]);
      };
      // S is passed as both operands, so its wanted value takes both terms from A0.
      std::vector<double> A = A0, S = A0;
      qv::ctposm(A.data(), B.data(), n, a, b);
      qv::ctposm(S.data(), S.data(), n, a, b);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const cplx want = a * el(A0, i, j) + b * std::conj(el(B, j, i));
          const cplx want_self = a * el(A0, i, j) + b * std::conj(el(A0, j, i));
          EXPECT_EQ(el(A, i, j), want) << n << " " << i << " " << j;
          EXPECT_EQ(el(S, i, j), want_self) << n << " " << i << " " << j;
        }
    }
  }
}

// ---------------------------------------------------------------------------
// Traces, against sums over the expanded matrices.

std::vector<double> packed(int n, double seed) {
  std::vector<double> a(static_cast<size_t>(n) * (n + 1) / 2);
  for (size_t k = 0; k < a.size(); ++k) a[k] = std::cos(0.9 * k + seed) * (1 + k % 3);
  return a;
}

double sym(const std::vector<double>& p, int i, int j) {
  return i >= j ? p[i * (i + 1) / 2 + j] : p[j * (j + 1) / 2 + i];
}

TEST(Trace, SupportedCodePairsAgainstExpandedProduct) {
  for (int n : {1, 2, 3, 6}) {
    const std::vector<double> P = packed(n, 0.1), Q = packed(n, 1.7);
    const std::vector<double> F = square(n, 0.4), G = square(n, 2.2);
    double pq = 0, pf = 0, fg = 0, scale = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        // The trace of a product is the sum of A(i, k) B(k, i), so the second factor is read with
        // its indices exchanged. With F or G that is position k + n i.
        pq += sym(P, i, k) * sym(Q, k, i);
        pf += sym(P, i, k) * F[k + n * i];
        fg += F[i + n * k] * G[k + n * i];
        scale += 1;
      }
    // The order of summation may differ from the loops above, so the bound grows with the number
    // of terms: n = 6 has 36 of them and allows 1.44e-12.
    const double tol = 1e-14 * scale * 4;
    EXPECT_NEAR(qv::trace(P.data(), Q.data(), n, 0, 0), pq, tol) << n;
    EXPECT_NEAR(qv::trace_packed(P.data(), Q.data(), n), pq, tol) << n;
    EXPECT_NEAR(qv::trace(P.data(), F.data(), n, 0, 1), pf, tol) << n;
    EXPECT_NEAR(qv::trace(F.data(), G.data(), n, 1, 1), fg, tol) << n;
    // A full A with a packed B is not supported, nor are other codes.
    EXPECT_EQ(qv::trace(F.data(), P.data(), n, 1, 0), 0.0);
    EXPECT_EQ(qv::trace(F.data(), G.data(), n, -1, 1), 0.0);
    // Unsupported pairs return exactly 0, which a caller cannot tell from a trace that happens to
    // vanish.
    EXPECT_EQ(qv::trace(P.data(), Q.data(), n, 2, 2), 0.0);
  }
  const double a = 3.0, b = -1.25;
  EXPECT_EQ(qv::trace(&a, &b, 1, 0, 0), a * b);
  EXPECT_EQ(qv::trace(&a, &b, 0, 0, 0), 0.0);
  EXPECT_EQ(qv::trace(&a, &b, -2, 1, 1), 0.0);
}

TEST(Trace, DiagonalSumsAndWeightedDiagonal) {
  // Full 3 x 3 with diagonal 1, 5, 9; packed of order 3 with diagonal at 0, 2, 5.
  const double F[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double P[] = {1, 2, 3, 4, 5, 6};
  const double v[] = {2, -1, 0.5};
  // The sums consist of numbers that are exact in binary, so they can be compared without a
  // tolerance.
  EXPECT_EQ(qv::trace1(F, 3, 1), 15.0);
  EXPECT_EQ(qv::trace1(P, 3, 0), 1.0 + 3.0 + 6.0);
  EXPECT_EQ(qv::trace0(F, v, 3, 1), 2.0 - 5.0 + 4.5);
  EXPECT_EQ(qv::trace0(P, v, 3, 0), 2.0 - 3.0 + 3.0);
  EXPECT_EQ(qv::trace1(P, 1, 0), 1.0);
  EXPECT_EQ(qv::trace1(P, 0, 1), 0.0);
  EXPECT_EQ(qv::trace0(P, v, -1, 0), 0.0);
}

TEST(Trace, ComplexHermitianTraceIsRealTraceOfProduct) {
  for (int n : {1, 2, 4}) {
    const int64_t size = int64_t{n} * (n + 1) / 2;
    std::vector<double> A(2 * size), B(2 * size);
    for (int64_t k = 0; k < 2 * size; ++k) {
      A[k] = std::sin(0.8 * k + 0.3);
      B[k] = std::cos(1.1 * k - 0.2);
    }
    // Position i(i+3)/2 is i(i+1)/2 + i, the diagonal slot: 0, 2, 5, 9. Clearing the imaginary
    // parts there makes the arrays truly Hermitian, without which the product's trace would not be
    // real.
    for (int i = 0; i < n; ++i) A[2 * (i * (i + 3) / 2) + 1] = B[2 * (i * (i + 3) / 2) + 1] = 0;
    // Element (i, j) of the Hermitian matrix: stored for i <= j at
    // j(j+1)/2 + i, conjugated below.
    auto h = [](const std::vector<double>& v, int i, int j) {
      const int lo = std::min(i, j), hi = std::max(i, j);
      const cplx z(v[2 * (hi * (hi + 1) / 2 + lo)], v[2 * (hi * (hi + 1) / 2 + lo) + 1]);
      return i <= j ? z : std::conj(z);
    };
    cplx t = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) t += h(A, i, k) * h(B, k, i);
    EXPECT_NEAR(qv::ctrace(A.data(), B.data(), n), t.real(), 1e-13 * n * n) << n;
    // This checks the reference itself: the trace of a product of two Hermitian matrices is real
    // up to rounding.
    EXPECT_NEAR(t.imag(), 0.0, 1e-13 * n * n);
  }
  // Diagonal imaginary parts count once, as stored: 2 5 + 3 7.
  const double a[] = {2, 3}, b[] = {5, 7};
  // A complex product would give 10 - 21 for its real part. The value 31 shows that the parts are
  // multiplied separately and added.
  EXPECT_EQ(qv::ctrace(a, b, 1), 31.0);
  // Order 2: diagonal 1 1 + 6 7, the off-diagonal pair twice: 2 (2 3 + 4 5).
  const double c[] = {1, 0, 2, 4, 6, 0}, d[] = {1, 0, 3, 5, 7, 0};
  EXPECT_EQ(qv::ctrace(c, d, 2), 1.0 + 2.0 * (6.0 + 20.0) + 42.0);
  EXPECT_EQ(qv::ctrace(c, d, 0), 0.0);
}

// ---------------------------------------------------------------------------
// Positions past 2^31 elements: a sparse mapping of 40 GiB of virtual
// memory whose only touched pages are those of the block.

class BigAddress : public ::testing::Test {
 protected:
  // 40 GiB hold about 5.37e9 doubles, and the highest position used below is 2 (row + j0) + 1 =
  // 4356198001.
  static constexpr size_t kBytes = size_t{40} << 30;
  void SetUp() override {
    // MAP_NORESERVE asks for address space without reserving swap for it, and pages get memory
    // when they are first touched.
    mem_ = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem_ == MAP_FAILED) GTEST_SKIP() << "no 40 GiB virtual mapping here";
  }
  void TearDown() override {
    // TearDown runs even when SetUp has skipped the test, so a failed mapping must not be
    // unmapped.
    if (mem_ != MAP_FAILED) munmap(mem_, kBytes);
  }
  double* A() { return static_cast<double*>(mem_); }
  // The starting value is the failure mark of mmap, not null, to match the test in TearDown.
  void* mem_ = MAP_FAILED;
};

TEST_F(BigAddress, PackedAndFullPositionsPast2To31) {
  const int j0 = 66000;  // j0 (j0 + 1) / 2 > 2^31
  // One factor is widened before multiplying: 66000 times 66001 is 4356066000, beyond the range of
  // a 32-bit int even though it is halved afterwards.
  const int64_t row = int64_t{j0} * (j0 + 1) / 2;
  ASSERT_GT(row, int64_t{1} << 31);
  double* a = A();
  // Packed symmetric rows j0 and j0 + 1 near their diagonals.
  a[row + j0 - 1] = 1.0;             // (j0, j0-1)
  a[row + j0] = 2.0;                 // (j0, j0)
  // Packed row j0 has j0 + 1 elements, so the next row starts j0 + 1 slots after it.
  a[row + (j0 + 1) + j0 - 1] = 3.0;  // (j0+1, j0-1)
  a[row + (j0 + 1) + j0] = 4.0;      // (j0+1, j0)
  a[row + (j0 + 1) + j0 + 1] = 5.0;  // (j0+1, j0+1)
  double B[4];
  qv::submat(a, B, 0, 0, qv::kStorePacked, j0, j0, 2, 2, 1);
  EXPECT_EQ(B[0], 2.0);
  EXPECT_EQ(B[1], 4.0);
  EXPECT_EQ(B[2], 4.0);
  EXPECT_EQ(B[3], 5.0);
  double S[3];
  qv::submats(a, S, j0, 2, 1);
  EXPECT_EQ(S[0], 2.0);
  EXPECT_EQ(S[1], 4.0);
  EXPECT_EQ(S[2], 5.0);
  // The same slots are now read as antisymmetric. The block lies below the diagonal, where code 2
  // negates, so 3 and 4 come out as -3 and -4.
  qv::submat(a, B, 0, 0, qv::kStoreAnti, j0 + 1, j0 - 1, 1, 2, 1);
  EXPECT_EQ(B[0], -3.0);
  EXPECT_EQ(B[1], -4.0);
  // Complex packed: positions double again.
  double Z[2];
  // Doubling gives position 4356198000, which is past 2^32 as well, so unsigned 32-bit arithmetic
  // would wrap too.
  a[2 * (row + j0)] = 6.0;
  a[2 * (row + j0) + 1] = 0.5;
  qv::csubmat(a, Z, 0, 0, qv::kStorePacked, j0, j0, 1, 1, 1);
  EXPECT_EQ(Z[0], 6.0);
  EXPECT_EQ(Z[1], 0.5);

  // Full: rows x column offset past 2^31.
  const int rows = 50000, col = 45000;
  a[int64_t{rows} * col + 7] = 8.0;
  double F[1];
  // The column count is given as 1 although column 45000 is read: only the row count enters the
  // position, 7 + 50000 times 45000 = 2250000007.
  qv::submat(a, F, rows, 1, qv::kStoreFull, 7, col, 1, 1, 1);
  EXPECT_EQ(F[0], 8.0);
  // With the roles of rows and columns exchanged, the transposed code reaches the same double.
  qv::submat(a, F, 1, rows, qv::kStoreTransposed, col, 7, 1, 1, 1);
  EXPECT_EQ(F[0], 8.0);
}

}  // namespace
