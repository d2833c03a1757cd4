// The rank-one decomposition and the localisation (decomp_vijk.hpp). The
// coefficients of each fit function solve the normal equations
// sum_l' (u_l . u_l')^2 q_l' = u_l^T A_m u_l of min |A_m - sum q_l u_l u_l^T|
// over the full matrix, through the pseudo-inverse of the squared Gram
// matrix (eigenvalues above thr kept): vectors of different cycles overlap.
// Inner products of matrices run over the packed pairs (off-diagonal pairs
// once), as the residual norms "ff=" print them.
// Tests: tests/decks/correlation/ao_bench_ri_decomp_h2 (a complete set of
// rank-one terms leaves no residual).
#include "correlation/orbital_optimised/decomp_vijk.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kCycles = 32;
constexpr int kSweeps = 1024;
constexpr const char* kTimerDecomp = "decomp";
constexpr const char* kTimerDiag = "diag";

double packed_dot(const double* a, const double* b, I n) {
  double s = 0.0;
  for (I k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// Eigenpairs of the packed order-n P (destroyed) by decreasing |value|.
void eigen_by_size(double* P, double* V, double* e, int n) {
  diagm(P, V, e, n);
  ordev(V, e, n, n, -2);
}

// Number of leading values above thr, stopping at the first that is not.
int leading(const double* e, int n, double thr) {
  int j = 0;
  while (j < n && std::fabs(e[j]) > thr) ++j;
  return j;
}

// The dominant component of the M matrices A: prints "vv:" with the
// eigenvalues of their Gram matrix, T = sum g_0(m) A_m, then "f:" with its
// eigenvalues and "C:" with its eigenvectors (into U, rows; f in w).
void dominant(const double* A, double* P, double* G, double* g, double* T, double* U, double* w, I M, I N) {
  const I nN = packed_size(N);
  for (I m = 0; m < M; ++m)
    for (I k = 0; k <= m; ++k) P[packed_size(m) + k] = packed_dot(A + m * nN, A + k * nN, nN);
  eigen_by_size(P, G, g, int(M));
  std::printf("vv:\n");
  prmat(g, 1, -int(M), 8);
  for (I k = 0; k < nN; ++k) T[k] = 0.0;
  for (I m = 0; m < M; ++m)
    for (I k = 0; k < nN; ++k) T[k] += G[m] * A[m * nN + k];
  eigen_by_size(T, U, w, int(N));
  std::printf("f:\n");
  prmat(w, 1, -int(N), 8);
  std::printf("C:\n");
  prmat(U, int(N), -int(N), 8);
}

}  // namespace

void decomp_Vijk(const char* Rnnm, int M_, int N_, int Lmax, double thr) {
  const I M = M_, N = N_, nN = packed_size(N), K = std::max<I>(M, Lmax);
  timer(kTimerDecomp, '0');
  timer(kTimerDiag, '0');
  timer(kTimerDecomp, '-');
  double* A = arena_alloc<double>(M * nN + M * K + N * K + nN + N * std::max(K, N) + N + packed_size(K) + K * K + K +
                                  2 * K + M * M + packed_size(M) + M);
  double* X = A + M * nN;        // the coefficients of one fit function (K)
  double* u = X + M * K;         // the vectors, rows of N
  double* T = u + N * K;         // packed N x N
  double* U = T + nN;            // eigenvectors of T (rows)
  double* w = U + N * std::max(K, N);
  double* Q = w + N;             // packed L x L
  double* Qv = Q + packed_size(K);
  double* qe = Qv + K * K;
  double* p = qe + K;
  double* q = p + K;
  double* G = q + K;             // M x M eigenvectors
  double* P = G + M * M;
  double* g = P + packed_size(M);
  read_doubles(Rnnm, 0, A, M * nN);
  dominant(A, P, G, g, T, U, w, M, N);
  I L = N;
  for (I k = 0; k < N * N; ++k) u[k] = U[k];
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    std::printf("iter=%d L=%lld\n", cycle, static_cast<long long>(L));
    timer(kTimerDiag, '-');
    for (I l = 0; l < L; ++l)
      for (I k = 0; k <= l; ++k) {
        double s = 0.0;
        for (I r = 0; r < N; ++r) s += u[l * N + r] * u[k * N + r];
        Q[packed_size(l) + k] = s * s;
      }
    eigen_by_size(Q, Qv, qe, int(L));
    std::printf("q:\n");
    prmat(qe, 1, -int(L), 8);
    const int j = leading(qe, int(L), thr);
    timer(kTimerDiag, '+');
    read_doubles(Rnnm, 0, A, M * nN);
    for (I m = 0; m < M; ++m) {
      double* Am = A + m * nN;
      for (I l = 0; l < L; ++l) {
        const double* ul = u + l * N;
        double s = 0.0;
        for (I r = 0; r < N; ++r)
          for (I t = 0; t < N; ++t) s += ul[r] * Am[packed_index(r, t)] * ul[t];
        p[l] = s;
      }
      // q = Q+ p over the kept eigenpairs.
      for (I l = 0; l < L; ++l) q[l] = 0.0;
      for (int k = 0; k < j; ++k) {
        const double* v = Qv + I{k} * L;
        const double c = packed_dot(v, p, L) / qe[k];
        for (I l = 0; l < L; ++l) q[l] += c * v[l];
      }
      for (I l = 0; l < L; ++l) {
        X[m * K + l] = q[l];
        const double* ul = u + l * N;
        for (I r = 0; r < N; ++r)
          for (I t = 0; t <= r; ++t) Am[packed_size(r) + t] -= q[l] * ul[r] * ul[t];
      }
      std::printf("ff=%22.15e\n", packed_dot(Am, Am, nN));
    }
    dominant(A, P, G, g, T, U, w, M, N);
    std::fflush(stdout);
    const int i = leading(w, int(N), thr);
    if (i == 0 || L == Lmax) break;
    const I add = std::min<I>(i, Lmax - L);
    for (I k = 0; k < add * N; ++k) u[L * N + k] = U[k];
    L += add;
  }
  timer(kTimerDecomp, '+');
  timer(kTimerDecomp, 'r');
  timer(kTimerDiag, 'r');
  arena_free(A);
}

void localmnn(double* R, double* C, int N_, int M_, double thr) {
  const I N = N_, M = M_, nN = packed_size(N);
  const auto criterion = [&] {
    double s = 0.0;
    for (I m = 0; m < M; ++m)
      for (I i = 0; i < N; ++i) s += R[m * nN + packed_size(i) + i] * R[m * nN + packed_size(i) + i];
    return s;
  };
  for (I k = 0; k < N * N; ++k) C[k] = 0.0;
  for (I i = 0; i < N; ++i) C[i * N + i] = 1.0;
  const double xx0 = criterion();
  double xx = xx0, t = thr;
  int rotations = 0;
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    int made = 0;
    double largest = 0.0;
    for (I i = 1; i < N; ++i)
      for (I j = 0; j < i; ++j) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0, before = 0.0;
        for (I m = 0; m < M; ++m) {
          const double* Rm = R + m * nN;
          const double a = Rm[packed_size(j) + j], b = Rm[packed_size(i) + i], c = Rm[packed_size(i) + j];
          const double d = b - a;
          alpha += d * c;
          beta += d * d;
          gamma += c * c;
          before += a * a + b * b;
        }
        if (std::fabs(alpha) + std::fabs(beta / 4.0 - gamma) <= 1e-15) continue;
        const double theta = -std::atan2(alpha, beta / 4.0 - gamma) / 4.0;
        largest = std::max(largest, std::fabs(theta));
        if (std::fabs(theta) < t) continue;
        const double s = std::sin(theta), c = std::cos(theta);
        rot2x2(C + j * N, C + i * N, int(N), s, c);
        double after = 0.0;
        for (I m = 0; m < M; ++m) {
          double* Rm = R + m * nN;
          rot2x2m(Rm, int(j), int(i), int(N), s, c);
          after += Rm[packed_size(j) + j] * Rm[packed_size(j) + j] + Rm[packed_size(i) + i] * Rm[packed_size(i) + i];
        }
        xx += after - before;
        ++made;
        ++rotations;
      }
    if (made == 0 && t <= thr) break;
    t = std::max(largest * 0.0625, thr * 0.25);
  }
  std::printf(" localize: xx=%12.10lf,%12.10lf nij=%d t=%7.1e\n", xx, xx0, rotations, t);
}

}  // namespace qv
