// Matrix-vector products, rank updates, diagonal operations, scalings and
// index-list scatters on full (column by column) and packed symmetric
// matrices. A full m x n matrix has element (i, j) at i + m j; a packed matrix
// of order n holds (i, j), j <= i, at i(i+1)/2 + j.
#pragma once
#include <cstdint>

namespace qv {

// y(n) = beta y + alpha op(A) x: code > 0 A full n x m, code < 0 A stored
// transposed (m x n), code 0 A packed of order n.
void mulmv(const double* A, const double* x, double* y, int n, int m, int code, double alpha, double beta);
// A = beta A + alpha x y^T: code 1 full n x m, -1 stored transposed, 0 packed
// (alpha (x y^T + y x^T) / 2); other codes leave A untouched.
void mulvm(double* A, const double* x, const double* y, int n, int m, int code, double alpha, double beta);
// A(i, j) += x (u(i) + w(j)) full m x n; packed of order m: x (u(i) + u(j)).
void addvv(double* A, const double* u, const double* w, int m, int n, int full, double x);

// Diagonal operations.
void idenm(double* A, int n, int full, double x);                            // A(i, i) += x
void add1m(double* A, int first, int n, double x);                           // A(i, i) += x, packed, from first
void clear1m(double* A, int first, int n, double x);                         // A(i, i) = x, packed, from first
void scal1m(double* A, int n, double x);                                     // A(i, i) *= x, packed
void zer0m(double* A, int n);                                                // A(i, i) = 0, packed
void addvm(double* A, const double* v, int first, int n, int ld, double x);  // diagonal += x v
void movvm(const double* A, double* v, int first, int n, int ld);            // v = diagonal
void add0m(double* A, const double* B, int first, int n);                    // packed B into the diagonal block
double annmin(const double* A, int n);  // Gershgorin lower bound of a packed matrix
double annmax(const double* A, int n);  // Gershgorin upper bound of a packed matrix

// Whole-matrix combinations and scalings.
void addm(double* A, const double* B, int n, int full, double x);  // packed A += x (B + B^T)/2; full A += x S
void addnn(double* A, const double* B, int row0, int col0, int brows, int bcols, double x,
           int ld);                                                     // block of A += x B
void mulnn(double* A, const double* d, int n);                          // A(i, j) *= d(i) d(j), packed
void divnn(double* A, const double* e, int n);                          // A(i, j) /= e(i) + e(j), packed
void divmn(double* A, const double* e, const double* f, int m, int n);  // A(i, j) /= e(i) + f(j)
void scalij(double* A, const double* e, int m, int n, int code);        // scale by e sums, columns or rows
void mulnm(double* A, const double* B, const double* v, int m, int n);  // A += diag(v) B; B null: A = diag(v) A
void mulmn(double* A, const double* B, const double* w, int m, int n);  // A += B diag(w); B null: A = A diag(w)
void normm(double* A, double* d, int n);                         // packed A to unit diagonal, d(i) = 1 / sqrt(A(i, i))
void normv(double* V, const double* w, int n, int m, int type);  // scales m vectors of n by factors of w
void dotnm(double* out, const double* A, const double* B, int n, int m);  // out(i) += column dots
void dotmn(double* out, const double* A, const double* B, int n, int m);  // out(k) += row sums of A B

// Index-list operations on a packed symmetric A.
void addmii(double* A, const double* B, const int32_t* p, const int32_t* q, int n, int m,
            double x);                                                                      // A(p, q) += x B
void moviim(double* B, const double* A, const int32_t* p, const int32_t* q, int n, int m);  // B = A(p, q)
void aiicopy(double* B, const double* A, const int32_t* p, int n);                          // packed B = A(p, p)

}  // namespace qv
