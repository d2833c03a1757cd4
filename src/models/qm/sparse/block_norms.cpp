// Global scalars of distributed sparse block matrices. Each process forms
// its local part (a vector or a scalar), the master reduces it (sum or
// maximum) and broadcasts the result, so every process returns the same
// value whatever the ownership of the blocks; a process without blocks
// still takes part. Gershgorin: row a of the symmetric matrix gets its
// diagonal element and minus/plus the sum of |x| of its other elements; a
// block stored by half stands for itself and its transpose, so each element
// off the diagonal is counted in its row and in its column.
// Tests: tests/models/qm/sparse/sparse_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/sparse/block_norms.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"

namespace qv {

namespace {

int size_of(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

void reduce(double* v, int64_t count, int op) {
  mpi_message(v, count, kMsgDouble, 0, op);
  mpi_message(v, count, kMsgDouble, 0, 'b');
}

double* zeros(int64_t count) {
  double* v = arena_alloc<double>(count > 0 ? count : 1);
  std::memset(v, 0, sizeof(double) * static_cast<size_t>(count > 0 ? count : 1));
  return v;
}

}  // namespace

void mi_mov1m(double* v, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  std::memset(v, 0, sizeof(double) * static_cast<size_t>(o[n]));
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cl[j] != i) continue;
      const int c = size_of(o, i);
      for (int r = 0; r < c; ++r) v[o[i] + r] = table[j][r * c + r];
    }
  reduce(v, o[n], '+');
}

void mi_elim(double* lower, double* upper, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs,
             int n) {
  const int N = o[n];
  double* lo = zeros(2 * int64_t{N});
  double* hi = lo + N;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j], R = size_of(o, i), C = size_of(o, k);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          const int a = o[i] + r, b = o[k] + c;
          const double x = table[j][r * C + c];
          if (k == i && b > a) continue;
          if (k == i && a == b) {
            lo[a] += x;
            hi[a] += x;
          } else {
            lo[a] -= std::fabs(x);
            hi[a] += std::fabs(x);
            lo[b] -= std::fabs(x);
            hi[b] += std::fabs(x);
          }
        }
    }
  reduce(lo, 2 * int64_t{N}, '+');
  double bounds[2] = {0.0, 0.0};
  if (N > 0) {
    bounds[0] = *std::min_element(lo, lo + N);
    bounds[1] = *std::max_element(hi, hi + N);
  }
  *lower = bounds[0];
  *upper = bounds[1];
  arena_free(lo);
}

void mi_amaxm(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n,
              int diagonal_flag) {
  double m = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j], R = size_of(o, i), C = size_of(o, k);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
          if (!(diagonal_flag && k == i && r == c)) m = std::max(m, std::fabs(table[j][r * C + c]));
    }
  reduce(&m, 1, '>');
  *out = m;
}

void mi_vmaxm(double* out, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
              int n) {
  int most = 1;
  for (int i = 0; i < n; ++i) most = std::max(most, size_of(ro, i));
  double* w = arena_alloc<double>(most);
  double m = 0.0;
  for (int i = 0; i < n; ++i) {
    const int R = size_of(ro, i);
    if (rs[i] == rs[i + 1] || R < 1) continue;
    std::fill(w, w + R, 0.0);
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int C = size_of(co, cl[j]);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) w[r] += table[j][r * C + c] * table[j][r * C + c];
    }
    m = std::max(m, *std::max_element(w, w + R));
  }
  m = std::sqrt(m);
  reduce(&m, 1, '>');
  *out = m;
  arena_free(w);
}

void mi_vmaxs(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  const int N = o[n];
  double* w = zeros(N);
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j], R = size_of(o, i), C = size_of(o, k);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          const double x2 = table[j][r * C + c] * table[j][r * C + c];
          w[o[i] + r] += x2;
          if (k != i) w[o[k] + c] += x2;
        }
    }
  reduce(w, N, '+');
  *out = N > 0 ? std::sqrt(*std::max_element(w, w + N)) : 0.0;
  arena_free(w);
}

void mi_amaxs(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  double* w = zeros(n);
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j];
      const int64_t size = int64_t{size_of(o, i)} * size_of(o, k);
      double s = 0.0;
      for (int64_t p = 0; p < size; ++p) s += table[j][p] * table[j][p];
      w[i] += s;
      if (k != i) w[k] += s;
    }
  reduce(w, n, '+');
  *out = n > 0 ? std::sqrt(*std::max_element(w, w + n)) : 0.0;
  arena_free(w);
}

void mi_trm(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cl[j] != i) continue;
      const int c = size_of(o, i);
      for (int r = 0; r < c; ++r) t += table[j][r * c + r];
    }
  reduce(&t, 1, '+');
  *out = t;
}

void mi_trm2(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j];
      const int64_t size = int64_t{size_of(o, i)} * size_of(o, k);
      double s = 0.0;
      for (int64_t p = 0; p < size; ++p) s += table[j][p] * table[j][p];
      t += k != i ? 2.0 * s : s;
    }
  reduce(&t, 1, '+');
  *out = t;
}

}  // namespace qv
