// Matrix printing to standard output in fixed-width columns, one matrix row
// per line. The dimensions n, m select the layout: m == 0 packed symmetric
// triangle of order n (line i shows row i up to the diagonal), m > 0 full
// n x m column by column, m < 0 n rows of abs(m) elements stored row after
// row. Nothing is printed for n <= 0.
#pragma once
#include <cstdint>

namespace qv {

// Real matrix, d decimals (8 when d <= 0), precision shrinking with magnitude.
void prmat(const double* A, int n, int m, int d);
// Complex matrix (pairs of doubles); the packed layout prints conjugates.
void cprmat(const double* A, int n, int m, int d);
// Integer matrix, width w (6 when w <= 0).
void primat(const int32_t* A, int n, int m, int w);
// One line of the column numbers first ... first + n - 1 at width w + 3 (11 when w <= 0).
void prmatn(int first, int n, int w);
// Real matrix cut into blocks: rb, cb the rows and columns at which blocks
// begin (entry 0 unread; null: no boundary), separator lines between row blocks.
void prnmat(const double* A, const int32_t* rb, const int32_t* cb, int n, int m, int d);
// Map of an integer matrix: "." zero, "*" other (layout m > 0 only).
void primat1(const int32_t* A, int n, int m);
// Map of a real matrix: "*" where abs > x, with running counts after each line.
void prmat1(const double* A, int n, int m, double x);

}  // namespace qv
