// Integer arrays and offset-indexed lists. 32-bit entries; counts <= 0 touch
// nothing and return 0 (or -1 for "not found"). An offset-indexed list of R
// rows is offs[0 .. R] (non-decreasing) over a data array: row r owns
// positions offs[r] .. offs[r+1]-1. A row selection rows[0 .. n-1] picks rows;
// the packed row data are the selected rows one after the other, no gaps.
#pragma once
#include <cstdint>

namespace qv {

// Integer arrays.
void iclear(int32_t* a, int32_t x, int n);                       // a[k] = x
void i1clear(int32_t* a, int32_t x, int n);                      // a[k] = x + k
void iiclear(int32_t* a, const int32_t* idx, int32_t x, int n);  // a[idx[k]] = x
void iadd(int32_t* a, const int32_t* b, int n);                  // a += b (wraps)
int32_t isum(const int32_t* a, int n);                           // sum a (wraps)
int32_t iisum(const int32_t* a, const int32_t* idx, int n);      // sum a[idx[k]] (wraps)
void icopy(int32_t* dst, const int32_t* src, int n);             // dst = src, first to last
// Gathers n items of w integers: dst[k w + t] = src[idx[k] w + t], t < w.
void iicopy(int32_t* dst, const int32_t* src, const int32_t* idx, int w, int n);
void irev(int32_t* a, int n);                                 // reverses a[0 .. n-1]
int iieq(const int32_t* a, int32_t x, int n);                 // first k with a[k] == x, else -1
int nieq(const int32_t* a, int32_t x, int n);                 // count of a[k] == x
int nicmp(const int32_t* a, const int32_t* b, int n);         // lexicographic: -1, 0, 1
int indnz(const int32_t* f, int32_t* out, int n);             // out = every k with f[k] != 0
int indeq(const int32_t* a, int32_t* out, int32_t x, int n);  // out = every k with a[k] == x

// Offset-indexed lists.
void inclear(int32_t* a, const int32_t* offs, int R);  // a[p] = row of position p
// Total length of the selected rows; a negative row ends the selection.
int64_t count_ni(const int32_t* offs, const int32_t* rows, int n);
// Longest selected row (a negative row ends the selection); rows null: rows
// 0 .. n-1. 0 when nothing is selected.
int max_ni(const int32_t* offs, const int32_t* rows, int n);
// Scatters and gathers between the rows of X and the packed Y.
void copy_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n);           // X rows = Y
void add_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n, double s);  // X rows += s Y
void ccopy_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n);          // complex copy_ni
void copy_in(double* Y, const double* X, const int32_t* offs, const int32_t* rows, int n);           // Y = X rows
void add_in(double* Y, const double* X, const int32_t* offs, const int32_t* rows, int n, double s);  // Y += s X rows

}  // namespace qv
