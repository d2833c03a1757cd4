// Block diagonalisation of Fock matrices and orthonormalisation of orbitals
// (fock_diagonalisation.hpp). Products through the collective multiply,
// eigenpairs through the collective diagonalize and Gram-Schmidt through
// orthogonalize; the master holds the operands.
// Tests: tests/scf/kernels/fock_diagonalisation_test.cpp.
#include "scf/kernels/fock_diagonalisation.hpp"

#include <cmath>
#include <cstring>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

using hf::at;

// Names are compared over their first 16 characters, so longer names that differ only later count
// as one record. Two nulls match; one null never does.
bool same_record(const char* a, const char* b) { return a == b || (a && b && std::strncmp(a, b, 16) == 0); }

// Within C (n x k, master): Fb = C^T T (packed), its eigenpairs, C <- C U.
// U, e, W scratch of k x k, k, n x k. Collective.
void rotate_block(double* C, const double* T, double* Fb, double* U, double* e, double* W, int n, int k) {
  multiply(C, T, Fb, k, n, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(Fb, U, e, k);
  // The product goes to W because C is still an operand; only the master, which holds the
  // operands, copies it back.
  multiply(C, U, W, n, k, k, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) copy(C, W, int64_t{n} * k);
}

// The largest-magnitude component of vector v (length n) made positive.
void sign_rule(double* v, int n) {
  // The strict comparison lets the first of equal magnitudes decide: (0.6, -0.8) becomes (-0.6,
  // 0.8).
  int big = 0;
  for (int i = 1; i < n; ++i)
    if (std::fabs(v[i]) > std::fabs(v[big])) big = i;
  if (n > 0 && v[big] < 0.0) scale(v, n, -1.0);
}

}  // namespace

void diagFnn(const char* F1, const char* F2, const char* orbitals, const char* energies, const char* difference,
             int n, int k1, int k2) {
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  // One allocation carries all the work arrays, so the single drop(C) at the end releases them
  // together. U and Fb are sized for n, enough for whichever block is largest.
  double* C = master_block(4 * nn + 3 * np + n);
  double* T = at(C, nn);
  double* W = at(T, nn);
  double* U = at(W, nn);
  double* F = at(U, nn);
  double* G = at(F, np);
  double* Fb = at(G, np);
  double* e = at(Fb, np);
  const bool average = F2 != nullptr && !same_record(F1, F2);
  if (master) {
    get(orbitals, 0, C, nn);
    get(F1, 0, F, np);
    if (average) {
      get(F2, 0, G, np);
      scale(F, np, 0.5);
      add(F, G, np, 0.5);
    }
  }
  // T = F C is formed once for all three blocks. Rotating one block changes only its own columns
  // of C, so the slices of T for the later blocks still match their unrotated orbitals.
  if (n > 0) multiply(F, C, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  const int first[3] = {0, k1, k1 + k2};
  // The third block is whatever remains: n = 10, k1 = 3, k2 = 2 gives starts 0, 3, 5 and sizes 3,
  // 2, 5.
  const int size[3] = {k1, k2, n - k1 - k2};
  timer("Diagonalization", '-');
  for (int b = 0; b < 3; ++b) {
    if (size[b] <= 0) continue;
    // Elements of F between different blocks never enter, so the energies are eigenvalues within a
    // block and are not sorted across blocks.
    rotate_block(at(C, int64_t{first[b]} * n), at(T, int64_t{first[b]} * n), Fb, U, at(e, first[b]), W, n,
                 size[b]);
  }
  timer("Diagonalization", '+');
  if (master) {
    put(orbitals, 0, C, nn);
    put(energies, 0, e, n);
  }
  if (difference != nullptr) {
    // F may hold the average by now, so both matrices are read afresh; F2 must therefore name a
    // record whenever a difference is wanted. The energies are already stored, which frees e for
    // reuse.
    if (master) {
      get(F1, 0, F, np);
      get(F2, 0, G, np);
      scale(F, np, 0.5);
      add(F, G, np, -0.5);
    }
    if (n > 0) multiply(F, C, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    if (master) {
      // Only the diagonal is needed, so n dot products of c_p with F c_p replace a full matrix
      // product.
      for (int p = 0; p < n; ++p) e[p] = dot(C + int64_t{p} * n, T + int64_t{p} * n, n);
      put(difference, 0, e, n);
    }
  }
  drop(C);
}

void diagFoo(const char* F, const char* orbitals, const char* rotation, const char* energies, int n, int first,
             int count) {
  // Count is the same on every process, so all of them leave here together and none waits in a
  // collective call.
  if (count < 1) return;
  const int64_t nk = int64_t{n} * count, kk = int64_t{count} * count;
  double* Fp = master_block(packed_size(n) + 3 * nk + packed_size(count) + kk + count);
  double* C = at(Fp, packed_size(n));
  double* T = at(C, nk);
  double* W = at(T, nk);
  double* Fb = at(W, nk);
  double* U = at(Fb, packed_size(count));
  double* e = at(U, kk);
  if (master) {
    get(F, 0, Fp, packed_size(n));
    get(orbitals, int64_t{first} * n, C, nk);
  }
  multiply(Fp, C, T, n, n, count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, T, Fb, count, n, count, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(Fb, U, e, count);
  multiply(C, U, W, n, count, count, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    // Only the columns of this block are rewritten; the record's other orbitals stay as they were.
    put(orbitals, int64_t{first} * n, W, nk);
    put(energies, first, e, count);
    if (rotation != nullptr) put(rotation, 0, U, kk);
  }
  drop(Fp);
}

void diis_diag(const char* history, const char* orbitals, const char* energies, const double* coefficients, int k1,
               int k2, int n, int count) {
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  double* C = master_block(3 * nn + 2 * np + n);
  double* T = at(C, nn);
  double* U = at(T, nn);
  double* F = at(U, nn);
  double* Fi = at(F, np);
  double* e = at(Fi, np);
  if (master) {
    get(orbitals, 0, C, nn);
    // The sum below accumulates into F, so it has to start from zero.
    clear(F, np, 0.0);
    for (int i = 0; i < count; ++i) {
      // Coefficients 0.7, 0, 0.3 read matrices 0 and 2 only.
      if (coefficients[i] == 0.0) continue;
      get(history, int64_t{i} * np, Fi, np);
      add(F, Fi, np, coefficients[i]);
    }
  }
  if (n > 0) multiply(F, C, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // F is overwritten by its own transform to the orbital basis, which is possible because T
  // already holds F C. The whole n x n matrix is diagonalised here, so blocks may mix, unlike in
  // diagFnn.
  if (n > 0) multiply(C, T, F, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(F, U, e, n);
  if (master) {
    auto swap_vectors = [&](int a, int b) {
      if (a == b) return;
      swap(U + int64_t{a} * n, U + int64_t{b} * n, n);
      std::swap(e[a], e[b]);
    };
    // Maximum overlap: place i takes the vector with the largest |component i|.
    for (int i = 0; i + 1 < n; ++i) {
      // Component i of vector k is its weight on old orbital i. Places below i are settled and not
      // revisited. With vectors (0.6, 0.8) and (0.8, -0.6), place 0 takes the second and the first
      // moves to place 1.
      int best = i;
      for (int k = i + 1; k < n; ++k)
        if (std::fabs(U[int64_t{k} * n + i]) > std::fabs(U[int64_t{best} * n + i])) best = k;
      swap_vectors(i, best);
    }
    // Then ascending energies inside each block (selection, first minimum).
    const int edge[4] = {0, k1, k1 + k2, n};
    // Sorting stops at the block edges, so no vector leaves the block that the overlap matching
    // gave it.
    for (int b = 0; b < 3; ++b)
      for (int i = edge[b]; i < edge[b + 1]; ++i) {
        int low = i;
        for (int k = i + 1; k < edge[b + 1]; ++k)
          if (e[k] < e[low]) low = k;
        swap_vectors(i, low);
      }
    // The sign is set on U, before the product with C, so each new orbital has a positive
    // coefficient on the old orbital that dominates it.
    for (int p = 0; p < n; ++p) sign_rule(U + int64_t{p} * n, n);
  }
  if (n > 0) multiply(C, U, T, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    put(orbitals, 0, T, nn);
    put(energies, 0, e, n);
  }
  drop(C);
}

// With m = n the source supplies every orbital and the read from target has length zero.
void orthCnn(const char* S, const char* orbitals, int n) { orthCno(S, orbitals, orbitals, n, n); }

void orthCno(const char* S, const char* source, const char* target, int n, int m) {
  timer("Orthogonalize", '-');
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  double* C = master_block(2 * nn + np);
  double* SC = at(C, nn);
  double* Sp = at(SC, nn);
  if (master) {
    get(S, 0, Sp, np);
    get(source, 0, C, int64_t{m} * n);
    get(target, int64_t{m} * n, C + int64_t{m} * n, int64_t{n - m} * n);
  }
  if (n > 0) {
    // Gram-Schmidt works in order, so the leading m orbitals are orthonormalised among themselves
    // and the later ones adapt to them.
    multiply(Sp, C, SC, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    orthogonalize(C, SC, n, n);
  }
  if (master) put(target, 0, C, nn);
  drop(C);
  timer("Orthogonalize", '+');
}

}  // namespace qv
