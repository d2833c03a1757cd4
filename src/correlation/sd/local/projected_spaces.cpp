// Projected orbital spaces.
//
// projCnv: X = the eigenvectors of Spp scaled by lambda^(-1/2) (X X^T =
// Spp^-1), P = C_v^T Sfp X the overlaps of the virtual orbitals with the
// orthonormal projection functions, the f - nocc leading eigenvectors of
// P^T P scaled likewise give T = P V, orthonormal vectors spanning the
// projection in the virtual space. With Pi = T T^T the Fock matrix
// Pi F Pi + (1 - Pi) F (1 - Pi) = F - T Z^T - Z T^T, Z = F T - T (T^T F T),
// is diagonalised; an orbital whose weight |T^T v|^2 is at least 1/2 is an
// inner one. A nearly dependent projection basis would make the scalings
// divide by a vanishing eigenvalue: such directions are dropped, each
// dropped function shortens the inner space by one, and one line counts
// them. The inner count is returned, so that no caller repeats these rules.
//
// The projected atomic orbitals of the occupied set (projCno) are those of
// the local MP2 of scf/local, one routine for both.
//
// Tests: tests/correlation/sd/local_spaces_test.cpp.
#include "correlation/sd/local/projected_spaces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

double* scratch(int64_t n) { return arena_alloc<double>(std::max<int64_t>(n, 1)); }

// Keeps the first `count` eigenpairs with eigenvalue at least
// kProjectionDropped, scaled by lambda^(-1/2), packed to the front; returns
// how many (the same on every process).
int keep_scaled(double* V, double* w, int ld, int count) {
  int32_t kept = 0;
  if (master) {
    for (int k = 0; k < count; ++k) {
      if (!(w[k] >= kProjectionDropped)) continue;
      std::copy(V + int64_t{ld} * k, V + int64_t{ld} * (k + 1), V + int64_t{ld} * kept);
      w[kept++] = w[k];
    }
    normv(V, w, ld, kept, 1);
  }
  mpi_message(&kept, 1, kMsgInt32, 0, 'b');
  return kept;
}

}  // namespace

int projCnv(const char* out, const char* C, const char* F, const char* Sfp, const char* Spp, int nocc, int N, int f) {
  const int nv = N - nocc, m = f - nocc;
  const int64_t NN = int64_t{N} * N, cv = int64_t{N} * nocc;
  double* Cb = scratch(NN);
  double* A = scratch(std::max(packed_size(f), packed_size(N)));
  double* X = scratch(int64_t{f} * f);
  double* w = scratch(std::max(f, N));
  double* SX = scratch(int64_t{N} * f);
  double* P = scratch(int64_t{nv} * f);
  double* V = scratch(std::max(int64_t{f} * f, int64_t{nv} * nv));
  double* T = scratch(int64_t{nv} * f);
  double* Z = scratch(int64_t{N} * nv);
  if (master) {
    disk_read(C, 0, Cb, 8 * NN);
    disk_write(out, 0, Cb, 8 * cv);
    disk_read(Spp, 0, A, 8 * packed_size(f));
  }
  diagonalize(A, X, w, f);
  const int fk = keep_scaled(X, w, f, f);
  double* Sb = scratch(int64_t{N} * f);
  if (master) disk_read(Sfp, 0, Sb, 8 * int64_t{N} * f);
  multiply(Sb, X, SX, N, f, fk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  arena_free(Sb);
  multiply(Cb + cv, SX, P, nv, N, fk, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(P, P, A, fk, nv, fk, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(A, V, w, fk);
  if (master) ordev(V, w, fk, fk, -1);
  // Each dropped projection function takes one inner orbital with it.
  const int mk = keep_scaled(V, w, fk, std::max(0, std::min(m - (f - fk), fk)));
  if (master && (fk < f || mk < m)) {
    std::printf(
        " projCnv: %d of %d projection functions and %d of %d inner directions dropped (eigenvalue below %.0e)\n",
        f - fk, f, m - mk, m, kProjectionDropped);
    std::fflush(stdout);
  }
  multiply(P, V, T, nv, fk, mk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // F_vv = C_v^T F C_v into A (packed nv); Z = F C_v first.
  double* Fb = scratch(packed_size(N));
  double* Fvv = scratch(packed_size(nv));
  double* FT = scratch(int64_t{nv} * std::max(mk, 1));
  double* TFT = scratch(int64_t{mk} * mk);
  if (master) disk_read(F, 0, Fb, 8 * packed_size(N));
  multiply(Fb, Cb + cv, Z, N, N, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb + cv, Z, Fvv, nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(Fvv, T, FT, nv, nv, mk, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(T, FT, TFT, mk, nv, mk, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(T, TFT, FT, nv, mk, mk, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);  // FT <- Z
  multiply(T, FT, Fvv, nv, mk, nv, -1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  multiply(FT, T, Fvv, nv, mk, nv, -1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  diagonalize(Fvv, V, w, nv);
  // Weights |T^T v_k|^2, then inner (>= 1/2) before outer, each ascending.
  double* TV = scratch(int64_t{mk} * nv);
  multiply(T, V, TV, mk, nv, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(Cb + cv, V, Z, N, nv, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    std::vector<int> order;
    std::vector<bool> inner(nv);
    for (int64_t k = 0; k < nv; ++k) {
      double s = 0.0;
      for (int64_t r = 0; r < mk; ++r) s += TV[r + mk * k] * TV[r + mk * k];
      inner[k] = s >= 0.5;
    }
    for (int k = 0; k < nv; ++k)
      if (inner[k]) order.push_back(k);
    for (int k = 0; k < nv; ++k)
      if (!inner[k]) order.push_back(k);
    for (int64_t k = 0; k < nv; ++k)
      disk_write(out, 8 * (cv + int64_t{N} * k), Z + int64_t{N} * order[k], 8 * int64_t{N});
  }
  for (double* b : {TV, TFT, FT, Fvv, Fb, Z, T, V, P, SX, w, X, A, Cb}) arena_free(b);
  return mk;
}

void projCnv_unstable(const char* out, const char* C, const char* F, const char* Sfp, const char* Spp, int nocc, int N,
                      int f) {
  const int nv = N - nocc, m = f - nocc;
  const int64_t NN = int64_t{N} * N, cv = int64_t{N} * nocc, npk = packed_size(N);
  double* Cb = scratch(NN);
  double* A = scratch(std::max(packed_size(f), npk));
  double* X = scratch(int64_t{f} * f);
  double* w = scratch(std::max(f, N));
  double* Y = scratch(int64_t{N} * f);
  double* M = scratch(npk);
  double* V = scratch(int64_t{nv} * nv);
  double* Z = scratch(int64_t{N} * nv);
  if (master) {
    disk_read(C, 0, Cb, 8 * NN);
    disk_write(out, 0, Cb, 8 * cv);
    disk_read(Spp, 0, A, 8 * packed_size(f));
  }
  diagonalize(A, X, w, f);
  const int fk = keep_scaled(X, w, f, f);
  const int mk = std::max(0, m - (f - fk));
  if (master && fk < f) {
    std::printf(" projCnv_unstable: %d of %d projection functions dropped (eigenvalue below %.0e)\n", f - fk, f,
                kProjectionDropped);
    std::fflush(stdout);
  }
  double* Sb = scratch(int64_t{N} * f);
  if (master) disk_read(Sfp, 0, Sb, 8 * int64_t{N} * f);
  multiply(Sb, X, Y, N, f, fk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  arena_free(Sb);
  multiply(Y, Y, M, N, fk, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // B = C_v^T M C_v, its eigenvectors by decreasing eigenvalue rotate C_v.
  multiply(M, Cb + cv, Z, N, N, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb + cv, Z, A, nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(A, V, w, nv);
  if (master) ordev(V, w, nv, nv, -1);
  multiply(Cb + cv, V, Z, N, nv, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) std::copy(Z, Z + int64_t{N} * nv, Cb + cv);
  // F' over the rotated virtuals without the inner-outer block.
  if (master) disk_read(F, 0, M, 8 * npk);
  multiply(M, Cb + cv, Z, N, N, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb + cv, Z, A, nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master)
    for (int64_t p = mk; p < nv; ++p)
      for (int64_t q = 0; q < mk; ++q) A[packed_size(p) + q] = 0.0;
  diagonalize(A, V, w, nv);
  if (master) {
    ordev(V, w, nv, nv, 0);
    ordev(V, w, nv, mk, 1);
    ordev(V + int64_t{nv} * mk, w + mk, nv, nv - mk, 1);
  }
  multiply(Cb + cv, V, Z, N, nv, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    disk_write(out, 8 * cv, Z, 8 * int64_t{N} * nv);
    std::printf("ev:\n");
    prmat(w, 1, nv, 0);
    std::printf("Cnv:\n");
    prmat(Z, N, nv, 0);
    std::fflush(stdout);
  }
  for (double* b : {Z, V, M, Y, w, X, A, Cb}) arena_free(b);
}

void S_select(const char* S, const char* C, int N, int M, int first, int K) {
  const int64_t NK = int64_t{N} * K, at = 8 * int64_t{N} * first;
  double* Sb = scratch(packed_size(N));
  double* Cb = scratch(NK);
  double* SC = scratch(NK);
  if (master) {
    disk_read(S, 0, Sb, 8 * packed_size(N));
    disk_read(C, at, Cb, 8 * NK);
  }
  multiply(Sb, Cb, SC, N, N, K, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (master) {
    std::vector<double> pop(K);
    std::vector<int> idx(K);
    for (int64_t k = 0; k < K; ++k) {
      double s = 0.0;
      for (int64_t mu = 0; mu < M; ++mu) s += Cb[mu + N * k] * SC[mu + N * k];
      pop[k] = s;
      idx[k] = static_cast<int>(k);
    }
    // Exchange sort: every later entry not smaller than the one at the position moves in.
    for (int p = 0; p < K; ++p)
      for (int q = p + 1; q < K; ++q)
        if (pop[idx[q]] >= pop[idx[p]]) std::swap(idx[p], idx[q]);
    std::vector<double> sorted(K);
    for (int64_t k = 0; k < K; ++k) {
      std::copy(Cb + int64_t{N} * idx[k], Cb + int64_t{N} * (idx[k] + 1), SC + int64_t{N} * k);
      sorted[k] = pop[idx[k]];
    }
    disk_write(C, at, SC, 8 * NK);
    std::printf("N=%d, M=%d\n", N, M);
    std::printf("pop:\n");
    prmat(sorted.data(), K, 1, 0);
    std::fflush(stdout);
  }
  for (double* b : {SC, Cb, Sb}) arena_free(b);
}

}  // namespace qv
