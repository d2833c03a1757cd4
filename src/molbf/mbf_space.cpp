// Orbital energies in a space of molecular basis functions and the
// orthonormalisation steps of the projections.
//
// With Y = S_B^(-1/2) the symmetrically orthonormalised functions are B Y and
// the Fock matrix in them H' = Y H Y. mbf_En diagonalises H' on all but the
// first nfix functions; the fixed functions couple to the empty orbitals v
// through h_vc = (U^T H' U)(nel + v, c), and the second-order energy of that
// neglected coupling is E2 = sum_c sum_v h_vc^2 / (e_c - e_(nel+v)).
// mbf_atCnm keeps the occupied orbitals and the virtual combinations of
// largest overlap with the set (eigenvectors of P P^T, P the overlaps of the
// orthonormal set with the virtual orbitals), so that the projected set spans
// every occupied orbital when nel <= M.
// Tested in tests/molbf/mbf_space_test.cpp.
#include "molbf/mbf_space.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "molbf/atomic_orthonormal.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Storage codes of the products.
constexpr int kFull = 1;
constexpr int kTransposed = -1;
constexpr int kPacked = 0;

// Eigenvalues of the virtual-overlap matrix below this are empty directions.
constexpr double kEmptyOverlap = 1e-10;

// Packed overlap (order m) of the m functions B (N each); collective.
void set_overlap(double* SB, const double* B, const double* S, int N, int m) {
  double* t = arena_alloc<double>(int64_t{N} * m + 1);
  multiply(S, B, t, N, N, m, 1.0, 0.0, kPacked, kFull, kFull);
  multiply(B, t, SB, m, N, m, 1.0, 0.0, kTransposed, kFull, kPacked);
  arena_free(t);
}

// Eigenpairs of packed A (order n) in descending order, each vector with its
// largest component positive (as diagonalize gives them); collective.
void descending(double* A, double* V, double* w, int n) {
  diagonalize(A, V, w, n);
  if (!master) return;
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    std::swap(w[i], w[j]);
    std::swap_ranges(V + int64_t{i} * n, V + int64_t{i + 1} * n, V + int64_t{j} * n);
  }
}

}  // namespace

void mbf_atCnc(double* out, const double* in, const double* S, const int32_t* nPerAtom, int natoms, int N, int M,
               int Nc) {
  const int Nr = M - Nc;
  double* K = arena_alloc<double>(int64_t{N} * M + packed_size(std::max(Nc, Nr)) * 2 + int64_t{Nr} * Nr +
                                  int64_t{N} * Nr + int64_t{Nc} * Nr + 1);
  double* R = K + int64_t{N} * Nc;  // the non-core functions, after the core
  double* Scc = R + int64_t{N} * Nr;
  double* X = Scc + packed_size(std::max(Nc, Nr));
  double* T = X + packed_size(std::max(Nc, Nr));
  double* SR = T + int64_t{Nr} * Nr;
  double* P = SR + int64_t{N} * Nr;
  if (master) std::copy(in, in + int64_t{N} * M, K);
  if (Nc > 0) {
    set_overlap(Scc, K, S, N, Nc);
    mbf_invsqrt(X, Scc, Nc, true, "mbf_atCnc");
    if (master) std::copy(K, K + int64_t{N} * Nc, out);
    multiply(out, X, K, N, Nc, Nc, 1.0, 0.0, kFull, kPacked, kFull);
    if (Nr > 0) {
      // b <- b - sum_c k_c <k_c|S|b>
      multiply(S, R, SR, N, N, Nr, 1.0, 0.0, kPacked, kFull, kFull);
      multiply(K, SR, P, Nc, N, Nr, 1.0, 0.0, kTransposed, kFull, kFull);
      multiply(K, P, R, N, Nc, Nr, -1.0, 1.0, kFull, kFull, kFull);
    }
  }
  int32_t present = master && nPerAtom != nullptr ? 1 : 0;
  mpi_message(&present, 1, kMsgInt32, 0, 'b');
  if (present != 0 && Nr > 0) {
    if (master) {
      int64_t total = 0;
      for (int a = 0; a < natoms; ++a) total += nPerAtom[a];
      if (total != Nr) stopf("mbf_atCnc: %lld functions per atom for %d non-core functions", (long long)total, Nr);
    }
    set_overlap(Scc, R, S, N, Nr);
    if (master) mbf_atco(T, Scc, nullptr, nPerAtom, natoms);
    if (master) std::copy(R, R + int64_t{N} * Nr, SR);
    multiply(SR, T, R, N, Nr, Nr, 1.0, 0.0, kFull, kFull, kFull);
  }
  if (master) std::copy(K, K + int64_t{N} * M, out);
  arena_free(K);
}

void mbf_atCno(double* out, const double* in, const double* w, const double* S, int N, int n) {
  double* Bw = arena_alloc<double>(int64_t{N} * n + 2 * packed_size(n) + 1);
  double* SB = Bw + int64_t{N} * n;
  double* X = SB + packed_size(n);
  if (master) {
    std::copy(in, in + int64_t{N} * n, Bw);
    if (w != nullptr)
      for (int f = 0; f < n; ++f)
        for (int mu = 0; mu < N; ++mu) Bw[mu + int64_t{N} * f] *= w[f];
  }
  set_overlap(SB, Bw, S, N, n);
  mbf_invsqrt(X, SB, n, true, "mbf_atCno");
  multiply(Bw, X, out, N, n, n, 1.0, 0.0, kFull, kPacked, kFull);
  arena_free(Bw);
}

void mbf_atCnm(double shift, double* out, const double* B, const double* C, const double* S, const double* occ,
               const int32_t* ncPerAtom, const int32_t* noPerAtom, int natoms, int N, int M, int nel) {
  if (master && (nel > M || nel < 0 || M > N))
    stopf("mbf_atCnm: %d occupied orbitals for %d functions over %d basis functions", nel, M, N);
  const int nv = N - nel;
  const int64_t nm = int64_t{N} * M;
  double* Bo = arena_alloc<double>(nm + 2 * packed_size(M) + int64_t{N} * nv + int64_t{M} * nv +
                                   int64_t{M} * M + M + 1);
  double* SB = Bo + nm;
  double* Y = SB + packed_size(M);
  double* SCv = Y + packed_size(M);
  double* P = SCv + int64_t{N} * nv;
  double* V = P + int64_t{M} * nv;
  double* w = V + int64_t{M} * M;
  // 1. The set orthonormalised symmetrically.
  set_overlap(SB, B, S, N, M);
  mbf_invsqrt(Y, SB, M, true, "mbf_atCnm");
  multiply(B, Y, Bo, N, M, M, 1.0, 0.0, kFull, kPacked, kFull);
  // 2. Overlaps with the virtual orbitals and the projector onto them.
  const double* Cv = C + int64_t{N} * nel;
  multiply(S, Cv, SCv, N, N, nv, 1.0, 0.0, kPacked, kFull, kFull);
  multiply(Bo, SCv, P, M, N, nv, 1.0, 0.0, kTransposed, kFull, kFull);
  multiply(P, P, SB, M, nv, M, 1.0, 0.0, kFull, kTransposed, kPacked);
  // 3. Its leading eigenvectors, scaled by e^(-1/2).
  descending(SB, V, w, M);
  int32_t o = M - nel;
  if (master) {
    while (o < M && !(w[o] < kEmptyOverlap)) ++o;
    // Directions the virtual space cannot reach (more kept than it offers)
    // would be scaled by 1/sqrt(0): they are dropped.
    while (o > 0 && w[o - 1] < kEmptyOverlap) --o;
    for (int k = 0; k < o; ++k)
      for (int i = 0; i < M; ++i) V[i + int64_t{M} * k] /= std::sqrt(w[k]);
  }
  mpi_message(&o, 1, kMsgInt32, 0, 'b');
  // 4-5. R = [occupied orbitals, q_1 .. q_o], q = Cv P^T V.
  const int nr = nel + o;
  double* R = arena_alloc<double>(int64_t{N} * nr + int64_t{nv} * o + int64_t{M} * nr + packed_size(nr) +
                                  int64_t{nr} * nr + nr + int64_t{M} * M + int64_t{N} * std::max(nr, M) + 1);
  double* G = R + int64_t{N} * nr;
  double* Z = G + int64_t{nv} * o;
  double* A = Z + int64_t{M} * nr;
  double* U = A + packed_size(nr);
  double* u = U + int64_t{nr} * nr;
  double* Xp = u + nr;
  double* work = Xp + int64_t{M} * M;  // N x max(nr, M)
  if (master) std::copy(C, C + int64_t{N} * nel, R);
  multiply(P, V, G, nv, M, o, 1.0, 0.0, kTransposed, kFull, kFull);
  multiply(Cv, G, R + int64_t{N} * nel, N, nv, o, 1.0, 0.0, kFull, kFull, kFull);
  // 6. With a shift: the M combinations of largest shift <r|P_B|r> + occ.
  int32_t use_shift = shift > 0.0 ? 1 : 0;
  mpi_message(&use_shift, 1, kMsgInt32, 0, 'b');
  if (use_shift != 0) {
    multiply(S, R, work, N, N, nr, 1.0, 0.0, kPacked, kFull, kFull);
    multiply(Bo, work, Z, M, N, nr, 1.0, 0.0, kTransposed, kFull, kFull);
    multiply(Z, Z, A, nr, M, nr, shift, 0.0, kTransposed, kFull, kPacked);
    if (master)
      for (int k = 0; k < nr; ++k) A[packed_index(k, k)] += occ[k];
    descending(A, U, u, nr);
    if (master) std::copy(R, R + int64_t{N} * nr, work);
    multiply(work, U, R, N, nr, M, 1.0, 0.0, kFull, kFull, kFull);
  }
  // 7. Every function projected onto the first M vectors of R.
  multiply(S, B, work, N, N, M, 1.0, 0.0, kPacked, kFull, kFull);
  multiply(R, work, Xp, M, N, M, 1.0, 0.0, kTransposed, kFull, kFull);
  multiply(R, Xp, Bo, N, M, M, 1.0, 0.0, kFull, kFull, kFull);
  // 8. Per atom: core orthonormalised, valence orthogonal to it and orthonormalised.
  set_overlap(SB, Bo, S, N, M);
  double* T = arena_alloc<double>(int64_t{M} * M);
  if (master) mbf_atco(T, SB, ncPerAtom, noPerAtom, natoms);
  multiply(Bo, T, out, N, M, M, 1.0, 0.0, kFull, kFull, kFull);
  arena_free(Bo);
}

void mbf_En(double* E, double* D, double* SD, const double* H, const double* S_B, const double* occ, int M, int nfix,
            int nel, int print) {
  if (master && (nel > M || nfix > M || nel < 0 || nfix < 0))
    stopf("mbf_En: %d occupied orbitals and %d fixed functions for %d functions", nel, nfix, M);
  const int nd = M - nfix;
  const int64_t mm = int64_t{M} * M;
  double* Y = arena_alloc<double>(2 * packed_size(M) + 3 * mm + packed_size(nd) + int64_t{nd} * nd + M + 1);
  double* Hp = Y + packed_size(M);
  double* t = Hp + packed_size(M);
  double* U = t + mm;
  double* Cm = U + mm;
  double* Hd = Cm + mm;
  double* Vd = Hd + packed_size(nd);
  double* e = Vd + int64_t{nd} * nd;
  // 1. H' = Y H Y in the orthonormalised functions.
  mbf_invsqrt(Y, S_B, M, true, "mbf_En");
  multiply(Y, H, t, M, M, M, 1.0, 0.0, kPacked, kPacked, kFull);
  multiply(t, Y, Hp, M, M, M, 1.0, 0.0, kFull, kPacked, kPacked);
  // 2. Fixed functions kept, the rest diagonalised.
  if (master)
    for (int i = 0; i < nd; ++i)
      for (int j = 0; j <= i; ++j) Hd[packed_index(i, j)] = Hp[packed_index(i + nfix, j + nfix)];
  diagonalize(Hd, Vd, e + nfix, nd);
  if (master) {
    std::fill(U, U + mm, 0.0);
    for (int i = 0; i < nfix; ++i) {
      U[i + int64_t{M} * i] = 1.0;
      e[i] = Hp[packed_index(i, i)];
    }
    for (int k = 0; k < nd; ++k)
      for (int i = 0; i < nd; ++i) U[(nfix + i) + int64_t{M} * (nfix + k)] = Vd[i + int64_t{nd} * k];
  }
  multiply(Y, U, Cm, M, M, M, 1.0, 0.0, kPacked, kFull, kFull);
  // 3-4. Energy difference, density and S_B D.
  if (master) {
    double sum = 0.0;
    for (int i = 0; i < nel; ++i) sum += occ[i] * e[i];
    *E = sum - *E;
    std::printf(" E =%13.10lf\n", *E);
    if (print != 0) {
      std::printf("e:\n");
      prmat(e, 1, -M, 8);
      std::printf("C:\n");
      prmat(Cm, M, M, 8);
    }
    std::fill(D, D + packed_size(M), 0.0);
    for (int k = 0; k < nel; ++k) {
      const double* y = Cm + int64_t{M} * k;
      for (int i = 0; i < M; ++i)
        for (int j = 0; j <= i; ++j) D[packed_index(i, j)] += occ[k] * y[i] * y[j];
    }
  }
  multiply(S_B, D, SD, M, M, M, 1.0, 0.0, kPacked, kPacked, kFull);
  // 5. Second-order coupling of the fixed functions with the empty orbitals.
  if (master) {
    const int nempty = M - nel;
    double E2 = 0.0;
    double* h = t;  // nempty x nfix, column after column
    for (int c = 0; c < nfix; ++c)
      for (int v = 0; v < nempty; ++v) {
        const double* uv = U + int64_t{M} * (nel + v);
        double sum = 0.0;
        for (int j = 0; j < M; ++j) sum += uv[j] * Hp[packed_index(j, c)];
        h[v + int64_t{nempty} * c] = sum;
        E2 += sum * sum / (e[c] - e[nel + v]);
      }
    if (print != 0 && nfix > 0) {
      std::printf("Hvc:\n");
      prmat(h, nempty, nfix, 8);
    }
    *E += E2;
    std::printf(" E2=%13.10lf\n", E2);
    std::printf(" E =%13.10lf\n", *E);
  }
  arena_free(Y);
}

}  // namespace qv
