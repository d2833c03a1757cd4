// Natural orbitals, overlap square roots, density traces and the core-first
// orbital order.
// Tests: tests/scf/hartree_fock/projections_test.cpp.
#include "scf/hartree_fock/projections.hpp"

#include <cmath>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/record_io.hpp"

namespace qv {

namespace {

// A null base stays null, so every process can work out the same slices of a block, also one that
// holds no block.
inline double* at(double* base, int64_t offset) { return base != nullptr ? base + offset : nullptr; }

}  // namespace

// With X square and X^T S X = 1, X X^T S = 1, so an eigenvector v of X^T S D S X gives the natural
// orbital X v and its eigenvalue is the occupation.
void diagDnn(const char* Da, const char* Db, const char* S, const char* X, const char* orbitals,
             const char* occupations, int n) {
  const int64_t np = hf::npacked(n), nn = int64_t{n} * n;
  // One block serves all the work arrays, so its size must match the offsets below: three packed,
  // five square and one vector of n; for n = 2 that is 9 + 20 + 2 = 31 doubles.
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
    // S D is not symmetric and needs full storage; S D S is symmetric, so packed storage loses
    // nothing.
    multiply(SD, Sp, SDS, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStorePacked);
    multiply(SDS, Xm, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    // Dx held the beta density only until it was added to Dp, so it can take the transformed
    // matrix.
    multiply(Xm, T, Dx, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    diagonalize(Dx, V, w, n);
    // Sorting V together with w before the product with X gives the natural orbitals the order of
    // their occupations.
    if (master) ordev(V, w, n, n, -1);
    multiply(Xm, V, SD, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  }
  if (master) {
    hf::put(orbitals, 0, SD, nn);
    hf::put(occupations, 0, w, n);
  }
  hf::drop(Dp);
}

// Needs a positive definite S, since a zero eigenvalue has no inverse root.
void diagSnn(const char* S, const char* out, int n) {
  const int64_t np = hf::npacked(n), nn = int64_t{n} * n;
  double* Sp = hf::master_block(4 * np + nn + n);
  double* A = at(Sp, np);
  double* half = at(A, np);  // S^(1/2) then S^(-1/2) follow one another
  double* U = at(half, 2 * np);
  double* s = at(U, nn);
  if (master) {
    hf::get(S, 0, Sp, np);
    // Sp is needed again for the last product, so the diagonalisation works on a copy.
    copy(A, Sp, np);
  }
  diagonalize(A, U, s, n);
  if (master) {
    std::printf(" s=%7.1e\n", n > 0 ? s[0] : 0.0);
    std::fflush(stdout);
    // Each eigenvector takes s^(-1/4), because U U^T multiplies the factor by itself: s = 16 gives
    // 0.5, hence 0.25 = 16^(-1/2) in the product.
    for (int k = 0; k < n; ++k) scale(U + int64_t{k} * n, n, std::pow(std::fabs(s[k]), -0.25));
  }
  double* minus = at(half, np);
  if (n > 0) {
    multiply(U, U, minus, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    // S S^(-1/2) = S^(1/2); the two factors commute, so the product is symmetric and fits packed
    // storage.
    multiply(Sp, minus, half, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  }
  if (master) hf::put(out, 0, half, 2 * np);
  hf::drop(Sp);
}

// On the other processes values is left untouched.
void tracDnn(const char* D, const char* M, double* values, int d, int count, int n) {
  if (!master) return;
  const int64_t np = hf::npacked(n);
  double* Dp = arena_alloc<double>(2 * np + 1);
  double* Mp = Dp + np;
  // Matrix d starts d np elements into the record: for n = 3, np = 6 and d = 2 begins at element
  // 12.
  hf::get(D, int64_t{d} * np, Dp, np);
  for (int i = 0; i < count; ++i) {
    hf::get(M, int64_t{i} * np, Mp, np);
    values[i] = trace(Dp, Mp, n, kStorePacked, kStorePacked);
  }
  arena_free(Dp);
}

// The weight of orbital j is the sum over the core functions k of (x_k^T S c_j)^2, the squared
// length of column j of Q.
void sortCnc(const char* S, const char* core, const char* orbitals, const char* energies, int n, int K, int g) {
  if (K <= 0) return;
  // At most g orbitals can be marked, and the loop over rank below would run past its g entries
  // for a larger K.
  if (K > g) stopf("\n sortCnc: %d core functions for %d orbitals\n", K, g);
  const int64_t np = hf::npacked(n), ng = int64_t{n} * g, nk = int64_t{n} * K;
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
    for (int j = 0; j < g; ++j) marked[j] = 0;
    for (int j = 0; j < K; ++j) marked[rank[j]] = 1;
    // Marked orbitals first, then the others, each group in its old order.
    double* eo = w;  // the weights are not needed any more
    // Rank decides only who is marked, not the place: weights 0.1, 0.9, 0.2, 0.8 with K = 2 mark
    // orbitals 1 and 3, and the new order is 1, 3, 0, 2.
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

}  // namespace qv
