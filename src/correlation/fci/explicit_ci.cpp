// Explicit-matrix full CI: build H (complete layout by ciHMM, level layout
// by cin_HNN relative to E0), diagonalise it whole, order the complete
// layout's states by <S^2> and, within one spin, by energy, and form the
// densities of the determinant matrix P = sum w_k c_k c_k^T (or the
// symmetrised transition (c_A c_B^T + c_B c_A^T)/2). The response E1FCINN
// takes c1_j = sum_{i != j} c_i <c_i|H1|c_j> / (e_j - e_i) (pairs closer
// than 1e-6 left out) and the first-order P from it. The whole master block
// is N^2 + N(N+1)/2 + N doubles plus the integrals; its size is checked
// against the arena before it is taken (64-bit positions throughout).
#include "correlation/fci/explicit_ci.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/level_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

int64_t determinants(int Na, int Nb, int n, int K) {
  if (K < 0) return int64_t{ncomb(n, Na)} * ncomb(n, Nb);
  int64_t NK = 0;
  int32_t MT = 0;
  ciNT_size(Na, Nb, n, K, &NK, &MT);
  return NK;
}

}  // namespace

void explicit_ci_room(int64_t N, int64_t extra) {
  double need = explicit_ci_doubles(static_cast<double>(N)) + static_cast<double>(extra);
  uint64_t room = 0;
  if (master) memm(&room, 0, 'm');
  double have = static_cast<double>(room) / 8.0;
  mpi_message(&have, 1, kMsgDouble, 0, 'b');
  if (N > INT32_MAX || need > have)
    stopf(" explicit CI: %lld determinants need %.0lf MB for the matrix and vectors, %.0lf MB are free; "
          "use the iterative route \"$mcscf diagonalize=0\"\n",
          static_cast<long long>(N), need * 8e-6, have * 8e-6);
}

namespace {

// P = sum_k w_k c_k c_k^T, or the symmetrised transition density of sA, sB.
void determinant_matrix(double* P, const double* C, const double* w, int64_t N, int m, int sA, int sB) {
  const int64_t NN = packed_size(N);
  for (int64_t k = 0; k < NN; ++k) P[k] = 0.0;
  if (w) {
    for (int k = 0; k < m; ++k) {
      const double* c = C + k * N;
      for (int64_t I = 0; I < N; ++I) {
        const double x = w[k] * c[I];
        for (int64_t J = 0; J <= I; ++J) P[packed_size(I) + J] += x * c[J];
      }
    }
  } else {
    const double *a = C + sA * N, *b = C + sB * N;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J <= I; ++J) P[packed_size(I) + J] = 0.5 * (a[I] * b[J] + b[I] * a[J]);
  }
}

}  // namespace

double explicit_ci_doubles(double N) { return N * N + N * (N + 1) / 2 + N; }

void EFCINN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
            const char* CRec, const double* Ecore, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB,
            int print) {
  const int64_t N = determinants(Na, Nb, n, K), np = packed_size(n), npp = packed_size(np), NN = packed_size(N);
  explicit_ci_room(N, 2 * (np + npp));
  double *H = nullptr, *C = nullptr, *e = nullptr, *h = nullptr, *V = nullptr, *D1 = nullptr, *D2 = nullptr;
  double* block = nullptr;
  if (master) {
    block = arena_alloc<double>(NN + N * N + N + 2 * (np + npp));
    H = block;
    C = H + NN;
    e = C + N * N;
    h = e + N;
    V = h + np;
    D1 = V + npp;
    D2 = D1 + np;
    disk_read(hRec, 0, h, 8 * np);
    disk_read(VRec, 0, V, 8 * npp);
  }
  double shift = master ? *Ecore : 0.0, E0 = 0.0;
  if (K >= 0) {
    cin_HNN(H, &E0, h, V, Na, Nb, n, K);
    shift += E0;
  } else {
    ciHMM(H, h, V, Na, Nb, n);
  }
  diagonalize(H, C, e, static_cast<int>(N));
  if (master)
    for (int64_t k = 0; k < N; ++k) e[k] += shift;
  if (K < 0) {
    // States of the lowest spin first, each spin in ascending energy.
    double* S2 = H;
    ciLMMTT(S2, C, Na, Nb, n, static_cast<int>(N));
    if (master) {
      for (int64_t i = 0; i < N; ++i) {
        const int64_t j = i + imin(S2 + i, static_cast<int>(N - i));
        std::swap(S2[i], S2[j]);
        std::swap(e[i], e[j]);
        for (int64_t t = 0; t < N; ++t) std::swap(C[i * N + t], C[j * N + t]);
      }
      for (int64_t i = 0; i < N;) {
        int64_t r = i + 1;
        while (r < N && std::fabs(S2[r] - S2[i]) < 1e-5) ++r;
        ordev(C + i * N, e + i, static_cast<int>(N), static_cast<int>(r - i), 1);
        i = r;
      }
    }
  }
  if (master) {
    disk_write(ERec, 0, e, 8 * N);
    disk_write(CRec, 0, C, 8 * N * N);
    if (K < 0 && print) ciTMprn(C, e, Na, Nb, n, m, N > 32 ? 0.01 : 0.0);
    determinant_matrix(H, C, w, N, m, sA, sB);
  }
  if (K >= 0) cin_DNN(H, D1, D2, Na, Nb, n, K, sA == sB ? 1 : 0);
  else ciDMM(H, D1, D2, Na, Nb, n);
  if (master) {
    disk_write(D1Rec, 0, D1, 8 * np);
    disk_write(D2Rec, 0, D2, 8 * npp);
    arena_free(block);
  }
}

void E1FCINN(const char* h1Rec, const char* V1Rec, const char* CRec, const char* ERec, const char* D1Rec,
             const char* D2Rec, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB) {
  const int64_t N = determinants(Na, Nb, n, K), np = packed_size(n), npp = packed_size(np), NN = packed_size(N);
  explicit_ci_room(N, 2 * N * m + 2 * (np + npp));
  double *H = nullptr, *C = nullptr, *e = nullptr, *X = nullptr, *Y = nullptr, *h = nullptr, *V = nullptr;
  double *D1 = nullptr, *D2 = nullptr, *block = nullptr;
  if (master) {
    block = arena_alloc<double>(NN + N * N + N + 2 * N * m + 2 * (np + npp));
    H = block;
    C = H + NN;
    e = C + N * N;
    X = e + N;
    Y = X + N * m;
    h = Y + N * m;
    V = h + np;
    D1 = V + npp;
    D2 = D1 + np;
    disk_read(h1Rec, 0, h, 8 * np);
    disk_read(V1Rec, 0, V, 8 * npp);
    disk_read(ERec, 0, e, 8 * N);
    disk_read(CRec, 0, C, 8 * N * N);
  }
  double E0 = 0.0;
  if (K >= 0) cin_HNN(H, &E0, h, V, Na, Nb, n, K);
  else ciHMM(H, h, V, Na, Nb, n);
  if (master) {
    // X = H1 c_j, then Y(i, j) = c_i . X_j / (e_j - e_i), then c1_j in X.
    for (int j = 0; j < m; ++j) {
      const double* c = C + j * N;
      double* x = X + j * N;
      for (int64_t I = 0; I < N; ++I) x[I] = 0.0;
      for (int64_t I = 0; I < N; ++I) {
        const double* row = H + packed_size(I);
        double s = 0.0;
        for (int64_t J = 0; J < I; ++J) {
          s += row[J] * c[J];
          x[J] += row[J] * c[I];
        }
        x[I] += s + row[I] * c[I];
      }
    }
    for (int j = 0; j < m; ++j) {
      double* y = Y + j * N;
      for (int64_t i = 0; i < N; ++i) {
        double s = 0.0;
        if (i != j && std::fabs(e[j] - e[i]) >= 1e-6) {
          for (int64_t t = 0; t < N; ++t) s += C[i * N + t] * X[j * N + t];
          s /= e[j] - e[i];
        }
        y[i] = s;
      }
    }
    for (int j = 0; j < m; ++j) {
      double* x = X + j * N;
      for (int64_t t = 0; t < N; ++t) x[t] = 0.0;
      for (int64_t i = 0; i < N; ++i) {
        const double y = 2.0 * Y[j * N + i];
        if (y != 0.0)
          for (int64_t t = 0; t < N; ++t) x[t] += y * C[i * N + t];
      }
    }
    // P = sum_k w_k (c1_k c_k^T + c_k c1_k^T) with X_k = 2 c1_k, or the
    // change of the symmetrised transition density.
    for (int64_t k = 0; k < NN; ++k) H[k] = 0.0;
    const auto sym = [&](const double* a, const double* b, double f) {
      for (int64_t I = 0; I < N; ++I)
        for (int64_t J = 0; J <= I; ++J) H[packed_size(I) + J] += f * (a[I] * b[J] + b[I] * a[J]);
    };
    if (w) {
      for (int k = 0; k < m; ++k)
        if (w[k] != 0.0) sym(X + k * N, C + k * N, 0.5 * w[k]);
    } else {
      sym(X + sA * N, C + sB * N, 0.25);
      sym(X + sB * N, C + sA * N, 0.25);
    }
  }
  if (K >= 0) cin_DNN(H, D1, D2, Na, Nb, n, K, 0);
  else ciDMM(H, D1, D2, Na, Nb, n);
  if (master) {
    disk_write(D1Rec, 0, D1, 8 * np);
    disk_write(D2Rec, 0, D2, 8 * npp);
    arena_free(block);
  }
}

}  // namespace qv
