// Matrix storage codes and block transfers. A full matrix of r rows is stored
// column by column, element (i, j) at i + r j.
#pragma once
#include <concepts>
#include <cstdint>

namespace qv {

// Elements of a packed triangle of order n, which is also the offset of its
// row n.
constexpr int64_t packed_size(int64_t n) { return n * (n + 1) / 2; }
// Position of element (i, j), either order, in a packed symmetric triangle:
// row max(i, j), column min(i, j).
constexpr int64_t packed_index(int64_t i, int64_t j) { return i >= j ? packed_size(i) + j : packed_size(j) + i; }
// Counts and positions are whole numbers: a floating-point order is an error.
template <std::floating_point T>
int64_t packed_size(T) = delete;
template <class T, class U>
  requires std::floating_point<T> || std::floating_point<U>
int64_t packed_index(T, U) = delete;

// StorageCode values: how an operand's array holds its matrix.
constexpr int kStoreFull = 1;            // as stored, column by column
constexpr int kStoreTransposed = -1;     // the array holds the transpose (complex: the adjoint)
constexpr int kStorePacked = 0;          // packed symmetric (Hermitian) triangle with diagonal
constexpr int kStoreAnti = 2;            // packed antisymmetric with diagonal slots
constexpr int kStoreAntiNeg = -2;        // as 2 with the opposite sign
constexpr int kStoreAntiNoDiag = 3;      // packed antisymmetric without diagonal
constexpr int kStoreAntiNoDiagNeg = -3;  // as 3 with the opposite sign

// Block transfer between A (rows x cols, stored with code) and the dense block
// B (brows x bcols, column by column) covering rows row0 ... and columns
// col0 ... of A. dir != 0 takes the block out of A, dir == 0 puts it back.
void submat(double* A, double* B, int rows, int cols, int code, int row0, int col0, int brows, int bcols, int dir);
// The same for complex matrices (codes 1, -1 adjoint, 0 packed Hermitian).
void csubmat(double* A, double* B, int rows, int cols, int code, int row0, int col0, int brows, int bcols, int dir);
// Diagonal block of order n at (first, first) of the packed A to or from the
// packed B; dir != 0 takes out.
void submats(double* A, double* B, int first, int n, int dir);
// A = a A + b B^T (n x n full); B may be A; a == 0 does not read A.
void tposm(double* A, const double* B, int n, double a, double b);
// A = a A + b B^H (complex n x n full); B may be A; a == 0 does not read A.
void ctposm(double* A, const double* B, int n, double a, double b);
// Trace of A B for the code pairs (0, 0), (0, 1) and (1, 1); 0 otherwise.
double trace(const double* A, const double* B, int n, int codeA, int codeB);
// Trace of A, full when full != 0, else packed symmetric.
double trace1(const double* A, int n, int full);
// Sum of A(i, i) v(i), A full when full != 0, else packed symmetric.
double trace0(const double* A, const double* v, int n, int full);
// Trace of A B of two packed symmetric matrices, row by row: each row's
// off-diagonal terms twice, then its diagonal term.
double trace_packed(const double* A, const double* B, int n);
// Real trace of the product of two packed Hermitian matrices.
double ctrace(const double* A, const double* B, int n);

}  // namespace qv
