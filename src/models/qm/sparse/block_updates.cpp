// Block-local arithmetic of the sparse block matrices. Blocks are row-major
// (element (r, c) of block (i, k) at r cols(k) + c). Every member walks the
// pattern once; the diagonal block of a row is found by scanning the row.
// A row normalised by mi_vnorm that has no weight on this process stays zero
// rather than turning into a row of infinities.
// Tests: tests/models/qm/sparse/block_arithmetic_test.cpp.
#include "models/qm/sparse/block_updates.hpp"

#include <cmath>

#include "runtime/arena.hpp"

namespace qv {

namespace {

int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }
int first(const int32_t* o, int b) { return o ? o[b] : b; }
int cols(const int32_t* o, int b) { return o[b + 1] - o[b]; }

// Entry of row i with column i, or -1.
int diagonal_entry(const int32_t* cl, const int32_t* rs, int i) {
  for (int j = rs[i]; j < rs[i + 1]; ++j)
    if (cl[j] == i) return j;
  return -1;
}

// fn(block, rows, cols) for every diagonal block present.
template <class Fn>
void each_diagonal(double** table, const int32_t* o1, const int32_t* o2, const int32_t* cl, const int32_t* rs, int n,
                   Fn fn) {
  for (int i = 0; i < n; ++i) {
    const int j = diagonal_entry(cl, rs, i);
    if (j >= 0) fn(i, table[j], rows(o2, i), cols(o1, i));
  }
}

// fn(i, k, block, rows, cols) for every stored block.
template <class Fn>
void each_block(double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs, int n,
                Fn fn) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) fn(j, i, cl[j], table[j], rows(ro, i), cols(co, cl[j]));
}

}  // namespace

void mi_addmm0(double** tA, double** tB, const int32_t* o1, const int32_t* o2, const int32_t* clA, const int32_t* clB,
               const int32_t* rsA, const int32_t* rsB, int n, double x) {
  for (int i = 0; i < n; ++i) {
    const int ja = diagonal_entry(clA, rsA, i), jb = diagonal_entry(clB, rsB, i);
    if (ja < 0 || jb < 0) continue;
    const int64_t size = int64_t{rows(o2, i)} * cols(o1, i);
    for (int64_t p = 0; p < size; ++p) tA[ja][p] += x * tB[jb][p];
  }
}

void mi_addm0m(double** table, double** store, const int32_t* o1, const int32_t* o2, const int32_t* cl,
               const int32_t* rs, double x, int n, int dir) {
  each_diagonal(table, o1, o2, cl, rs, n, [&](int i, double* b, int R, int C) {
    for (int64_t p = 0; p < int64_t{R} * C; ++p) {
      if (dir > 0)
        store[i][p] += x * b[p];
      else
        b[p] += x * store[i][p];
    }
  });
}

void mi_addm0v(double** store, double* v, const int32_t* o, int n, int dir, double x) {
  for (int i = 0; i < n; ++i) {
    const int c = cols(o, i);
    for (int r = 0; r < c; ++r) {
      if (dir > 0)
        v[o[i] + r] = x * store[i][r * c + r];
      else
        store[i][r * c + r] += x * v[o[i] + r];
    }
  }
}

void mi_addm1(double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n, double x) {
  each_diagonal(table, o, o, cl, rs, n, [&](int, double* b, int R, int C) {
    for (int r = 0; r < R; ++r) b[r * C + r] += x;
  });
}

void mi_zerm0(double** table, const int32_t* o1, const int32_t* o2, const int32_t* cl, const int32_t* rs, int n) {
  each_diagonal(table, o1, o2, cl, rs, n, [&](int, double* b, int R, int C) {
    for (int64_t p = 0; p < int64_t{R} * C; ++p) b[p] = 0.0;
  });
}

void mi_scalm0(double** table, const int32_t* o1, const int32_t* o2, const int32_t* cl, const int32_t* rs, int n,
               double x) {
  each_diagonal(table, o1, o2, cl, rs, n, [&](int, double* b, int R, int C) {
    for (int64_t p = 0; p < int64_t{R} * C; ++p) b[p] *= x;
  });
}

void mi_sym1(double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  each_diagonal(table, o, o, cl, rs, n, [&](int, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < r; ++c) b[r * C + c] = b[c * C + r] = 0.5 * (b[r * C + c] + b[c * C + r]);
  });
}

void mi_addmv(double** table, const double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n,
              double x) {
  each_diagonal(table, o, o, cl, rs, n, [&](int i, double* b, int R, int C) {
    for (int r = 0; r < R; ++r) b[r * C + r] += x * v[o[i] + r];
  });
}

void mi_movmv(double** table, double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n) {
  each_diagonal(table, o, o, cl, rs, n, [&](int i, double* b, int R, int C) {
    for (int r = 0; r < R; ++r) v[o[i] + r] = b[r * C + r];
  });
}

void mi_mulvm(double** table, const double* x, const double* y, const int32_t* o, const int32_t* cl, const int32_t* rs,
              double a, int n) {
  each_block(table, o, o, cl, rs, n, [&](int, int i, int k, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) b[r * C + c] += a * y[o[i] + r] * x[o[k] + c];
  });
}

void mi_addvv(double** table, const double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n,
              double a) {
  each_block(table, o, o, cl, rs, n, [&](int, int i, int k, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) b[r * C + c] += a * (v[o[k] + c] + v[o[i] + r]);
  });
}

void mi_divvo(double** out, double** in, const double* e_col, const double* e_row, const int32_t* co, const int32_t* ro,
              double x, const int32_t* cl, const int32_t* rs, int n) {
  each_block(in, co, ro, cl, rs, n, [&](int j, int i, int k, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) out[j][r * C + c] = b[r * C + c] / (e_col[co[k] + c] - e_row[first(ro, i) + r] + x);
  });
}

void mi_evo(double** table, const double* e_col, const double* e_row, const int32_t* co, const int32_t* ro,
            const int32_t* cl, const int32_t* rs, int n) {
  mi_divvo(table, table, e_col, e_row, co, ro, 0.0, cl, rs, n);
}

void mi_divoo(double** out, double** in, const double* d, const int32_t* o, const int32_t* cl, const int32_t* rs,
              int n) {
  each_block(in, o, o, cl, rs, n, [&](int j, int i, int k, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) out[j][r * C + c] = b[r * C + c] / (d[o[k] + c] + d[o[i] + r]);
  });
}

void mi_mulmn(double** table, const double* v, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n) {
  each_block(table, co, ro, cl, rs, n, [&](int, int i, int, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) b[r * C + c] *= v[first(ro, i) + r];
  });
}

void mi_mulnm(double** table, const double* v, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n) {
  each_block(table, co, ro, cl, rs, n, [&](int, int, int k, double* b, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) b[r * C + c] *= v[co[k] + c];
  });
}

void mi_dotnm(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n) {
  each_block(tA, co, ro, cl, rs, n, [&](int j, int i, int, double* a, int R, int C) {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) out[first(ro, i) + r] += a[r * C + c] * tB[j][r * C + c];
  });
}

void mi_dotnm2(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
               const int32_t* clB, const int32_t* rsA, const int32_t* rsB, int n) {
  for (int i = 0; i < n; ++i) {
    const int R = rows(ro, i);
    int ja = rsA[i], jb = rsB[i];
    while (ja < rsA[i + 1] && jb < rsB[i + 1]) {
      if (clB[jb] < clA[ja]) {
        ++jb;
      } else if (clA[ja] < clB[jb]) {
        ++ja;
      } else {
        const int C = cols(co, clA[ja]);
        for (int r = 0; r < R; ++r)
          for (int c = 0; c < C; ++c) out[first(ro, i) + r] += tA[ja][r * C + c] * tB[jb][r * C + c];
        ++ja;
        ++jb;
      }
    }
  }
}

void mi_a2m(double* out, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
            int n) {
  each_block(table, co, ro, cl, rs, n, [&](int j, int, int, double* b, int R, int C) {
    double s = 0.0;
    for (int64_t p = 0; p < int64_t{R} * C; ++p) s += b[p] * b[p];
    out[j] = s;
  });
}

void mi_vnorm(double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs, int n) {
  int most = 1;
  for (int i = 0; i < n; ++i) most = rows(ro, i) > most ? rows(ro, i) : most;
  double* w = arena_alloc<double>(most);
  for (int i = 0; i < n; ++i) {
    if (rs[i] == rs[i + 1]) continue;
    const int R = rows(ro, i);
    for (int r = 0; r < R; ++r) w[r] = 0.0;
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int C = cols(co, cl[j]);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) w[r] += table[j][r * C + c] * table[j][r * C + c];
    }
    for (int r = 0; r < R; ++r) w[r] = w[r] > 0.0 ? 1.0 / std::sqrt(w[r]) : 0.0;
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int C = cols(co, cl[j]);
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) table[j][r * C + c] *= w[r];
    }
  }
  arena_free(w);
}

}  // namespace qv
