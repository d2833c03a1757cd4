// Index searches and the builders of offset-indexed lists.
//
// Searches: one pass, the first index kept on ties (a later element must beat
// the kept one strictly). nimin/niamax keep the m best in a sorted window,
// inserting a new value before the first kept value it beats strictly, so
// equal values stay in the order in which they came.
//
// Counting sorts and transposes (ilist, itlist, iitlist, ivtlist): the
// offsets from nlist/ntlist are used as running start positions (each
// placement advances off[v]); afterwards off[v] holds the end of group v, so
// the array is shifted back one place and off[0] set to 0. Entries therefore
// appear in each group in the order they were met.
//
// Run coding (mllist/lmlist): runs = (R, 0, j1, v1, ..., jR, vR); off holds 0
// up to position j1 and v_r from j_r + 1 up to j_{r+1}.
//
// Tests: tests/numlib/numerics/index_lists_test.cpp (brute-force loops on random
// lists, ties, empty and one-element inputs, the hand-computed cases).
#include "numlib/numerics/index_lists.hpp"

#include <cmath>
#include <cstdint>

namespace qv {

namespace {

constexpr int kRunsHead = 2;  // runs[0] = number of runs, runs[1] = value before the first

// Places value x with index k into the window best/idx of c kept values (c
// <= m) before position p; the last kept value drops out when the window is full.
void insert_at(double* best, int32_t* idx, int& c, int m, int p, double x, int32_t k) {
  const int last = c < m ? c : m - 1;
  for (int q = last; q > p; --q) {
    best[q] = best[q - 1];
    idx[q] = idx[q - 1];
  }
  best[p] = x;
  idx[p] = k;
  if (c < m) ++c;
}

// Running sums off[v+1] += off[v], v < m: counts to start offsets.
void running_sums(int32_t* off, int m) {
  for (int v = 0; v < m; ++v) off[v + 1] += off[v];
}

// After placement off[v] is the end of group v = start of group v + 1.
void shift_back(int32_t* off, int m) {
  for (int v = m; v > 0; --v) off[v] = off[v - 1];
  off[0] = 0;
}

// The union merge shared by iucopy and iwcopy: values above limit are not written.
int merge(int32_t* out, const int32_t* a, const int32_t* b, int64_t limit, int na, int nb) {
  int i = 0, j = 0, c = 0;
  while (i < na && j < nb) {
    const int32_t v = a[i] < b[j] ? a[i] : b[j];
    if (v > limit) return c;
    out[c++] = v;
    if (a[i] == v) ++i;
    if (b[j] == v) ++j;
  }
  for (; i < na && a[i] <= limit; ++i) out[c++] = a[i];
  for (; j < nb && b[j] <= limit; ++j) out[c++] = b[j];
  return c;
}

}  // namespace

int64_t iamax(const double* v, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 1; i < n; ++i)
    if (std::fabs(v[i]) > std::fabs(v[k])) k = i;
  return k;
}

int64_t iamin(const double* v, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 1; i < n; ++i)
    if (std::fabs(v[i]) < std::fabs(v[k])) k = i;
  return k;
}

int64_t imax(const double* v, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 1; i < n; ++i)
    if (v[i] > v[k]) k = i;
  return k;
}

int64_t imin(const double* v, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 1; i < n; ++i)
    if (v[i] < v[k]) k = i;
  return k;
}

int64_t iimin(const int32_t* p, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 1; i < n; ++i)
    if (p[i] < p[k]) k = i;
  return k;
}

int64_t iequ(const double* v, int64_t n, double x) {
  if (n <= 0) return 0;
  for (int64_t i = 0; i < n; ++i)
    if (v[i] == x) return i;
  return n;
}

int64_t nzero(const double* v, int64_t n) {
  int64_t c = 0;
  for (int64_t i = 0; i < n; ++i) c += v[i] == 0.0;
  return c;
}

int ngeq(const double* v, int n, double x) {
  int c = 0;
  for (int i = 0; i < n; ++i) c += v[i] >= x;
  return c;
}

void nimin(const double* v, double* best, int32_t* idx, int n, int m) {
  for (int p = 0; p < m; ++p) idx[p] = -1;
  int c = 0;
  for (int k = 0; k < n; ++k) {
    int p = 0;
    while (p < c && !(v[k] < best[p])) ++p;
    if (p < m) insert_at(best, idx, c, m, p, v[k], k);
  }
}

void niamax(const double* v, double* best, int32_t* idx, int n, int m) {
  for (int p = 0; p < m; ++p) idx[p] = -1;
  int c = 0;
  for (int k = 0; k < n; ++k) {
    const double a = std::fabs(v[k]);
    int p = 0;
    while (p < c && !(a > std::fabs(best[p]))) ++p;
    if (p < m) insert_at(best, idx, c, m, p, v[k], k);
  }
}

int nimax(const int32_t* off, int n) {
  int64_t best = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t len = static_cast<int64_t>(off[i + 1]) - off[i];
    if (len > best) best = len;
  }
  return static_cast<int>(best);
}

void nlist(int32_t* off, const int32_t* p, int n, int m) {
  for (int v = 0; v <= m; ++v) off[v] = 0;
  for (int k = 0; k < n; ++k) ++off[p[k] + 1];
  running_sums(off, m);
}

// m < 0 leaves everything untouched: no value can lie in [0, m).
void ilist(int32_t* list, int32_t* off, const int32_t* p, int n, int m) {
  if (m < 0) return;
  nlist(off, p, n, m);
  for (int k = 0; k < n; ++k) list[off[p[k]]++] = k;
  shift_back(off, m);
}

void ntlist(int32_t* off, const int32_t* list, const int32_t* rows, int m, int n) {
  for (int v = 0; v <= m; ++v) off[v] = 0;
  for (int i = 0; i < n; ++i)
    for (int32_t j = rows[i]; j < rows[i + 1]; ++j) ++off[list[j] + 1];
  running_sums(off, m);
}

void itlist(int32_t* tlist, int32_t* toff, const int32_t* list, const int32_t* rows, int m, int n) {
  if (m < 0) return;
  ntlist(toff, list, rows, m, n);
  for (int i = 0; i < n; ++i)
    for (int32_t j = rows[i]; j < rows[i + 1]; ++j) tlist[toff[list[j]]++] = i;
  shift_back(toff, m);
}

void iitlist(int32_t* tpos, int32_t* toff, const int32_t* list, const int32_t* rows, int m, int n) {
  if (m < 0) return;
  ntlist(toff, list, rows, m, n);
  for (int i = 0; i < n; ++i)
    for (int32_t j = rows[i]; j < rows[i + 1]; ++j) tpos[toff[list[j]]++] = j;
  shift_back(toff, m);
}

void ivtlist(int32_t* tval, int32_t* toff, const int32_t* val, const int32_t* list, const int32_t* rows, int m, int n) {
  if (m < 0) return;
  ntlist(toff, list, rows, m, n);
  for (int i = 0; i < n; ++i)
    for (int32_t j = rows[i]; j < rows[i + 1]; ++j) tval[toff[list[j]]++] = val[j];
  shift_back(toff, m);
}

void i2list(int32_t* pos, const int32_t* list, const int32_t* off, int n) {
  for (int i = 0; i < n; ++i)
    for (int32_t j = 0; j < off[i + 1] - off[i]; ++j) {
      const int64_t e = list[off[i] + j];
      pos[2 * e] = j;
      pos[2 * e + 1] = i;
    }
}

void iplist(int32_t* q, const int32_t* p, int n) {
  for (int k = 0; k < n; ++k) q[p[k]] = k;
}

int i1add(int32_t* out, int32_t* cnt, const int32_t* p, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t e = p[k];
    if (cnt[e] == 0) {
      cnt[e] = 1;
      out[c++] = e;
    } else {
      ++cnt[e];
    }
  }
  return c;
}

int iucopy(int32_t* out, const int32_t* a, const int32_t* b, int na, int nb) {
  return merge(out, a, b, INT64_MAX, na, nb);
}

int iwcopy(int32_t* out, const int32_t* a, const int32_t* b, int32_t limit, int na, int nb) {
  return merge(out, a, b, limit, na, nb);
}

void iulist(int32_t* out, int32_t* ooff, const int32_t* a, const int32_t* aoff, const int32_t* b, const int32_t* boff,
            int n) {
  if (n < 0) return;
  int32_t len = 0;
  for (int i = 0; i < n; ++i) {
    ooff[i] = len;
    len += iucopy(out + len, a + aoff[i], b + boff[i], aoff[i + 1] - aoff[i], boff[i + 1] - boff[i]);
  }
  ooff[n] = len;
}

void iwlist(int32_t* out, int32_t* ooff, const int32_t* a, const int32_t* aoff, const int32_t* b, const int32_t* boff,
            int n) {
  if (n < 0) return;
  int32_t len = 0;
  for (int i = 0; i < n; ++i) {
    ooff[i] = len;
    len += iwcopy(out + len, a + aoff[i], b + boff[i], i, aoff[i + 1] - aoff[i], boff[i + 1] - boff[i]);
  }
  ooff[n] = len;
}

void olist(int32_t* flag, const int32_t* list, const int32_t* off, int n) {
  for (int i = 0; i < n; ++i) {
    if (off[i + 1] == off[i]) continue;
    flag[i] = 1;
    for (int32_t j = off[i]; j < off[i + 1]; ++j) flag[list[j]] = 1;
  }
}

int nolist(const int32_t* list, const int32_t* off, const int32_t* flag, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    if (flag[i] == 0) continue;
    for (int32_t j = off[i]; j < off[i + 1]; ++j) c += flag[list[j]] != 0;
  }
  return c;
}

void oolist(int32_t* out, int32_t* ooff, const int32_t* list, const int32_t* off, const int32_t* flag, int n) {
  if (n < 0) return;
  int32_t len = 0;
  for (int i = 0; i < n; ++i) {
    ooff[i] = len;
    if (flag[i] == 0) continue;
    for (int32_t j = off[i]; j < off[i + 1]; ++j) {
      if (flag[list[j]] == 0) continue;
      if (out) out[len] = list[j];
      ++len;
    }
  }
  ooff[n] = len;
}

int iolist(int32_t* out, const int32_t* flag, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k)
    if (flag[k] != 0) out[c++] = k;
  return c;
}

void oilist(int32_t* flag, const int32_t* p, int n) {
  for (int k = 0; k < n; ++k) flag[p[k]] = 1;
}

void oinlist(int32_t* flag, const int32_t* p, int s, int n) {
  for (int k = 0; k < n; ++k) flag[static_cast<int64_t>(s) * p[k]] = 1;
}

void mllist(int32_t* runs, const int32_t* off, int n) {
  int32_t r = 0;
  int32_t prev = 0;  // off[0] is taken as 0
  runs[1] = 0;
  for (int j = 0; j < n; ++j) {
    if (off[j + 1] == prev) continue;
    prev = off[j + 1];
    runs[kRunsHead + 2 * r] = j;
    runs[kRunsHead + 2 * r + 1] = prev;
    ++r;
  }
  runs[0] = r;
}

void lmlist(int32_t* off, const int32_t* runs, int n) {
  if (n < 0) return;
  int p = 0;
  int32_t value = runs[1];
  for (int32_t r = 0; r < runs[0]; ++r) {
    const int32_t j = runs[kRunsHead + 2 * r];
    for (; p <= j && p <= n; ++p) off[p] = value;
    value = runs[kRunsHead + 2 * r + 1];
  }
  for (; p <= n; ++p) off[p] = value;
}

}  // namespace qv
