// Sorting, merging and symmetric reordering.
//
// One merge sort serves nsort, iisort, ivsort and icsort: blocks of 8 sorted
// by selection (the first smallest element exchanged into place), then
// bottom-up merging of runs of width 8, 16, ... through the caller's scratch
// array, the right element taken only when strictly smaller (stable merges).
// The selection exchanges are not stable; the permutation is fully fixed by
// these two steps. Run widths and record offsets are 64-bit so that n near
// 2^31 does not overflow. Packed symmetric matrices: element (r, t), r >= t,
// at r(r+1)/2 + t. Tests: tests/numlib/numerics/sorting_test.cpp.
#include "numlib/numerics/sorting.hpp"

#include <cstdint>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr int kBlock = 8;

// before_sel(later, current): the later element replaces the current minimum.
// right_first(left, right): the merge takes the right element first.
template <class BeforeSel, class RightFirst>
void merge_sort(int32_t* a, int32_t* tmp, int n, BeforeSel before_sel, RightFirst right_first) {
  if (n <= 0) return;
  for (int64_t b = 0; b < n; b += kBlock) {
    const int64_t e = b + kBlock < n ? b + kBlock : n;
    for (int64_t p = b; p + 1 < e; p++) {
      int64_t m = p;
      for (int64_t q = p + 1; q < e; q++)
        if (before_sel(a[q], a[m])) m = q;
      const int32_t x = a[p];
      a[p] = a[m];
      a[m] = x;
    }
  }
  for (int64_t w = kBlock; w < n; w *= 2) {
    for (int64_t s = 0; s < n; s += 2 * w) {
      const int64_t mid = s + w < n ? s + w : n;
      const int64_t end = s + 2 * w < n ? s + 2 * w : n;
      int64_t i = s, j = mid, o = s;
      while (i < mid && j < end) tmp[o++] = right_first(a[i], a[j]) ? a[j++] : a[i++];
      while (i < mid) tmp[o++] = a[i++];
      while (j < end) tmp[o++] = a[j++];
    }
    std::memcpy(a, tmp, static_cast<size_t>(n) * sizeof(int32_t));
  }
}

inline void identity(int32_t* idx, int n) {
  for (int i = 0; i < n; i++) idx[i] = i;
}


inline void swapd(double& x, double& y) {
  const double t = x;
  x = y;
  y = t;
}

}  // namespace

void nsort(int32_t* a, int32_t* tmp, int n) {
  auto less = [](int32_t x, int32_t y) { return x < y; };
  merge_sort(a, tmp, n, less, [](int32_t l, int32_t r) { return r < l; });
}

void iisort(const int32_t* key, int32_t* idx, int32_t* tmp, int n) {
  identity(idx, n);
  merge_sort(
      idx, tmp, n, [key](int32_t x, int32_t y) { return key[x] < key[y]; },
      [key](int32_t l, int32_t r) { return key[r] < key[l]; });
}

void ivsort(const double* key, int32_t* idx, int32_t* tmp, int n) {
  identity(idx, n);
  merge_sort(
      idx, tmp, n, [key](int32_t x, int32_t y) { return key[x] < key[y]; },
      [key](int32_t l, int32_t r) { return key[r] < key[l]; });
}

void icsort(const void* data, int32_t* idx, int32_t* tmp, RecordCmp cmp, int size, int n) {
  identity(idx, n);
  const char* base = static_cast<const char*>(data);
  auto rec = [base, size](int32_t p) { return base + static_cast<int64_t>(p) * size; };
  merge_sort(
      idx, tmp, n, [&](int32_t later, int32_t cur) { return cmp(rec(later), rec(cur)) < 0; },
      [&](int32_t l, int32_t r) { return cmp(rec(l), rec(r)) > 0; });
}

int cmp3int(const void* x, const void* y) {
  const int32_t* a = static_cast<const int32_t*>(x);
  const int32_t* b = static_cast<const int32_t*>(y);
  for (int k = 2; k >= 0; k--) {
    if (a[k] < b[k]) return -1;
    if (a[k] > b[k]) return 1;
  }
  return 0;
}

int nuniq(int32_t* dst, const int32_t* src, int n) {
  int runs = 0;
  for (int i = 0; i < n; i++)
    if (i == 0 || src[i] != src[i - 1]) dst[runs++] = src[i];
  return runs;
}

int nouniq(int32_t* counts, int32_t* dst, const int32_t* src, int n) {
  int runs = 0;
  for (int i = 0; i < n; i++) {
    if (i == 0 || src[i] != src[i - 1]) {
      dst[runs] = src[i];
      counts[runs++] = 0;
    }
    counts[runs - 1]++;
  }
  return runs;
}

void merge_index(int32_t* dst, const int32_t* a, const int32_t* b, int* count, int na, int nb) {
  int i = 0, j = 0, o = 0;
  while (i < na && j < nb) {
    if (b[j] < a[i]) {
      dst[o++] = b[j++];
    } else if (b[j] > a[i]) {
      dst[o++] = a[i++];
    } else {
      dst[o++] = a[i++];
      j++;
    }
  }
  while (i < na) dst[o++] = a[i++];
  while (j < nb) dst[o++] = b[j++];
  *count = o;
}

void iord(const double* v, int32_t* idx, int n) {
  identity(idx, n);
  for (int i = 0; i + 1 < n; i++)
    for (int j = i + 1; j < n; j++)
      if (v[idx[i]] < v[idx[j]]) {
        const int32_t x = idx[i];
        idx[i] = idx[j];
        idx[j] = x;
      }
}

void swap2x2m(double* A, int p, int q, int n) {
  swapd(A[packed_index(p, p)], A[packed_index(q, q)]);
  for (int k = 0; k < p; k++) swapd(A[packed_index(p, k)], A[packed_index(q, k)]);
  for (int k = p + 1; k < q; k++) swapd(A[packed_index(k, p)], A[packed_index(q, k)]);
  for (int k = q + 1; k < n; k++) swapd(A[packed_index(k, p)], A[packed_index(k, q)]);
}

void reordm(double* A, double* /*spare*/, int n) {
  int lo = 0;
  for (int i = 0; i + 1 < n; i++) {
    int stop = n - 1;  // kept when the scan does not start (n - 1 <= lo)
    for (int c = n - 1; c > lo; c--) {
      if (A[packed_index(c, i)] != 0) {
        int j = c - 1;
        while (j >= lo && A[packed_index(j, i)] != 0) j--;
        if (j <= lo) {  // no zero above, or only at lo
          stop = c;
          break;
        }
        swap2x2m(A, j, c, n);
      }
      if (c - 1 == lo) {
        stop = lo;
        break;
      }
    }
    lo = stop;
  }
}

}  // namespace qv
