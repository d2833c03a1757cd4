// Givens-angle orthogonal matrices and their derivatives. The functional
// E = sum G . C(theta) has dE/dtheta_k = tr(W2_k^T X_k W1_k)-like four-dot
// expressions with W1 = G_(k-1) ... G_0 (the rotations before k) and
// W2 = (G_(K-1) ... G_(k+1))^T G (those after it), X_k the generator; the
// reverse sweep builds W2 = C^T G, the forward sweep peels one rotation off
// it per step. The second derivatives carry a derivative along d through
// both sweeps.
//
// Tests: tests/models/qm/rotations/givens_angles_test.cpp (C^T C = 1,
// angles back from C, derivatives against central differences, the
// zero-angle forms against the general ones, the label selections).
#include "models/qm/rotations/givens_angles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kStep = 0x1p-20;
constexpr double kHalfInverse = 0x1p19;  // 1 / (2 h)

double* row(double* M, int r, int n) { return M + int64_t{r} * n; }

void identity(double* M, int n) {
  std::fill_n(M, int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i) M[int64_t{i} * n + i] = 1.0;
}

// (x, y) -> (c x + s y, c y - s x) with its derivative pair (x', y') along
// the angle's direction l: (x', y') -> rotated + l (-s x + c y, -s y - c x).
void step(double* x, double* y, double* dx, double* dy, int n, double s, double c, double l) {
  for (int e = 0; e < n; ++e) {
    const double a = x[e], b = y[e], da = dx[e], db = dy[e];
    dx[e] = c * da + s * db + l * (-s * a + c * b);
    dy[e] = c * db - s * da + l * (-s * b - c * a);
    x[e] = c * a + s * b, y[e] = c * b - s * a;
  }
}
// The transpose: (x, y) -> (c x - s y, c y + s x), derivative l (-s x - c y, -s y + c x).
void step_t(double* x, double* y, double* dx, double* dy, int n, double s, double c, double l) {
  for (int e = 0; e < n; ++e) {
    const double a = x[e], b = y[e], da = dx[e], db = dy[e];
    dx[e] = c * da - s * db + l * (-s * a - c * b);
    dy[e] = c * db + s * da + l * (-s * b + c * a);
    x[e] = c * a - s * b, y[e] = c * b + s * a;
  }
}

}  // namespace

void rot2Ca(double* C, const double* angles, int n) {
  identity(C, n);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) rot2x2(row(C, j, n), row(C, i, n), n, std::sin(angles[k]), std::cos(angles[k]));
}

void rot2Cax(double* C, double* D, const double* angles, const double* d, int n) {
  identity(C, n);
  std::fill_n(D, int64_t{n} * n, 0.0);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k)
      step(row(C, j, n), row(C, i, n), row(D, j, n), row(D, i, n), n, std::sin(angles[k]), std::cos(angles[k]), d[k]);
}

void rot2Cax0(double* K, const double* d, int n) {
  std::fill_n(K, int64_t{n} * n, 0.0);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) K[int64_t{j} * n + i] = d[k], K[int64_t{i} * n + j] = -d[k];
}

void rot2Cag(double* g, const double* G, const double* angles, int n) {
  if (n < 2) return;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(2 * nn);
  double *W1 = w, *W2 = w + nn;
  // 1. W2 = C^T G.
  std::copy_n(G, nn, W2);
  for (int i = n - 1, k = n * (n - 1) / 2 - 1; i >= 1; --i)
    for (int j = i - 1; j >= 0; --j, --k)
      rot2x2(row(W2, j, n), row(W2, i, n), n, -std::sin(angles[k]), std::cos(angles[k]));
  // 2. Peel the rotations off W2 while building W1.
  identity(W1, n);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const double s = std::sin(angles[k]), c = std::cos(angles[k]);
      double *aj = row(W2, j, n), *ai = row(W2, i, n), *bj = row(W1, j, n), *bi = row(W1, i, n);
      rot2x2(aj, ai, n, s, c);
      g[k] = -s * dotseq(aj, bj, n) + c * dotseq(aj, bi, n) - s * dotseq(ai, bi, n) - c * dotseq(ai, bj, n);
      rot2x2(bj, bi, n, s, c);
    }
  arena_free(w);
}

void rot2Cag0(double* g, const double* G, int n) {
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) g[k] += G[int64_t{j} * n + i] - G[int64_t{i} * n + j];
}

void rot2Cagx(double* gx, const double* G, const double* angles, const double* d, int n) {
  if (n < 2) return;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(4 * nn);
  double *W1 = w, *W2 = w + nn, *V1 = W2 + nn, *V2 = V1 + nn;  // V: the derivatives along d
  std::copy_n(G, nn, W2);
  std::fill_n(V1, 2 * nn, 0.0);
  for (int i = n - 1, k = n * (n - 1) / 2 - 1; i >= 1; --i)
    for (int j = i - 1; j >= 0; --j, --k)
      step_t(row(W2, j, n), row(W2, i, n), row(V2, j, n), row(V2, i, n), n, std::sin(angles[k]), std::cos(angles[k]),
             d[k]);
  identity(W1, n);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const double s = std::sin(angles[k]), c = std::cos(angles[k]), l = d[k];
      double *aj = row(W2, j, n), *ai = row(W2, i, n), *bj = row(W1, j, n), *bi = row(W1, i, n);
      double *daj = row(V2, j, n), *dai = row(V2, i, n), *dbj = row(V1, j, n), *dbi = row(V1, i, n);
      step(aj, ai, daj, dai, n, s, c, l);
      gx[k] = -s * (dotseq(daj, bj, n) + dotseq(aj, dbj, n)) + c * (dotseq(daj, bi, n) + dotseq(aj, dbi, n)) -
              s * (dotseq(dai, bi, n) + dotseq(ai, dbi, n)) - c * (dotseq(dai, bj, n) + dotseq(ai, dbj, n)) +
              l * (-c * dotseq(aj, bj, n) - s * dotseq(aj, bi, n) - c * dotseq(ai, bi, n) + s * dotseq(ai, bj, n));
      step(bj, bi, dbj, dbi, n, s, c, l);
    }
  arena_free(w);
}

// H(0)_kl = tr(G^T X_p X_q), p = max(k, l), q = min(k, l): with F the sum of
// d_l X_l^T G over the later pairs and W the sum of d_l X_l over the earlier
// ones, gx_k = tr(F^T X_k) + d_k tr(G^T X_k X_k) + tr(G^T X_k W).
void rot2Cagx0(double* gx, const double* G, const double* d, int n) {
  if (n < 2) return;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(2 * nn);
  double *F = w, *W = w + nn;
  std::fill_n(w, 2 * nn, 0.0);
  // X_l has X[j][i] = 1, X[i][j] = -1; (X_l^T G)[a][b] = sum_e X[e][a] G[e][b]:
  // row i gains G row j, row j loses G row i.
  auto add_later = [&](int i, int j, double l) {
    for (int b = 0; b < n; ++b)
      F[int64_t{i} * n + b] += l * G[int64_t{j} * n + b], F[int64_t{j} * n + b] -= l * G[int64_t{i} * n + b];
  };
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) add_later(i, j, d[k]);
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      add_later(i, j, -d[k]);
      // tr(F^T X_k) = sum F[a][b] X_k[a][b] = F[j][i] - F[i][j].
      double t = F[int64_t{j} * n + i] - F[int64_t{i} * n + j];
      t -= d[k] * (G[int64_t{j} * n + j] + G[int64_t{i} * n + i]);
      // tr(G^T X_k W) = sum_ab G[a][b] (X_k W)[a][b]: (X_k W) row j = W row i, row i = -W row j.
      for (int b = 0; b < n; ++b)
        t += G[int64_t{j} * n + b] * W[int64_t{i} * n + b] - G[int64_t{i} * n + b] * W[int64_t{j} * n + b];
      gx[k] = t;
      W[int64_t{j} * n + i] += d[k], W[int64_t{i} * n + j] -= d[k];
    }
  arena_free(w);
}

void rot2aC(double* angles, double* C, int n) {
  for (int i = n - 1, k = n * (n - 1) / 2 - 1; i >= 1; --i)
    for (int j = i - 1; j >= 0; --j, --k) {
      const double a = C[int64_t{j} * n + i], b = C[int64_t{i} * n + i];
      const double r = std::sqrt(a * a + b * b);
      if (r == 0.0) {
        angles[k] = 0.0;
        continue;
      }
      angles[k] = std::atan2(a, b);
      rot2x2(row(C, j, n), row(C, i, n), n, -a / r, b / r);
    }
}

int rot2a0(double* angles, const int32_t* labelsA, const int32_t* labelsB, int n, int mode) {
  int count = 0;
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const bool alike = labelsA[2 * i + 1] == labelsA[2 * j + 1] && labelsB[2 * i + 1] == labelsB[2 * j + 1];
      if (alike == (mode == 0)) angles[k] = 0.0, ++count;
    }
  return count;
}

int rot2a0i(int32_t* list, const int32_t* labelsA, const int32_t* labelsB, int base, int n, int mode) {
  int count = 0;
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const bool alike = labelsA[2 * i + 1] == labelsA[2 * j + 1] && labelsB[2 * i + 1] == labelsB[2 * j + 1];
      if (alike == (mode == 0)) list[count++] = base + k;
    }
  return count;
}

void rot2Cax_test(const double* angles, int n) {
  const int K = n * (n - 1) / 2;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(4 * nn + 2 * int64_t{K} + 1);
  double *C = w, *D = C + nn, *Cp = D + nn, *Cm = Cp + nn, *t = Cm + nn, *d = t + K;
  std::copy_n(angles, K, t);
  for (int k = 0; k < K; ++k) {
    std::fill_n(d, K, 0.0);
    d[k] = 1.0;
    rot2Cax(C, D, t, d, n);
    t[k] = angles[k] + kStep;
    rot2Ca(Cp, t, n);
    t[k] = angles[k] - kStep;
    rot2Ca(Cm, t, n);
    t[k] = angles[k];
    double big = 0.0;
    for (int64_t e = 0; e < nn; ++e) {
      Cp[e] = D[e] - (Cp[e] - Cm[e]) * kHalfInverse;
      big = std::max(big, std::fabs(Cp[e]));
    }
    std::printf("ij=%2d:\n", k + 1);
    prmat(D, n, -n, 0);
    std::printf("max=%5.0e\n", big);
    prmat(Cp, n, -n, 0);
  }
  arena_free(w);
}

void rot2Cag_test(const double* angles, int n) {
  const int K = n * (n - 1) / 2;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(3 * nn + 3 * int64_t{K} + 1);
  double *G = w, *C = G + nn, *D = C + nn, *g = D + nn, *diff = g + K, *d = diff + K;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      std::fill_n(G, nn, 0.0);
      G[int64_t{r} * n + c] = 1.0;
      rot2Cag(g, G, angles, n);
      double big = 0.0;
      for (int k = 0; k < K; ++k) {
        std::fill_n(d, K, 0.0);
        d[k] = 1.0;
        rot2Cax(C, D, angles, d, n);
        diff[k] = g[k] - D[int64_t{r} * n + c];
        big = std::max(big, std::fabs(diff[k]));
      }
      std::printf("ij=%d,%d max=%5.0e\n", c + 1, r + 1, big);
      prmat(g, 1, -K, 0);
      prmat(diff, 1, -K, 0);
    }
  arena_free(w);
}

void rot2Cagx_test(const double* angles, int n) {
  const int K = n * (n - 1) / 2;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(nn + 6 * int64_t{K} + 1);
  double *G = w, *gx = G + nn, *gp = gx + K, *gm = gp + K, *t = gm + K, *d = t + K, *diff = d + K;
  std::copy_n(angles, K, t);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      std::fill_n(G, nn, 0.0);
      G[int64_t{r} * n + c] = 1.0;
      for (int k = 0; k < K; ++k) {
        std::fill_n(d, K, 0.0);
        d[k] = 1.0;
        rot2Cagx(gx, G, t, d, n);
        t[k] = angles[k] + kStep;
        rot2Cag(gp, G, t, n);
        t[k] = angles[k] - kStep;
        rot2Cag(gm, G, t, n);
        t[k] = angles[k];
        double big = 0.0;
        for (int l = 0; l < K; ++l) {
          diff[l] = gx[l] - (gp[l] - gm[l]) * kHalfInverse;
          big = std::max(big, std::fabs(diff[l]));
        }
        std::printf("i=%d j=%d ij=%2d: max=%5.0e\n", c + 1, r + 1, k + 1, big);
        prmat(gx, 1, -K, 0);
        prmat(diff, 1, -K, 0);
      }
    }
  arena_free(w);
}

void rot2Cagx_test1(const double* G, const double* angles, const double* d, int n) {
  if (n < 2) return;
  const int K = n * (n - 1) / 2;
  double* w = arena_alloc<double>(6 * int64_t{K});
  double *gx = w, *gp = gx + K, *gm = gp + K, *t = gm + K, *num = t + K, *diff = num + K;
  rot2Cagx(gx, G, angles, d, n);
  for (int k = 0; k < K; ++k) t[k] = angles[k] + kStep * d[k];
  rot2Cag(gp, G, t, n);
  for (int k = 0; k < K; ++k) t[k] = angles[k] - kStep * d[k];
  rot2Cag(gm, G, t, n);
  double big = 0.0;
  for (int k = 0; k < K; ++k) {
    num[k] = (gp[k] - gm[k]) * kHalfInverse;
    diff[k] = gx[k] - num[k];
    big = std::max(big, std::fabs(diff[k]));
  }
  std::printf("gx(max)=%5.0e\n", big);
  prmat(gx, 1, -K, 0);
  prmat(num, 1, -K, 0);
  prmat(diff, 1, -K, 0);
  arena_free(w);
}

void rot2aC_test(const double* C, int n) {
  const int K = n * (n - 1) / 2;
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(2 * nn + int64_t{K} + 1);
  double *R = w, *B = R + nn, *t = B + nn;
  std::copy_n(C, nn, R);
  rot2aC(t, R, n);
  std::printf("1:\n");
  prmat(R, n, -n, 0);
  std::printf("a:\n");
  prmat(t, n - 1, 0, 0);
  rot2Ca(B, t, n);
  std::printf("C:\n");
  prmat(C, n, -n, 0);
  double big = 0.0;
  for (int64_t e = 0; e < nn; ++e) {
    B[e] -= C[e];
    big = std::max(big, std::fabs(B[e]));
  }
  std::printf("max=%5.0e\n", big);
  prmat(B, n, -n, 0);
  rot2Cagx_test(t, n);
  arena_free(w);
}

}  // namespace qv
