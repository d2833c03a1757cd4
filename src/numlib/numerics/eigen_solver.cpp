// Symmetric eigen-solver by Householder reduction.
//
// Reduction of row k (k = n-1 .. 1): x = A(k, 0 .. k-1), sigma = sum of x_j^2
// for j < k-1, c = x_{k-1}; g = sign(c) (|c| + sqrt(c^2 + sigma)),
// u = s (x_0 .. x_{k-2}, g) with s = sqrt(2 / (g^2 + sigma)), so u . u = 2 and
// (I - u u^T) x = (0, .., 0, c - g). The leading block becomes
// P A_k P = A_k - u q^T - q u^T with p = A_k u, q = p - (u . p / 2) u.
// Rows are packed (A(i, j), j <= i, at i(i+1)/2 + j), so the leading block
// A_k is the first k(k+1)/2 values and u_k lies just after it.
// Distributed forms: rows (reduction) or vector components (back-
// transformation) dealt i mod Nproc (cyclic_rows.hpp); every step is one
// broadcast of u_k and, when u_k is non-zero, one sum and one broadcast.
// Tests: tests/numlib/numerics/eigen_solver_test.cpp (A v = lambda v, V^T V = 1,
// closed forms, one process) and tests/numlib/numerics/eigen_mpi_test.cpp (2, 3, 4
// processes against the serial results).
#include "numlib/numerics/eigen_solver.hpp"

#include <cmath>
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "numlib/numerics/cyclic_rows.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kNoReflection = 8.636168555094445e-78;  // 2^-256: sigma below this times d^2 is zero
constexpr int kVectorBlock = 8;                          // vectors sharing each u_k in reflect3
constexpr int kRowsPerProcess = 64;                      // distribute only above this many rows each
constexpr int kSubTimerRows = 1024;                      // above this many rows each, time the stages

inline int64_t packed_row(int64_t i) { return i * (i + 1) / 2; }

// Local start of own row k (k mod Nproc == Iproc) in a colm block.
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

void reduce3(double* A, double* d, double* e, int n) {
  if (n <= 0) return;
  for (int64_t k = n - 1; k >= 1; --k) {
    double* u = A + packed_row(k);
    if (!householder_row(u, d, e, k)) continue;
    const int kk = static_cast<int>(k);
    mulmv(A, u, d, kk, kk, 0, 1.0, 0.0);  // p = A_k u
    add(d, u, k, -0.5 * dot(u, d, k));    // q
    scale(d, k, -1.0);
    // A_k += (u (-q)^T + (-q) u^T): mulvm's packed form adds alpha (x y^T + y x^T) / 2.
    mulvm(A, u, d, kk, kk, 0, 2.0, 1.0);
  }
  d[0] = A[0];
}

void reflect3(const double* A, double* V, int n, int m, int dir) {
  if (n <= 2 || m <= 0) return;
  for (int64_t j0 = 0; j0 < m; j0 += kVectorBlock) {
    const int64_t j1 = j0 + kVectorBlock < m ? j0 + kVectorBlock : m;
    for (int64_t step = 2; step < n; ++step) {
      const int64_t k = dir >= 0 ? step : n + 1 - step;
      const double* u = A + packed_row(k);
      for (int64_t j = j0; j < j1; ++j) {
        double* v = V + j * n;
        add(v, u, k, -dot(u, v, k));
      }
    }
  }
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
  const int64_t r = (Nproc - 1 - Iproc + int64_t{n}) / Nproc;
  double* W = rowm(V, n, n);
  double* u = arena_alloc<double>(2 * int64_t{n});
  double* t = u + n;
  for (int64_t step = 2; step < n; ++step) {
    const int64_t k = dir >= 0 ? step : n + 1 - step;
    if (master) copy(u, A + packed_row(k), k);
    mpi_message(u, k, kMsgDouble, 0, 'b');
    if (std::fabs(u[iamax(u, k)]) == 0.0) continue;  // the same decision on every process
    int64_t kept = 0;
    for (int64_t i = Iproc; i < k; i += Nproc) u[kept++] = u[i];
    for (int64_t j = 0; j < n; ++j) t[j] = dot(u, W + j * r, kept);
    mpi_message(t, n, kMsgDouble, 0, '+');
    mpi_message(t, n, kMsgDouble, 0, 'b');
    for (int64_t j = 0; j < n; ++j) add(W + j * r, u, kept, -t[j]);
  }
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
    if (rows_each <= kSubTimerRows) {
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
