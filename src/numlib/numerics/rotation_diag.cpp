// Plane-rotation lists over the processes and rotation-based diagonalisation.
//
// A list angle theta becomes the rot2x2n pair (s, c) = (-sin theta, cos theta),
// so (x, y) <- (c x + s y, c y - s x) = (cos x - sin y, sin x + cos y).
// rotate deals row blocks of at most 128 rows: in each pass the master keeps
// the first block and processes 1 .. Nproc-1 the next ones; every process
// follows the same schedule (it depends only on nr and Nproc).
// xdiag2w: with t = tan tau, tan 2 tau = A / C, the stationary points of
// C cos 4phi + A sin 4phi are phi = tau / 2 and tau / 2 +- pi / 4; the second
// derivative sign C (1 - t^2) + 2 A t picks the maximum, and t' = tan phi
// follows from the half-angle formula tan(x / 2) = t / (1 + sqrt(1 + t^2)).
// diagonrot: every sweep rotates all pairs at once by at most 1/64 radian,
// then recomputes S = V^T A V from A, so rounding does not accumulate in S.
// Tests: tests/numlib/numerics/rotation_diag_test.cpp (one process: closed forms, the
// 2 x 2 rotation count, dense reference rotations) and
// tests/numlib/numerics/eigen_mpi_test.cpp (2, 3, 4 processes).
#include "numlib/numerics/rotation_diag.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kBlockRows = 128;                  // rows per block and pass in rotate
constexpr double kAngleTol = 1.4901161193847656e-8;  // 2^-26: pairs and convergence
constexpr double kMaxAngle = 0.015625;               // 2^-6 radian per sweep
constexpr int kMaxRotations = 256;


}  // namespace

void xdiag2(double* s, double* c, double a, double b) {
  const double r = std::sqrt(4.0 * a * a + b * b);
  if (r == 0.0) {  // the zero matrix needs no rotation
    *s = 0.0;
    *c = 1.0;
    return;
  }
  *c = std::sqrt((std::fabs(b) / r + 1.0) / 2.0);
  *s = (b > 0.0 ? a : -a) / (r * *c);
}

void xdiag2w(double* s, double* c, double a, double b, double w) {
  const double C = w + b * b / 4.0 - a * a;
  const double A = a * b;
  const double r = std::sqrt(C * C + A * A);
  double t = 0.0;  // r == 0: every angle is stationary, keep none
  if (r != 0.0) t = C >= 0.0 ? A / (C + r) : A / (C - r);
  const double g = std::sqrt(t * t + 1.0);
  double tp;
  if (C * (1.0 - t * t) + 2.0 * A * t >= 0.0)
    tp = t / (g + 1.0);
  else if (t < 0.0)
    tp = 1.0 / (g - t);
  else
    tp = -1.0 / (g + t);
  const double h = 1.0 / std::sqrt(tp * tp + 1.0);
  *s = tp * h;
  *c = h;
}

double xdiagnn(double* A, double* d, int n, double amax, double tol) {
  for (int64_t i = 0; i < n; ++i) d[i] = A[packed_size(i) + i];
  double largest = 0.0;
  for (int64_t i = 1; i < n; ++i) {
    for (int64_t j = 0; j < i; ++j) {
      double& x = A[packed_size(i) + j];
      const double dj = d[j], di = d[i];
      if (std::fabs(x) <= tol * (std::fabs(dj) + std::fabs(di))) {
        x = 0.0;
        continue;
      }
      double s, c;
      xdiag2w(&s, &c, x, dj - di, 1e-12 * (dj * dj + di * di));
      x = std::clamp(-std::atan2(s, c), -amax, amax);
      largest = std::max(largest, std::fabs(s));
    }
  }
  // Strictly lower order: (i, j) moves from i(i+1)/2 + j down to i(i-1)/2 + j,
  // below every value not yet moved.
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) A[packed_size(i - 1) + j] = A[packed_size(i) + j];
  return largest;
}

double sum2m(const double* A, int n) {
  double sum = 0.0;
  for (int64_t i = 1; i < n; ++i) sum += dot(A + packed_size(i), A + packed_size(i), i);
  return sum;
}

void rotate(double* X, double* Y, const double* angles, int nr, int nc, int ncY) {
  if (nc <= 0 || ncY <= 0 || nr <= 0) return;
  timer("Rotate", '-');
  int32_t same = master && X == Y ? 1 : 0;
  mpi_message(&same, 1, kMsgInt32, 0, 'b');
  const int64_t h = (int64_t{nr} + Nproc - 1) / Nproc;
  const int64_t l = (h + kBlockRows - 1) / kBlockRows;
  int m = static_cast<int>((h + l - 1) / l);
  const int64_t n_angles = same ? int64_t{nc} * (nc - 1) / 2 : int64_t{nc} * ncY;
  const int ny = same ? 0 : ncY;  // columns of Y travelling with X
  double* P = arena_alloc<double>(2 * n_angles + int64_t{m} * nc + int64_t{m} * ny);
  double* block = P + 2 * n_angles;
  if (master) {
    for (int64_t a = 0; a < n_angles; ++a) {
      P[2 * a] = -std::sin(angles[a]);
      P[2 * a + 1] = std::cos(angles[a]);
    }
  }
  mpi_message(P, 2 * n_angles, kMsgDouble, 0, 'b');
  // Rotates the block of mb rows held in block (X part, then Y part).
  auto apply = [&](int mb) {
    double* bx = block;
    double* by = same ? bx : bx + int64_t{mb} * nc;
    rot2x2n(bx, by, P, mb, nc, ncY);
  };
  // Moves rows r0 .. r0+mb-1 of X (and Y) between the matrices and the block.
  auto transfer = [&](int r0, int mb, int dir) {
    submat(X, block, nr, nc, 1, r0, 0, mb, nc, dir);
    if (!same) submat(Y, block + int64_t{mb} * nc, nr, ncY, 1, r0, 0, mb, ncY, dir);
  };
  std::vector<int> first(Nproc), rows(Nproc);  // the blocks of processes 1 .. Nproc-1 in a pass
  for (int r = 0; r < nr;) {
    m = std::min(m, nr - r);
    const int own_first = r, own_rows = m;  // the master's block opens the pass
    r += m;
    const int others = Nproc - 1;
    for (int p = 1; p <= others; ++p) {
      m = std::min(m, nr - r);
      first[p] = r;
      rows[p] = m;
      r += m;
    }
    if (master) {
      for (int p = 1; p <= others; ++p) {
        if (rows[p] == 0) continue;
        transfer(first[p], rows[p], 1);
        mpi_message(block, int64_t{rows[p]} * (nc + ny), kMsgDouble, p, 's');
      }
      transfer(own_first, own_rows, 1);
      apply(own_rows);
      transfer(own_first, own_rows, 0);
      for (int p = 1; p <= others; ++p) {
        if (rows[p] == 0) continue;
        mpi_message(block, int64_t{rows[p]} * (nc + ny), kMsgDouble, p, 'r');
        transfer(first[p], rows[p], 0);
      }
    } else if (rows[Iproc] > 0) {
      const int mb = rows[Iproc];
      mpi_message(block, int64_t{mb} * (nc + ny), kMsgDouble, 0, 'r');
      apply(mb);
      mpi_message(block, int64_t{mb} * (nc + ny), kMsgDouble, 0, 's');
    }
  }
  arena_free(P);
  timer("Rotate", '+');
}

void diagonrot(const double* A, double* V, double* w, int n) {
  if (n <= 0) return;
  double* S = nullptr;
  double* W = nullptr;
  if (master) {
    S = arena_alloc<double>(packed_size(n) + int64_t{n} * n);
    W = S + packed_size(n);
    clear(V, int64_t{n} * n, 0.0);
    for (int64_t i = 0; i < n; ++i) V[i * n + i] = 1.0;
    copy(S, A, packed_size(n));
  }
  for (int it = 0;;) {
    int32_t converged = 0;
    if (master) {
      const double f = std::sqrt(sum2m(S, n)) / n;
      const double x = xdiagnn(S, w, n, kMaxAngle, kAngleTol);
      converged = x <= kAngleTol ? 1 : 0;
      std::printf(" it=%2d: f=%17.15lf x=%17.15lf\n", it, f, x);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged) break;
    rotate(V, V, S, n, n, n);
    if (++it == kMaxRotations) break;
    multiply(A, V, W, n, n, n, 1.0, 0.0, 0, 1, 1);
    multiply(V, W, S, n, n, n, 1.0, 0.0, -1, 1, 0);
  }
  if (master) {
    arena_free(S);
    ordev(V, w, n, n, 1);
  }
}

}  // namespace qv
