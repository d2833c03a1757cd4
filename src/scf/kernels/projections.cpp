// Natural orbitals, overlap square roots, density traces and the core-first
// orbital order.
// Tests: tests/scf/kernels/projections_test.cpp.
#include "scf/kernels/projections.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

using hf::at;

// A (m x k, column after column) becomes A (A^T A)^(-1/2). Local.
void orthonormal_columns(double* A, int m, int k) {
  if (k < 1) return;
  const int64_t kk = int64_t{k} * k;
  double* M = arena_alloc<double>(packed_size(k) + 3 * kk + k + int64_t{m} * k);
  double* U = M + packed_size(k);
  double* R = U + kk;
  double* s = R + kk;
  double* T = s + k;
  for (int i = 0, ij = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j, ++ij) M[ij] = dot(A + int64_t{i} * m, A + int64_t{j} * m, m);
  jacdiag(M, U, s, k, 0);
  clear(R, kk, 0.0);
  for (int l = 0; l < k; ++l) {
    const double w = 1.0 / std::sqrt(std::fabs(s[l]));
    const double* u = U + int64_t{l} * k;
    for (int i = 0; i < k; ++i) add(R + int64_t{i} * k, u, k, w * u[i]);
  }
  clear(T, int64_t{m} * k, 0.0);
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) add(T + int64_t{j} * m, A + int64_t{i} * m, m, R[int64_t{j} * k + i]);
  copy(A, T, int64_t{m} * k);
  arena_free(M);
}

// Moves the count entries of rank (indices into n items, best first)
// first, keeping the relative order of both groups: new position of item j
// into order[place].
void two_groups(const int32_t* rank, int count, int n, int32_t* order) {
  int32_t* marked = arena_alloc<int32_t>(n + 1);
  for (int j = 0; j < n; ++j) marked[j] = 0;
  for (int j = 0; j < count; ++j) marked[rank[j]] = 1;
  int place = 0;
  for (int pass = 1; pass >= 0; --pass)
    for (int j = 0; j < n; ++j)
      if (marked[j] == pass) order[place++] = j;
  arena_free(marked);
}

}  // namespace

void diagDnn(const char* Da, const char* Db, const char* S, const char* X, const char* orbitals,
             const char* occupations, int n) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* Dp = hf::master_block(3 * np + 5 * nn + n);
  double* Sp = at(Dp, np);
  double* Dx = at(Sp, np);
  double* Xm = at(Dx, np);
  double* SD = at(Xm, nn);  // S D, then the natural orbitals X V
  double* T = at(SD, nn);   // (S D S) X
  double* SDS = at(T, nn);  // packed
  double* V = at(SDS, nn);
  double* w = at(V, nn);
  if (master) {
    hf::get(Da, 0, Dp, np);
    if (Db != nullptr) {
      hf::get(Db, 0, Dx, np);
      add(Dp, Dx, np, 1.0);
    }
    hf::get(S, 0, Sp, np);
    hf::get(X, 0, Xm, nn);
  }
  if (n > 0) {
    // In orbitals orthonormal in S the density's matrix is X^T S D S X.
    multiply(Sp, Dp, SD, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    multiply(SD, Sp, SDS, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStorePacked);
    multiply(SDS, Xm, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(Xm, T, Dx, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    diagonalize(Dx, V, w, n);
    if (master) ordev(V, w, n, n, -1);
    multiply(Xm, V, SD, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  }
  if (master) {
    hf::put(orbitals, 0, SD, nn);
    hf::put(occupations, 0, w, n);
  }
  hf::drop(Dp);
}

void diagSnn(const char* S, const char* out, int n) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* Sp = hf::master_block(4 * np + nn + n);
  double* A = at(Sp, np);
  double* half = at(A, np);  // S^(1/2) then S^(-1/2) follow one another
  double* U = at(half, 2 * np);
  double* s = at(U, nn);
  if (master) {
    hf::get(S, 0, Sp, np);
    copy(A, Sp, np);
  }
  diagonalize(A, U, s, n);
  if (master) {
    std::printf(" s=%7.1e\n", n > 0 ? s[0] : 0.0);
    std::fflush(stdout);
    for (int k = 0; k < n; ++k) scale(U + int64_t{k} * n, n, std::pow(std::fabs(s[k]), -0.25));
  }
  double* minus = at(half, np);
  if (n > 0) {
    multiply(U, U, minus, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(Sp, minus, half, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  }
  if (master) hf::put(out, 0, half, 2 * np);
  hf::drop(Sp);
}

void tracDnn(const char* D, const char* M, double* values, int d, int count, int n) {
  if (!master) return;
  const int64_t np = packed_size(n);
  double* Dp = arena_alloc<double>(2 * np + 1);
  double* Mp = Dp + np;
  hf::get(D, int64_t{d} * np, Dp, np);
  for (int i = 0; i < count; ++i) {
    hf::get(M, int64_t{i} * np, Mp, np);
    values[i] = trace(Dp, Mp, n, kStorePacked, kStorePacked);
  }
  arena_free(Dp);
}

void sortCnc(const char* S, const char* core, const char* orbitals, const char* energies, int n, int nfrozen, int g) {
  if (nfrozen <= 0) return;
  if (nfrozen > g) stopf("\n sortCnc: %d frozen orbitals for %d occupied\n", nfrozen, g);
  // The K orbitals nearest all the atoms' core functions are the core. A
  // frozen count beyond them adds the lowest of the rest, in their order; a
  // count short of them keeps the lowest of the core by energy (the first
  // columns alone are one atom's, not the deepest).
  int32_t K = nfrozen;
  if (master && disk_inquire(hf::kCcoreK) != 0) K = disk_read_int32(hf::kCcoreK);
  mpi_message(&K, 1, kMsgInt32, 0, 'b');
  if (K <= 0) return;
  const int64_t np = packed_size(n), ng = int64_t{n} * g, nk = int64_t{n} * K;
  double* Sp = hf::master_block(np + 3 * ng + nk + int64_t{K} * g + 2 * int64_t{g});
  double* C = at(Sp, np);
  double* SC = at(C, ng);
  double* out = at(SC, ng);
  double* X = at(out, ng);
  double* Q = at(X, nk);
  double* e = at(Q, int64_t{K} * g);
  double* w = at(e, g);
  if (master) {
    hf::get(S, 0, Sp, np);
    hf::get(core, 0, X, nk);
    hf::get(orbitals, 0, C, ng);
    hf::get(energies, 0, e, g);
  }
  multiply(Sp, C, SC, n, n, g, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(X, SC, Q, K, n, g, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    for (int j = 0; j < g; ++j) w[j] = dot(Q + int64_t{j} * K, Q + int64_t{j} * K, K);
    int32_t* rank = arena_alloc<int32_t>(2 * int64_t{g});
    int32_t* marked = rank + g;
    iord(w, rank, g);
    const int core_count = std::min<int>(K, g);
    for (int j = 0; j < g; ++j) marked[j] = 0;
    for (int j = 0; j < core_count; ++j) marked[rank[j]] = 1;
    // Fewer frozen than core: unmark the highest core orbitals by energy.
    for (int left = core_count; left > nfrozen; --left) {
      int top = -1;
      for (int j = 0; j < g; ++j)
        if (marked[j] == 1 && (top < 0 || e[j] >= e[top])) top = j;
      marked[top] = 0;
    }
    // Marked orbitals first, then the others, each group in its old order.
    double* eo = w;  // the weights are not needed any more
    int64_t place = 0;
    for (int pass = 1; pass >= 0; --pass)
      for (int j = 0; j < g; ++j)
        if (marked[j] == pass) {
          copy(out + place * n, C + int64_t{j} * n, n);
          eo[place++] = e[j];
        }
    hf::put(orbitals, 0, out, ng);
    hf::put(energies, 0, eo, g);
    arena_free(rank);
  }
  hf::drop(Sp);
}

void projCnf(const char* Cout, const char* eout, const char* C, const char* e, const char* Cnf, const char* S, int n,
             int Mc, int Mv, int k) {
  k = std::max(k, 0);
  const int No = Mc + k, M = Mc + Mv;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* Sp = hf::master_block(np + 2 * nn + int64_t{n} * M + int64_t{M} * n + n);
  double* Cm = at(Sp, np);
  double* SC = at(Cm, nn);
  double* X = at(SC, nn);
  double* Q = at(X, int64_t{n} * M);  // rows: the Mc core functions, then the Mv valence ones
  double* en = at(Q, int64_t{M} * n);
  if (master) {
    hf::get(S, 0, Sp, np);
    hf::get(Cnf, 0, X, int64_t{n} * M);
    hf::get(e, 0, en, n);
    hf::get(C, 0, Cm, nn);
  }
  if (n > 0 && M > 0) {
    multiply(Sp, Cm, SC, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(X, SC, Q, M, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  if (master) {
    const int64_t vv = int64_t{Mv} * Mv;
    double* q = arena_alloc<double>(int64_t{Mv} * (n + Mv) + 2 * vv + Mv + int64_t{n} + packed_size(Mv) +
                                    std::max<int64_t>(n, vv) + 1);
    double* A = q + int64_t{Mv} * n;  // the valence rows of the occupied valence orbitals
    double* F = A + vv;
    double* U = F + vv;
    double* w = U + vv;
    double* eo = w + Mv;
    double* Fp = eo + n;
    double* Z = Fp + packed_size(Mv);  // weights; the k x k G
    int32_t* rank = arena_alloc<int32_t>(2 * int64_t{n} + 2);
    int32_t* order = rank + n + 1;
    // The occupied orbitals with the largest core weight first.
    for (int j = 0; j < No; ++j) {
      double c = 0.0;
      for (int r = 0; r < Mc; ++r) c += Q[int64_t{j} * M + r] * Q[int64_t{j} * M + r];
      Z[j] = c;
    }
    iord(Z, rank, No);
    two_groups(rank, Mc, No, order);
    for (int j = No; j < n; ++j) order[j] = j;
    for (int j = 0; j < n; ++j) {
      copy(q + int64_t{j} * Mv, Q + int64_t{order[j]} * M + Mc, Mv);
      eo[j] = en[order[j]];
    }
    copy(A, q + int64_t{Mc} * Mv, int64_t{Mv} * k);
    orthonormal_columns(A, Mv, k);
    // The virtual orbital energies as an operator on the valence functions,
    // with the occupied valence space projected out.
    clear(F, vv, 0.0);
    for (int a = No; a < n; ++a) {
      const double* v = q + int64_t{a} * Mv;
      for (int i = 0; i < Mv; ++i) add(F + int64_t{i} * Mv, v, Mv, eo[a] * v[i]);
    }
    if (k > 0) {
      double* FA = U;  // Mv x k, then Z
      double* G = Z;   // k x k
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < Mv; ++i) FA[int64_t{j} * Mv + i] = dot(F + int64_t{i} * Mv, A + int64_t{j} * Mv, Mv);
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) G[int64_t{j} * k + i] = dot(A + int64_t{i} * Mv, FA + int64_t{j} * Mv, Mv);
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) add(FA + int64_t{j} * Mv, A + int64_t{i} * Mv, Mv, -0.5 * G[int64_t{j} * k + i]);
      for (int r = 0; r < Mv; ++r)
        for (int c = 0; c < Mv; ++c) {
          double x = 0.0;
          for (int j = 0; j < k; ++j)
            x += FA[int64_t{j} * Mv + r] * A[int64_t{j} * Mv + c] + A[int64_t{j} * Mv + r] * FA[int64_t{j} * Mv + c];
          F[int64_t{c} * Mv + r] -= x;
        }
      // Plus the occupied valence orbital energies on their orbitals.
      for (int j = 0; j < k; ++j) {
        const double* a = A + int64_t{j} * Mv;
        for (int i = 0; i < Mv; ++i) add(F + int64_t{i} * Mv, a, Mv, eo[Mc + j] * a[i]);
      }
    }
    for (int i = 0, ij = 0; i < Mv; ++i)
      for (int j = 0; j <= i; ++j, ++ij) Fp[ij] = 0.5 * (F[int64_t{j} * Mv + i] + F[int64_t{i} * Mv + j]);
    jacdiag(Fp, U, w, Mv, 0);
    // The eigenvectors most inside the occupied valence space first.
    for (int l = 0; l < Mv; ++l) {
      double x = 0.0;
      for (int j = 0; j < k; ++j) {
        const double y = dot(A + int64_t{j} * Mv, U + int64_t{l} * Mv, Mv);
        x += y * y;
      }
      Z[l] = x;
    }
    iord(Z, rank, Mv);
    two_groups(rank, k, Mv, order);
    for (int l = 0; l < Mv; ++l) {
      copy(F + int64_t{l} * Mv, U + int64_t{order[l]} * Mv, Mv);
      eo[l] = w[order[l]];
    }
    hf::put(Cout, 0, F, vv);
    hf::put(eout, 0, eo, Mv);
    arena_free(q);
  }
  hf::drop(Sp);
}

}  // namespace qv
