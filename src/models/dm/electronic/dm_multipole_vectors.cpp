// Order-block routines of the DM multipole vectors and the scatter of pair
// contributions into coordinate-derivative matrices.
#include "models/dm/electronic/dm_multipole_vectors.hpp"

#include <cstdint>

namespace qv {

namespace {

double dotn(const double* a, const double* b, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// Doubles of a run of orders lo..hi.
int run_length(int lo, int hi) { return hi < lo ? 0 : (hi + 1) * (hi + 1) - lo * lo; }

}  // namespace

// The comma in the loop step runs left to right, so the offset grows by the old order's 2l+1
// before l rises. For lo = 1, hi = 2 the blocks start at 0 and 3, scaled by w[0] and w[1].
void dm_lmul(double* v, const double* w, int lo, int hi) {
  for (int l = lo, at = 0; l <= hi; at += 2 * l + 1, ++l)
    for (int m = 0; m < 2 * l + 1; ++m) v[at + m] *= w[l - lo];
}

void dm_lmuln(double* v, const double* w, int lo, int hi, int m) {
  if (hi < lo) return;
  // For orders 1..2 this is 9 - 1 = 8 doubles, the stride from one stacked run to the next.
  const int len = run_length(lo, hi);
  for (int k = 0; k < m; ++k) dm_lmul(v + int64_t{k} * len, w, lo, hi);
}

void dm_ladd(double* y, const double* x, const double* w, int lo, int hi, double s) {
  for (int l = lo, at = 0; l <= hi; at += 2 * l + 1, ++l)
    for (int m = 0; m < 2 * l + 1; ++m) y[at + m] += s * w[l - lo] * x[at + m];
}

void dm_ldot(double* out, const double* a, const double* b, int lo, int hi) {
  for (int l = lo, at = 0; l <= hi; at += 2 * l + 1, ++l) out[l - lo] = dotn(a + at, b + at, 2 * l + 1);
}

// Accumulates, so out must hold valid numbers on entry; dm_ldotnn relies on this to sum over
// repeated calls.
void dm_ldot1(double* out, const double* a, const double* b, int lo, int hi) {
  for (int l = lo, at = 0; l <= hi; at += 2 * l + 1, ++l) out[l - lo] += dotn(a + at, b + at, 2 * l + 1);
}

void dm_ldotn(double* out, const double* a, const double* b, int lo, int hi, int m) {
  if (m <= 0 || hi < lo) return;
  const int len = run_length(lo, hi), K = hi - lo + 1;
  for (int k = 0; k < m; ++k) dm_ldot(out + k * K, a, b + int64_t{k} * len, lo, hi);
}

// Visits j <= i only, taking run j from a and run i from b. When a and b differ, the products of
// run i of a with run j of b are not formed for j < i. With m = 2 and K = 2, pair (1,0) has p = 1
// and fills out[2] and out[3].
void dm_ldotnn(double* out, const double* a, const double* b, int lo, int hi, int m) {
  if (m <= 0 || hi < lo) return;
  const int len = run_length(lo, hi), K = hi - lo + 1;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j)
      dm_ldot1(out + (i * (i + 1) / 2 + j) * K, a + int64_t{j} * len, b + int64_t{i} * len, lo, hi);
}

void dm_addu0x(double* X, const double* v, int ld, int col, int a, double s) {
  for (int c = 0; c < 3; ++c) X[(3 * int64_t{a} + c) * ld + col] += s * v[c];
}

void dm_addu0n(double* X, const double* Y, int n, int ci, int cj, double s) {
  // The index is 64-bit because 3n * n passes the int range from n = 26755 on. Each row reads Y
  // before writing X, so X and Y may be the same matrix.
  for (int64_t k = 0; k < 3 * int64_t{n}; ++k) X[k * n + ci] += s * Y[k * n + cj];
}

void dm_addumx(double* X, const double* B, int ld, int len, int off, int a, double s) {
  for (int c = 0; c < 3; ++c) {
    double* row = X + (3 * int64_t{a} + c) * ld + off;
    for (int m = 0; m < len; ++m) row[m] += s * B[c * len + m];
  }
}

// Chain rule for a vector that depends on the coordinates through one scalar: column col of Y
// holds the scalar's derivatives, v the vector's derivative by that scalar. Rows of X are ld
// apart, rows of Y n apart.
void dm_addumn(double* X, const double* v, const double* Y, int ld, int len, int off, int col, int n) {
  for (int64_t k = 0; k < 3 * int64_t{n}; ++k) {
    const double y = Y[k * n + col];
    double* row = X + k * ld + off;
    for (int m = 0; m < len; ++m) row[m] += y * v[m];
  }
}

}  // namespace qv
