// Symmetric eigen-solver by Householder reduction.
//
// Reduction of row k (k = n-1 .. 1): x = A(k, 0 .. k-1), sigma = sum of x_j^2
// for j < k-1, c = x_{k-1}; g = sign(c) (|c| + sqrt(c^2 + sigma)),
// u = s (x_0 .. x_{k-2}, g) with s = sqrt(2 / (g^2 + sigma)), so u . u = 2 and
// (I - u u^T) x = (0, .., 0, c - g). The leading block becomes
// P A_k P = A_k - u q^T - q u^T with p = A_k u, q = p - (u . p / 2) u.
// Rows are packed (A(i, j), j <= i, at i(i+1)/2 + j), so the leading block
// A_k is the first k(k+1)/2 values and u_k lies just after it.
//
// reduce3 works in panels of 32 rows: inside a panel each row is first
// brought up to date with the panel's earlier (u, q), and p = A_k u is the
// product with the not yet updated block corrected by the same pairs; after
// the panel the leading block takes all its pairs in one product (mulmm on
// the packed triangle). The reflections and d, e are those of the row-by-row
// form; only the rounding differs. p is the one pass over the matrix per row.
//
// reflect3 applies the reflections c = 64 at a time (96 from order 1536) as
// P_a ... P_{a+c-1} = I - Y T Y^T (Y the u's, T upper triangular), by three
// products: Y^T V, (Y op(T)) and the update of V.
//
// The tridiagonal stage (eigen3) is divide and conquer, whose vectors are
// orthogonal to working precision for any spectrum (divide_conquer.cpp).
//
// Distributed forms: rows (reduction) or vector components (back-
// transformation) dealt i mod Nproc (cyclic_rows.hpp). reduce3p: every step
// is one broadcast of u_k and, when u_k is non-zero, one sum and one
// broadcast. reflect3p: per group of c reflections one broadcast of their
// u's, the partial products Y^T V summed and broadcast, and the update of the
// own components.
// Tests: tests/numlib/numerics/eigen_solver_test.cpp (A v = lambda v, V^T V = 1
// against fixed bounds on prescribed spectra, closed forms, one process) and
// tests/numlib/numerics/eigen_mpi_test.cpp (1 to 4 processes: the same bounds,
// and the serial results).
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/eigen_solver_testing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numlib/numerics/cyclic_rows.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kNoReflection = 8.636168555094445e-78;  // 2^-256: sigma below this times d^2 is zero
constexpr int kReduceBlock = 32;                         // rows reduced before the leading block is updated
constexpr int kReflectBlock = 64;                        // reflections applied together by reflect3
constexpr int kReflectBlockLarge = 96;                   // the same from order kReflectLarge on, where
constexpr int kReflectLarge = 1536;                      // fewer passes over V outweigh the larger factors
constexpr int kRowsPerProcess = 64;                      // distribute only above this many rows each
constexpr int kSubTimerRows = 1024;                      // above this many rows each, time the stages

// The two large-order thresholds in force: the constants above, lowered only
// by EigenLargeOrdersForTests (eigen_solver_testing.hpp).
int large_reflect_order = kReflectLarge;
int stage_timer_rows = kSubTimerRows;

inline int64_t local_row_of(int64_t k) {
  const int64_t q = (k - Iproc) / Nproc;
  return q * (static_cast<int64_t>(Nproc) * (q - 1) + 2 * Iproc + 2) / 2;
}

// Steps 1-3 of the reduction of row r (k + 1 values): d_k, e_k, u_k into
// r[0 .. k-1]; false when no reflection is needed (u_k = 0).
bool householder_row(double* r, double* d, double* e, int64_t k) {
  const double sigma = dot(r, r, k - 1);
  d[k] = r[k];
  const double c = r[k - 1];
  e[k] = c;
  if (kNoReflection * d[k] * d[k] >= sigma) {
    clear(r, k, 0.0);
    return false;
  }
  double g = std::fabs(c) + std::sqrt(c * c + sigma);
  if (c < 0.0) g = -g;
  e[k] = c - g;
  const double s = std::sqrt(2.0 / (g * g + sigma));
  scale(r, k - 1, s);
  r[k - 1] = g * s;
  return true;
}

// y[0 .. k-1] = A_k u for the leading k x k block of the packed A, four
// rows per pass: each row's elements left of the diagonal serve both its own
// dot product and the column updates of y, which is read and written once per
// pass. Each dot product keeps eight partial sums, element j in lane j mod 8
// (vector_lanes.hpp): one 8-wide vector with AVX-512, two 4-wide ones
// otherwise, the same bits either way.
constexpr int kSymvRows = 4;

// V the vector type, N = 8 / its width vectors per group of eight elements.
template <class V, int N>
[[gnu::always_inline]] inline void symv_rows(const double* A, const double* u, double* y, int64_t k) {
  constexpr int R = kSymvRows;
  constexpr int w = 8 / N;
  for (int64_t j = 0; j < k; ++j) y[j] = 0.0;
  int64_t i = 0;
  for (; i + R <= k; i += R) {
    const double* r[R];
    r[0] = A + packed_size(i);
    for (int q = 1; q < R; ++q) r[q] = r[q - 1] + i + q;  // row i + q follows row i + q - 1
    V b[R], s[R][N];
    for (int q = 0; q < R; ++q) {
      splat(b[q], u[i + q]);
      for (int h = 0; h < N; ++h) splat(s[q][h], 0.0);
    }
    int64_t j = 0;
    for (; j + 8 <= i; j += 8) {
      for (int h = 0; h < N; ++h) {
        V x, z, acc;
        load(x, u + j + w * h);
        load(z, y + j + w * h);
        splat(acc, 0.0);
        for (int q = 0; q < R; ++q) {
          V a;
          load(a, r[q] + j + w * h);
          s[q][h] += a * x;
          acc += b[q] * a;
        }
        store(y + j + w * h, z + acc);
      }
    }
    double t[R] = {};
    for (; j < i; ++j) {
      double acc = 0.0;
      for (int q = 0; q < R; ++q) {
        t[q] += r[q][j] * u[j];
        acc += u[i + q] * r[q][j];
      }
      y[j] += acc;
    }
    // The R x R diagonal block.
    for (int q = 0; q < R; ++q) {
      double v;
      if constexpr (N == 1)
        v = lanes(s[q][0]) + t[q];
      else
        v = lanes(s[q]) + t[q];
      for (int p = 0; p < q; ++p) {
        v += r[q][i + p] * u[i + p];
        y[i + p] += u[i + q] * r[q][i + p];
      }
      y[i + q] += v + r[q][i + q] * u[i + q];
    }
  }
  for (; i < k; ++i) {
    const double* r0 = A + packed_size(i);
    double t0 = 0.0;
    for (int64_t j = 0; j < i; ++j) {
      t0 += r0[j] * u[j];
      y[j] += u[i] * r0[j];
    }
    y[i] += t0 + r0[i] * u[i];
  }
}

__attribute__((target("avx512f"))) void symv_avx512(const double* A, const double* u, double* y, int64_t k) {
  symv_rows<v8, 1>(A, u, y, k);
}

__attribute__((target("avx2"))) void symv_avx2(const double* A, const double* u, double* y, int64_t k) {
  symv_rows<v4, 2>(A, u, y, k);
}

void symv_portable(const double* A, const double* u, double* y, int64_t k) { symv_rows<v4, 2>(A, u, y, k); }

void packed_symv(const double* A, const double* u, double* y, int64_t k) {
  const int level = lane_level();
  if (level == 2)
    symv_avx512(A, u, y, k);
  else if (level == 1)
    symv_avx2(A, u, y, k);
  else
    symv_portable(A, u, y, k);
}

// Products with a panel X of c columns (column p at X + p ld) over its first
// len rows: panel_mv y -= X a, four columns at a time (y_i -= (x0 a0 + x1 a1)
// + (x2 a2 + x3 a3)), the last c mod 4 one by one; panel_tv t = X^T u, each
// dot product in four lanes. Fixed lanes (vector_lanes.hpp): the same bits
// on every instruction set.
[[gnu::always_inline]] inline void panel_mv_body(double* y, const double* X, int64_t ld, int c, const double* a,
                                                 int64_t len) {
  int p = 0;
  for (; p + 4 <= c; p += 4) {
    const double* x0 = X + p * ld;
    const double *x1 = x0 + ld, *x2 = x1 + ld, *x3 = x2 + ld;
    v4 a0, a1, a2, a3;
    splat(a0, a[p]);
    splat(a1, a[p + 1]);
    splat(a2, a[p + 2]);
    splat(a3, a[p + 3]);
    int64_t i = 0;
    for (; i + 4 <= len; i += 4) {
      v4 z, b0, b1, b2, b3;
      load(z, y + i);
      load(b0, x0 + i);
      load(b1, x1 + i);
      load(b2, x2 + i);
      load(b3, x3 + i);
      store(y + i, z - ((b0 * a0 + b1 * a1) + (b2 * a2 + b3 * a3)));
    }
    for (; i < len; ++i) y[i] -= (x0[i] * a[p] + x1[i] * a[p + 1]) + (x2[i] * a[p + 2] + x3[i] * a[p + 3]);
  }
  for (; p < c; ++p) {
    const double* x = X + p * ld;
    for (int64_t i = 0; i < len; ++i) y[i] -= x[i] * a[p];
  }
}

[[gnu::always_inline]] inline void panel_tv_body(double* t, const double* X, int64_t ld, int c, const double* u,
                                                 int64_t len) {
  for (int p = 0; p < c; ++p) {
    const double* x = X + p * ld;
    v4 s;
    splat(s, 0.0);
    int64_t i = 0;
    for (; i + 4 <= len; i += 4) {
      v4 b, v;
      load(b, x + i);
      load(v, u + i);
      s += b * v;
    }
    double r = 0.0;
    for (; i < len; ++i) r += x[i] * u[i];
    t[p] = lanes(s) + r;
  }
}

__attribute__((target("avx2"))) void panel_mv_avx2(double* y, const double* X, int64_t ld, int c, const double* a,
                                                   int64_t len) {
  panel_mv_body(y, X, ld, c, a, len);
}
void panel_mv_portable(double* y, const double* X, int64_t ld, int c, const double* a, int64_t len) {
  panel_mv_body(y, X, ld, c, a, len);
}
__attribute__((target("avx2"))) void panel_tv_avx2(double* t, const double* X, int64_t ld, int c, const double* u,
                                                   int64_t len) {
  panel_tv_body(t, X, ld, c, u, len);
}
void panel_tv_portable(double* t, const double* X, int64_t ld, int c, const double* u, int64_t len) {
  panel_tv_body(t, X, ld, c, u, len);
}

void panel_mv(double* y, const double* X, int64_t ld, int c, const double* a, int64_t len) {
  (lane_level() > 0 ? panel_mv_avx2 : panel_mv_portable)(y, X, ld, c, a, len);
}
void panel_tv(double* t, const double* X, int64_t ld, int c, const double* u, int64_t len) {
  (lane_level() > 0 ? panel_tv_avx2 : panel_tv_portable)(t, X, ld, c, u, len);
}

// The factor T (c x c, upper triangular, leading dimension ldt) with
// P_a P_{a+1} ... P_{a+c-1} = I - Y T Y^T, where column t of Y (rows values)
// holds u_{a+t}, zero beyond its a + t components:
// T(0 .. t-1, t) = -T(0 .. t-1, 0 .. t-1) Y^T y_t, T(t, t) = 1, from the
// products Y^T Y formed at once.
void group_factor(const double* Y, int64_t rows, int c, double* T, int ldt) {
  const int r = static_cast<int>(rows);
  mulmm_ld(Y, r, kStoreTransposed, Y, r, kStoreFull, T, ldt, c, r, c, 1.0, 0.0);  // T = Y^T Y first
  for (int t = 0; t < c; ++t) {
    double* col = T + int64_t{t} * ldt;
    for (int s = 0; s < t; ++s) {  // in place from the top: row s reads col[s ..] only
      double v = 0.0;
      for (int l = s; l < t; ++l) v += T[s + int64_t{l} * ldt] * col[l];
      col[s] = -v;
    }
    col[t] = 1.0;
    for (int s = t + 1; s < c; ++s) col[s] = 0.0;
  }
}

// Runs one stage under its own timer, reported for this call alone.
template <class Stage>
void timed_stage(const char* name, Stage stage) {
  timer(name, '0');
  timer(name, '-');
  stage();
  timer(name, '+');
  timer(name, 'r');
}

}  // namespace

EigenLargeOrdersForTests::EigenLargeOrdersForTests(int reflect_large_at, int sub_timer_rows_above) {
  large_reflect_order = reflect_large_at;
  stage_timer_rows = sub_timer_rows_above;
}

EigenLargeOrdersForTests::~EigenLargeOrdersForTests() {
  large_reflect_order = kReflectLarge;
  stage_timer_rows = kSubTimerRows;
}

void reduce3(double* A, double* d, double* e, int n) {
  if (n <= 0) return;
  const int64_t nn = n;
  const int nb = kReduceBlock;
  // Columns p of U and Q: u and q of the panel's rows (zero beyond their
  // length); Y = [U Q] and Z = [Q U] on the rows left, for the update.
  double* U = arena_alloc<double>(6 * nn * nb + 2 * nb);
  double* Q = U + nn * nb;
  double* Y = Q + nn * nb;
  double* Z = Y + 2 * nn * nb;
  double* cu = Z + 2 * nn * nb;  // coefficients of the panel products
  double* cq = cu + nb;
  int64_t k = n - 1;
  while (k >= 1) {
    const int64_t len = k + 1;  // rows 0 .. k of the panel's vectors can be non-zero
    int np = 0;
    for (; np < nb && k >= 1; ++np, --k) {
      double* r = A + packed_size(k);
      // Row k as the panel's earlier reflections left it:
      // r -= Q U(k, :)^T + U Q(k, :)^T.
      for (int p = 0; p < np; ++p) {
        cu[p] = U[p * nn + k];
        cq[p] = Q[p * nn + k];
      }
      panel_mv(r, Q, nn, np, cu, k + 1);
      panel_mv(r, U, nn, np, cq, k + 1);
      double* u = U + np * nn;
      double* q = Q + np * nn;
      clear(u, len, 0.0);
      clear(q, len, 0.0);
      if (!householder_row(r, d, e, k)) continue;
      copy(u, r, k);
      // p = A_k u with the panel's reflections applied on the fly,
      // p -= U (Q^T u) + Q (U^T u), then q.
      packed_symv(A, u, q, k);
      panel_tv(cq, Q, nn, np, u, k);
      panel_tv(cu, U, nn, np, u, k);
      panel_mv(q, U, nn, np, cq, k);
      panel_mv(q, Q, nn, np, cu, k);
      add(q, u, k, -0.5 * dot(u, q, k));
    }
    // Rows 0 .. k: A -= U Q^T + Q U^T = [U Q] [Q U]^T, one product on the
    // packed triangle. Both factors are held by rows ([U Q]^T and [Q U]^T,
    // 2 np x (k + 1)), the layout in which mulmm reads them fastest.
    const int64_t kl = k + 1, w = 2 * np;
    for (int p = 0; p < np; ++p)
      for (int64_t i = 0; i < kl; ++i) {
        const double ui = U[p * nn + i], qi = Q[p * nn + i];
        Y[p + i * w] = Z[np + p + i * w] = ui;
        Y[np + p + i * w] = Z[p + i * w] = qi;
      }
    const int m = static_cast<int>(kl);
    mulmm(Y, Z, A, m, 2 * np, m, -1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  arena_free(U);
  d[0] = A[0];
}

void reflect3(const double* A, double* V, int n, int m, int dir) {
  if (n <= 2 || m <= 0) return;
  const int nb = n >= large_reflect_order ? kReflectBlockLarge : kReflectBlock;
  const int64_t nn = n;
  double* Y = arena_alloc<double>(3 * nn * nb + nb * nb + int64_t{nb} * m);
  double* Yt = Y + nn * nb;  // Y by rows
  double* M = Yt + nn * nb;  // (Y op(T))^T, by rows
  double* T = M + nn * nb;
  double* W = T + nb * nb;
  const int groups = (n - 2 + nb - 1) / nb;  // u_2 .. u_{n-1}
  for (int g = 0; g < groups; ++g) {
    const int a = 2 + (dir >= 0 ? g : groups - 1 - g) * nb;
    const int c = std::min(nb, n - a);
    const int rows = a + c - 1;  // length of the last u of the group
    for (int t = 0; t < c; ++t) {
      double* y = Y + int64_t{t} * rows;
      copy(y, A + packed_size(a + t), a + t);
      clear(y + a + t, rows - a - t, 0.0);
      for (int64_t i = 0; i < rows; ++i) Yt[t + i * c] = y[i];
    }
    group_factor(Y, rows, c, T, nb);
    // dir >= 0 applies P_{a+c-1} ... P_a = I - Y T^T Y^T, dir < 0 its
    // transpose I - Y T Y^T: V -= (Y op(T)) (Y^T V).
    mulmm_ld(T, nb, dir >= 0 ? kStoreFull : kStoreTransposed, Yt, c, kStoreFull, M, c, c, c, rows, 1.0, 0.0);
    mulmm_ld(Y, rows, kStoreTransposed, V, n, kStoreFull, W, c, c, rows, m, 1.0, 0.0);
    mulmm_ld(M, c, kStoreTransposed, W, c, kStoreFull, V, n, rows, c, m, -1.0, 1.0);
  }
  arena_free(Y);
}

void diagm(double* A, double* V, double* w, int n) {
  if (n <= 0) return;
  double* d = arena_alloc<double>(2 * int64_t{n});
  double* e = d + n;
  reduce3(A, d, e, n);
  eigen3(d, e, w, V, n);
  arena_free(d);
  reflect3(A, V, n, n, 1);
  ordev(V, w, n, n, 1);
}

void reduce3p(double* A, double* d, double* e, int n) {
  if (n <= 0) return;
  double* L = colm(A, n);
  double* b = arena_alloc<double>(n);
  if (!master) {
    d = arena_alloc<double>(2 * int64_t{n});
    e = d + n;
  }
  for (int64_t k = n - 1; k >= 1; --k) {
    const int owner = static_cast<int>(k % Nproc);
    const int kk = static_cast<int>(k);
    double* u = b;
    if (Iproc == owner) {
      u = L + local_row_of(k);
      householder_row(u, d, e, k);
    } else {
      d[k] = 0.0;
      e[k] = 0.0;
    }
    mpi_message(u, k, kMsgDouble, owner, 'b');
    if (std::fabs(u[iamax(u, k)]) == 0.0) continue;
    colmv(L, u, d, kk);
    mpi_message(d, k, kMsgDouble, owner, '+');
    if (Iproc == owner) {
      // w = -2 q = -2 p + (u . p) u
      const double up = dot(u, d, k);
      scale(d, k, -2.0);
      add(d, u, k, up);
    }
    mpi_message(d, k, kMsgDouble, owner, 'b');
    colvm(L, u, d, kk);
  }
  if (n > 1) {
    mpi_message(d + 1, n - 1, kMsgDouble, 0, '+');
    mpi_message(e + 1, n - 1, kMsgDouble, 0, '+');
  }
  if (master) d[0] = L[0];
  colmr(A, L, n);
  arena_free(L);
}

void reflect3p(const double* A, double* V, int n, int dir) {
  if (n <= 0) return;
  const int64_t nn = n;
  const int64_t r = (Nproc - 1 - Iproc + nn) / Nproc;
  double* W = rowm(V, n, n);
  const int nb = n >= large_reflect_order ? kReflectBlockLarge : kReflectBlock;
  // The group's u (full length, from the master), its own components Yl by
  // columns and by rows, T, M = (Yl op(T))^T and the partial products P.
  double* Y = arena_alloc<double>(nn * nb + 3 * r * nb + nb * nb + nb * nn + 1);
  double* Yl = Y + nn * nb;
  double* Ylt = Yl + r * nb;
  double* M = Ylt + r * nb;
  double* T = M + r * nb;
  double* P = T + nb * nb;
  const int groups = n > 2 ? (n - 2 + nb - 1) / nb : 0;
  for (int g = 0; g < groups; ++g) {
    const int a = 2 + (dir >= 0 ? g : groups - 1 - g) * nb;
    const int c = std::min(nb, n - a);
    const int64_t rows = a + c - 1;
    if (master)
      for (int t = 0; t < c; ++t) {
        double* y = Y + t * rows;
        copy(y, A + packed_size(a + t), a + t);
        clear(y + a + t, rows - a - t, 0.0);
      }
    mpi_message(Y, rows * c, kMsgDouble, 0, 'b');
    if (std::fabs(Y[iamax(Y, rows * c)]) == 0.0) continue;  // the same decision on every process
    group_factor(Y, rows, c, T, nb);
    // Own components i = Iproc + q Nproc < rows.
    const int64_t rl = rows > Iproc ? (rows - Iproc + Nproc - 1) / Nproc : 0;
    for (int t = 0; t < c; ++t)
      for (int64_t q = 0; q < rl; ++q) Ylt[t + q * c] = Yl[q + t * rl] = Y[t * rows + Iproc + q * Nproc];
    // P = Y^T V summed over the processes, then V -= (Y op(T)) P on the own rows.
    const int lr = static_cast<int>(rl);
    mulmm_ld(Yl, lr, kStoreTransposed, W, static_cast<int>(r), kStoreFull, P, c, c, lr, n, 1.0, 0.0);
    mpi_message(P, int64_t{c} * n, kMsgDouble, 0, '+');
    mpi_message(P, int64_t{c} * n, kMsgDouble, 0, 'b');
    mulmm_ld(T, nb, dir >= 0 ? kStoreFull : kStoreTransposed, Ylt, c, kStoreFull, M, c, c, c, lr, 1.0, 0.0);
    mulmm_ld(M, c, kStoreTransposed, P, c, kStoreFull, W, static_cast<int>(r), lr, c, n, -1.0, 1.0);
  }
  arena_free(Y);
  rowmr(V, W, n, n);
  arena_free(W);
}

void diagonalize(double* A, double* V, double* w, int n) {
  if (n < 1) return;
  timer("Diagonalize", '-');
  const unsigned rows_each = static_cast<unsigned>(n) / static_cast<unsigned>(Nproc);
  if (Nproc > 1 && rows_each > kRowsPerProcess) {
    double* d = master ? arena_alloc<double>(2 * int64_t{n}) : nullptr;
    double* e = master ? d + n : nullptr;
    auto eigen = [&] {
      if (master) {
        eigen3(d, e, w, V, n);
        arena_free(d);
      }
    };
    if (rows_each <= static_cast<unsigned>(stage_timer_rows)) {
      reduce3p(A, d, e, n);
      eigen();
      reflect3p(A, V, n, 1);
    } else {
      timed_stage("reduce", [&] { reduce3p(A, d, e, n); });
      timed_stage("eigen", eigen);
      timed_stage("reflect", [&] { reflect3p(A, V, n, 1); });
    }
    if (master) ordev(V, w, n, n, 1);
  } else if (master) {
    diagm(A, V, w, n);
  }
  timer("Diagonalize", '+');
}

}  // namespace qv
