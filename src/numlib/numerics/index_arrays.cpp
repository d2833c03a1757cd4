// Integer arrays and offset-indexed lists.
//
// Plain loops over 32-bit integers, no allocation, no checks. Integer sums
// wrap around modulo 2^32 (done in unsigned arithmetic, so the wrap is
// defined). Products of an index and a width, and positions in packed row
// data, are formed in 64 bits: they can pass 2^31 while every factor fits in
// 32 bits.
//
// Tests: tests/numlib/numerics/index_arrays_test.cpp (every routine against plain
// loops on random lists, and the hand-computed edge cases).
#include "numlib/numerics/index_arrays.hpp"

#include <cstdint>

namespace qv {

namespace {

inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Widening the first operand makes the subtraction 64-bit. Row r also reads offs[r + 1], so offs
// needs one entry more than there are rows.
inline int64_t row_length(const int32_t* offs, int32_t r) { return static_cast<int64_t>(offs[r + 1]) - offs[r]; }

}  // namespace

void iclear(int32_t* a, int32_t x, int n) {
  for (int k = 0; k < n; ++k) a[k] = x;
}

void i1clear(int32_t* a, int32_t x, int n) {
  for (int k = 0; k < n; ++k) a[k] = wrap_add(x, k);
}

void iiclear(int32_t* a, const int32_t* idx, int32_t x, int n) {
  for (int k = 0; k < n; ++k) a[idx[k]] = x;
}

void iadd(int32_t* a, const int32_t* b, int n) {
  for (int k = 0; k < n; ++k) a[k] = wrap_add(a[k], b[k]);
}

int32_t isum(const int32_t* a, int n) {
  uint32_t s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<uint32_t>(a[k]);
  return static_cast<int32_t>(s);
}

int32_t iisum(const int32_t* a, const int32_t* idx, int n) {
  uint32_t s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<uint32_t>(a[idx[k]]);
  return static_cast<int32_t>(s);
}

// The ascending order matters when the ranges overlap: dst below src shifts the data correctly,
// while dst = src + 1 would spread src[0] over the whole range.
void icopy(int32_t* dst, const int32_t* src, int n) {
  for (int k = 0; k < n; ++k) dst[k] = src[k];
}

void iicopy(int32_t* dst, const int32_t* src, const int32_t* idx, int w, int n) {
  if (w <= 0) return;
  for (int k = 0; k < n; ++k) {
    int32_t* d = dst + static_cast<int64_t>(k) * w;
    const int32_t* s = src + static_cast<int64_t>(idx[k]) * w;
    for (int t = 0; t < w; ++t) d[t] = s[t];
  }
}

void irev(int32_t* a, int n) {
  // The indices close in from both ends, so for n = 5 the pairs (0, 4) and (1, 3) swap and element
  // 2 stays. With n <= 0, j starts below i and nothing is touched.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    const int32_t t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
}

int iieq(const int32_t* a, int32_t x, int n) {
  for (int k = 0; k < n; ++k)
    if (a[k] == x) return k;
  return -1;
}

int nieq(const int32_t* a, int32_t x, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k) c += a[k] == x;
  return c;
}

int nicmp(const int32_t* a, const int32_t* b, int n) {
  // The first difference decides. Comparing instead of subtracting avoids overflow for operands of
  // opposite sign.
  for (int k = 0; k < n; ++k)
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  return 0;
}

// f = {0, 5, 0, 2} gives out = {1, 3} and returns 2. Since c never passes k, out may be f itself;
// it needs room for up to n entries.
int indnz(const int32_t* f, int32_t* out, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k)
    if (f[k] != 0) out[c++] = k;
  return c;
}

int indeq(const int32_t* a, int32_t* out, int32_t x, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k)
    if (a[k] == x) out[c++] = k;
  return c;
}

void inclear(int32_t* a, const int32_t* offs, int R) {
  // Empty rows write nothing: offs = {0, 2, 2, 5} with R = 3 fills a with 0, 0, 2, 2, 2.
  for (int r = 0; r < R; ++r)
    for (int32_t p = offs[r]; p < offs[r + 1]; ++p) a[p] = r;
}

int64_t count_ni(const int32_t* offs, const int32_t* rows, int n) {
  int64_t c = 0;
  // The sign test must come before row_length, or a negative row would index offs. With offs = {0,
  // 2, 2, 5}, rows = {2, 0, -1, 1} counts 3 + 2 = 5.
  for (int k = 0; k < n && rows[k] >= 0; ++k) c += row_length(offs, rows[k]);
  return c;
}

int max_ni(const int32_t* offs, const int32_t* rows, int n) {
  int64_t best = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t r = rows ? rows[k] : k;
    if (r < 0) break;
    const int64_t len = row_length(offs, r);
    if (len > best) best = len;
  }
  return static_cast<int>(best);
}

// The packed Y advances by the length of each selected row, in selection order.
void copy_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n) {
  // A negative row does not end the selection here as it does in count_ni, so n must cover valid
  // rows only.
  for (int k = 0; k < n; ++k) {
    const int64_t len = row_length(offs, rows[k]);
    // With offs = {0, 2, 2, 5} and rows = {2, 0}, Y[0..2] lands in X[2..4] and Y[3..4] in X[0..1].
    // If a row is selected twice, the later data win.
    double* x = X + offs[rows[k]];
    for (int64_t p = 0; p < len; ++p) x[p] = Y[p];
    Y += len;
  }
}

void add_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n, double s) {
  for (int k = 0; k < n; ++k) {
    const int64_t len = row_length(offs, rows[k]);
    double* x = X + offs[rows[k]];
    // A row selected twice receives both contributions.
    for (int64_t p = 0; p < len; ++p) x[p] += s * Y[p];
    Y += len;
  }
}

void ccopy_ni(double* X, const double* Y, const int32_t* offs, const int32_t* rows, int n) {
  for (int k = 0; k < n; ++k) {
    // Offsets count complex elements, so both the length and the start are doubled to count
    // doubles.
    const int64_t len = 2 * row_length(offs, rows[k]);
    double* x = X + 2 * static_cast<int64_t>(offs[rows[k]]);
    for (int64_t p = 0; p < len; ++p) x[p] = Y[p];
    Y += len;
  }
}

// Reverses copy_ni for the same offs and rows; a repeated row is packed once per selection.
void copy_in(double* Y, const double* X, const int32_t* offs, const int32_t* rows, int n) {
  for (int k = 0; k < n; ++k) {
    const int64_t len = row_length(offs, rows[k]);
    const double* x = X + offs[rows[k]];
    for (int64_t p = 0; p < len; ++p) Y[p] = x[p];
    Y += len;
  }
}

void add_in(double* Y, const double* X, const int32_t* offs, const int32_t* rows, int n, double s) {
  for (int k = 0; k < n; ++k) {
    const int64_t len = row_length(offs, rows[k]);
    const double* x = X + offs[rows[k]];
    // Y must hold valid values beforehand. Even s = 0 reads X, so a NaN there still reaches Y.
    for (int64_t p = 0; p < len; ++p) Y[p] += s * x[p];
    Y += len;
  }
}

}  // namespace qv
