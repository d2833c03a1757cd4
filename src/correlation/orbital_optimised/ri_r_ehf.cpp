// The fitted Fock matrix and singles matrix of the density-fitted bench
// (ri_r_ehf.hpp). Every four-index integral is (pq|rs) = (pq|m) A (m'|rs),
// never formed: the Coulomb term goes through the fit vector of the
// density, the exchange one through the half-transformed (kq|m) of one
// occupied orbital at a time, so no array beyond N M or N^2 is held. The
// singles product splits as the Fock terms, 2 (ia|jb) x_jb through the
// transition density and -(ij|ab) x_jb through (jk|m) A and the
// back-transformed x per occupied j.
// Tests: tests/correlation/orbital_optimised/fitted_bench_test.cpp (the
// product against its direct sums and the one-excitation closed form),
// tests/decks/correlation/ao_bench_ri_* (the Fock matrix after the fitted
// SCF, the excitation energies against the peer's).
#include "correlation/orbital_optimised/ri_r_ehf.hpp"

#include <cstdint>
#include <cstdio>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

// P[q][m] = sum_l c(l) R[l][q][m] (N x M) for one orbital c.
void half(double* P, const double* c, const double* R, I M, I N) {
  for (I k = 0; k < N * M; ++k) P[k] = 0.0;
  for (I l = 0; l < N; ++l) {
    const double cl = c[l];
    if (cl == 0.0) continue;
    const double* Rl = R + l * N * M;
    for (I k = 0; k < N * M; ++k) P[k] += cl * Rl[k];
  }
}

// Q = P A (rows x M).
void times_metric(double* Q, const double* P, const double* A, I rows, I M) {
  for (I q = 0; q < rows; ++q) {
    double* Qq = Q + q * M;
    for (I m = 0; m < M; ++m) Qq[m] = 0.0;
    for (I m1 = 0; m1 < M; ++m1) {
      const double p = P[q * M + m1];
      const double* Am = A + m1 * M;
      for (I m = 0; m < M; ++m) Qq[m] += p * Am[m];
    }
  }
}

// X[i][q] = sum_p c_i(p) F[p][q] for n orbitals.
void half_matrix(double* X, const double* C, const double* F, I n, I N) {
  for (I i = 0; i < n; ++i)
    for (I q = 0; q < N; ++q) {
      double s = 0.0;
      for (I p = 0; p < N; ++p) s += C[i * N + p] * F[p * N + q];
      X[i * N + q] = s;
    }
}

// B[i][j] = sum_q X[i][q] c_j(q).
void close_matrix(double* B, const double* X, const double* C, I ni, I nj, I N) {
  for (I i = 0; i < ni; ++i)
    for (I j = 0; j < nj; ++j) {
      double s = 0.0;
      for (I q = 0; q < N; ++q) s += X[i * N + q] * C[j * N + q];
      B[i * nj + j] = s;
    }
}

// The bench's records in one arena block: C, H, R, A, then F.
struct Arrays {
  double *block, *C, *H, *R, *A, *F;
};
Arrays read_arrays(const char* Hnn, const char* Rmnn, const char* Amm, const char* C, I M, I N, I extra) {
  const I N2 = N * N;
  Arrays a{};
  a.block = arena_alloc<double>(3 * N2 + M * N2 + M * M + extra);
  a.C = a.block;
  a.H = a.C + N2;
  a.R = a.H + N2;
  a.A = a.R + M * N2;
  a.F = a.A + M * M;
  read_doubles(C, 0, a.C, N2);
  read_doubles(Hnn, 0, a.H, N2);
  read_doubles(Rmnn, 0, a.R, M * N2);
  read_doubles(Amm, 0, a.A, M * M);
  return a;
}

}  // namespace

void rin_Fnn(double* F, const double* H, const double* C, const double* R, const double* A, int M, int N, int nocc) {
  for (I k = 0; k < I{N} * N; ++k) F[k] = H[k];
  rin_FJnnoo(F, C, R, A, M, N, nocc);
  rin_FJnnoo(F, C, R, A, M, N, nocc);
  rin_FKnnoo(F, C, R, A, M, N, nocc);
}

void rin_FJnnoo(double* F, const double* C, const double* R, const double* A, int M_, int N_, int nocc) {
  const I M = M_, N = N_, N2 = N * N;
  double* D = arena_alloc<double>(N2 + 2 * M);
  double* t = D + N2;
  double* u = t + M;
  for (I k = 0; k < N2; ++k) D[k] = 0.0;
  for (I k = 0; k < nocc; ++k)
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q) D[p * N + q] += C[k * N + p] * C[k * N + q];
  for (I m = 0; m < M; ++m) t[m] = 0.0;
  for (I pq = 0; pq < N2; ++pq)
    for (I m = 0; m < M; ++m) t[m] += D[pq] * R[pq * M + m];
  for (I m = 0; m < M; ++m) {
    double s = 0.0;
    for (I m1 = 0; m1 < M; ++m1) s += t[m1] * A[m1 * M + m];
    u[m] = s;
  }
  for (I pq = 0; pq < N2; ++pq) {
    double s = 0.0;
    for (I m = 0; m < M; ++m) s += u[m] * R[pq * M + m];
    F[pq] += s;
  }
  arena_free(D);
}

void rin_FKnnoo(double* F, const double* C, const double* R, const double* A, int M_, int N_, int nocc) {
  const I M = M_, N = N_;
  double* P = arena_alloc<double>(2 * N * M);
  double* Q = P + N * M;
  for (I k = 0; k < nocc; ++k) {
    half(P, C + k * N, R, M, N);
    times_metric(Q, P, A, N, M);
    for (I q = 0; q < N; ++q)
      for (I r = 0; r < N; ++r) {
        double s = 0.0;
        for (I m = 0; m < M; ++m) s += Q[q * M + m] * P[r * M + m];
        F[q * N + r] -= s;
      }
  }
  arena_free(P);
}

void rin_H1T1(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
              const double* A, int M_, int N_, int No_, int Nv_) {
  const I M = M_, N = N_, o = No_, v = Nv_, N2 = N * N;
  double* Foo = arena_alloc<double>(v * v + o * o + N * v + 3 * N * o + 2 * N2 + 2 * M + 2 * M * N + 2 * M * o);
  double* Fvv = Foo + o * o;
  double* Xv = Fvv + v * v;   // Cv F (Nv x N)
  double* Xo = Xv + N * v;    // Co F, later the back-transformed x (No x N)
  double* X = Xo + N * o;
  double* Z = X + N * o;
  double* Dx = Z + N * o;
  double* Jx = Dx + N2;
  double* t = Jx + N2;
  double* u = t + M;
  double* B = u + M;  // (jq|m), then sum_b x_jb (bq|m)
  double* W = B + M * N;
  double* O = W + M * N;  // (jk|m)
  double* Ob = O + M * o;

  // The Fock terms.
  half_matrix(Xo, Co, F, o, N);
  close_matrix(Foo, Xo, Co, o, o, N);
  half_matrix(Xv, Cv, F, v, N);
  close_matrix(Fvv, Xv, Cv, v, v, N);
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      double s = 0.0;
      for (I k = 0; k < o; ++k) s -= x[k * v + a] * Foo[k * o + i];
      for (I b = 0; b < v; ++b) s += x[i * v + b] * Fvv[b * v + a];
      y[i * v + a] += s;
    }

  // 2 (ia|jb) x_jb through the transition density.
  for (I i = 0; i < o; ++i)
    for (I q = 0; q < N; ++q) {
      double s = 0.0;
      for (I a = 0; a < v; ++a) s += x[i * v + a] * Cv[a * N + q];
      X[i * N + q] = s;
    }
  for (I k = 0; k < N2; ++k) Dx[k] = 0.0;
  for (I i = 0; i < o; ++i)
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q) Dx[p * N + q] += Co[i * N + p] * X[i * N + q];
  for (I m = 0; m < M; ++m) t[m] = 0.0;
  for (I pq = 0; pq < N2; ++pq)
    for (I m = 0; m < M; ++m) t[m] += Dx[pq] * R[pq * M + m];
  for (I m = 0; m < M; ++m) {
    double s = 0.0;
    for (I m1 = 0; m1 < M; ++m1) s += t[m1] * A[m1 * M + m];
    u[m] = s;
  }
  for (I pq = 0; pq < N2; ++pq) {
    double s = 0.0;
    for (I m = 0; m < M; ++m) s += u[m] * R[pq * M + m];
    Jx[pq] = s;
  }
  half_matrix(Z, Co, Jx, o, N);
  for (I k = 0; k < o * N; ++k) Z[k] *= 2.0;

  // -(ij|ab) x_jb through (jk|m) A and x back-transformed per j.
  for (I j = 0; j < o; ++j) {
    half(B, Co + j * N, R, M, N);
    for (I k = 0; k < o; ++k)
      for (I m = 0; m < M; ++m) {
        double s = 0.0;
        for (I q = 0; q < N; ++q) s += Co[k * N + q] * B[q * M + m];
        O[k * M + m] = s;
      }
    times_metric(Ob, O, A, o, M);
    half(W, X + j * N, R, M, N);
    for (I k = 0; k < o; ++k)
      for (I q = 0; q < N; ++q) {
        double s = 0.0;
        for (I m = 0; m < M; ++m) s += Ob[k * M + m] * W[q * M + m];
        Z[k * N + q] -= s;
      }
  }
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      double s = 0.0;
      for (I q = 0; q < N; ++q) s += Z[i * N + q] * Cv[a * N + q];
      y[i * v + a] += s;
    }
  arena_free(Foo);
}

void rin_H1T1_n10(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
                  const double* A, int M_, int N_, int No_, int Nv_) {
  const I M = M_, N = N_, o = No_, v = Nv_;
  // c_r^T F c_s.
  const auto fock = [&](const double* cr, const double* cs) {
    double s = 0.0;
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q) s += cr[p] * F[p * N + q] * cs[q];
    return s;
  };
  // (rs|tu) summed over the four basis and the two fit indices.
  const auto eri = [&](const double* cr, const double* cs, const double* ct, const double* cu) {
    double s = 0.0;
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q)
        for (I r = 0; r < N; ++r)
          for (I w = 0; w < N; ++w) {
            const double c = cr[p] * cs[q] * ct[r] * cu[w];
            for (I m = 0; m < M; ++m)
              for (I m1 = 0; m1 < M; ++m1) s += c * R[(p * N + q) * M + m] * A[m * M + m1] * R[(r * N + w) * M + m1];
          }
    return s;
  };
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      const double* ci = Co + i * N;
      const double* ca = Cv + a * N;
      double s = 0.0;
      for (I k = 0; k < o; ++k) s -= x[k * v + a] * fock(ci, Co + k * N);
      for (I b = 0; b < v; ++b) s += x[i * v + b] * fock(ca, Cv + b * N);
      for (I k = 0; k < o; ++k)
        for (I b = 0; b < v; ++b) {
          const double* ck = Co + k * N;
          const double* cb = Cv + b * N;
          s += x[k * v + b] * (2.0 * eri(ci, ca, ck, cb) - eri(ca, cb, ck, ci));
        }
      y[i * v + a] += s;
    }
}

void ri_r_EHF(const char* /*Snn*/, const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* /*E*/,
              double /*Enuc*/, int M, int N, int nocc) {
  const I n = N, N2 = n * n;
  Arrays a = read_arrays(Hnn, Rmnn, Amm, C, M, n, N2 + packed_size(n));
  double* X = a.F + N2;
  double* Fmo = X + N2;
  rin_Fnn(a.F, a.H, a.C, a.R, a.A, M, N, nocc);
  half_matrix(X, a.C, a.F, n, n);
  for (I i = 0; i < n; ++i)
    for (I j = 0; j <= i; ++j) {
      double s = 0.0;
      for (I q = 0; q < n; ++q) s += X[i * n + q] * a.C[j * n + q];
      Fmo[packed_size(i) + j] = s;
    }
  std::printf("F:\n");
  prmat(Fmo, N, 0, 8);
  std::fflush(stdout);
  arena_free(a.block);
}

void ri_r_ECIS(const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* /*E*/, int M, int N, int Nc,
               int No, int /*flag*/) {
  const I n = N, N2 = n * n, o = No, v = I{N} - Nc - No, s = o * v;
  Arrays a = read_arrays(Hnn, Rmnn, Amm, C, M, n, 2 * s * s + packed_size(s) + 3 * s);
  double* Hs = a.F + N2;
  double* U = Hs + s * s;
  double* packed = U + s * s;
  double* e = packed + packed_size(s);
  double* x = e + s;
  double* y = x + s;
  rin_Fnn(a.F, a.H, a.C, a.R, a.A, M, N, Nc + No);
  const double* Co = a.C + I{Nc} * n;
  const double* Cv = Co + o * n;
  for (I col = 0; col < s; ++col) {
    for (I k = 0; k < s; ++k) x[k] = y[k] = 0.0;
    x[col] = 1.0;
    rin_H1T1(y, x, Co, Cv, a.F, a.R, a.A, M, N, No, int(v));
    for (I k = 0; k < s; ++k) Hs[col * s + k] = y[k];
    std::printf(".");
    std::fflush(stdout);
  }
  std::printf("\n");
  submat(packed, Hs, int(s), int(s), kStorePacked, 0, 0, int(s), int(s), 0);
  jacdiag(packed, U, e, int(s), 0);
  std::printf("E:\n");
  prmat(e, 1, -int(s), 8);
  std::printf("C:\n");
  prmat(U, int(s), -int(s), 8);
  std::fflush(stdout);
  arena_free(a.block);
}

}  // namespace qv
