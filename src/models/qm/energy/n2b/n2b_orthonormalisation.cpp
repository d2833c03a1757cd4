// Loewdin orthonormalisation without a dense diagonalisation: the rows are
// normalised before every overlap so that S stays close to the identity
// and the Newton-Schulz start X = 1.5 I - 0.5 S converges; the iterate is
// updated once more after the test, as the scheme prescribes, so a
// converged X is a step beyond the one tested.
//
// Tests: tests/models/qm/energy/n2b_orthonormalisation_mpi_test.cpp
// (against the dense Loewdin result on 1, 2 and 3 processes, orthonormal
// input unchanged, the occupied-virtual projection, the limit).
#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;

struct Layout {
  const int32_t *domain, *owner;
  int n, nd;
  void normalise(M* C, const int32_t* co, const int32_t* ro) const {
    mi_vnorm(C->table, co, ro, C->col_list, C->row_start, n);
  }
  // S = C C' (symmetric by half, pattern built).
  M* overlap(const M* A, const M* B, const int32_t* co, const int32_t* roA, const int32_t* roB, double drop,
             double screen, int word) const {
    return mi_mulmma(A->table, B->table, nullptr, A->col_list, B->col_list, 1.0, 0.0, drop, screen, nullptr,
                     A->row_start, B->row_start, nullptr, roA, co, roB, domain, owner, n, nd, -1, 1, word, kFrobenius);
  }
  // P = alpha S C (+ beta R), S symmetric by half (word 0) or general
  // transposed (word -1); pattern built.
  M* apply(const M* S, const M* C, const M* R, double alpha, double beta, const int32_t* co, const int32_t* inner,
           const int32_t* ro, double drop, double screen, int wordS) const {
    return mi_mulmma(C->table, S->table, R ? R->table : nullptr, C->col_list, S->col_list, alpha, beta, drop, screen,
                     R ? R->col_list : nullptr, C->row_start, S->row_start, R ? R->row_start : nullptr, co, inner, ro,
                     domain, owner, n, nd, 1, wordS, 1, kFrobenius);
  }
};

// C' = S^-1/2 C with its rows normalised; the status of the root.
int orthonormalise(M** out, M* C, const int32_t* co, const int32_t* ro, const Layout& L, double a, double sdrop,
                   double conv, double e, int limit) {
  L.normalise(C, co, ro);
  M* S = L.overlap(C, C, co, ro, ro, sdrop, e, 0);
  const int status = qm_n1_S12(S->table, ro, S->col_list, S->row_start, L.domain, L.owner, conv, e, L.n, L.nd, limit);
  M* P = L.apply(S, C, nullptr, 1.0, 0.0, co, ro, ro, a, e, 0);
  L.normalise(P, co, ro);
  *out = P;
  return status;
}

}  // namespace

int qm_n1_S12(double** S, const int32_t* orbitalOffsets, const int32_t* cols, const int32_t* rows,
              const int32_t* domain, const int32_t* domainOwner, double conv, double screen, int natoms, int ndomains,
              int limit) {
  const int n = natoms;
  const int32_t* o = orbitalOffsets;
  const int64_t count = mi_ann(nullptr, o, o, cols, rows, n, 0), entries = rows[n];
  double** tables = arena_alloc<double*>(4 * (entries + 1));
  double* data = arena_alloc<double>(4 * count + 1);
  double** W4[4];
  for (int k = 0; k < 4; ++k) {
    W4[k] = tables + k * (entries + 1);
    W4[k][0] = data + k * count;
    mi_ann(W4[k], o, o, cols, rows, n, 0);
  }
  double **X = W4[0], **W = W4[1], **T = W4[2], **U = W4[3];
  for (int64_t k = 0; k < count; ++k) X[0][k] = -0.5 * S[0][k];
  mi_addm1(X, o, cols, rows, n, 1.5);
  auto product = [&](double** A, double** B, double** C) {  // C = B A in S's pattern
    std::memset(C[0], 0, sizeof(double) * static_cast<size_t>(count));
    mi_mulmmo(A, B, C, cols, cols, cols, 1.0, screen, rows, rows, rows, o, o, o, domain, domainOwner, n, ndomains, 0, 0,
              0);
  };
  int status = -1;
  for (int it = 0; it < limit; ++it) {
    product(X, S, W);
    product(W, X, T);
    mi_addm1(T, o, cols, rows, n, -1.0);
    double s = 0.0;
    mi_amaxm(&s, T, o, cols, rows, n, 0);
    int last = 0;
    if (master) {
      std::printf(" it = %3d: s = %12.10lf\n", it, s);
      std::fflush(stdout);
      last = s <= conv ? 1 : 0;
    }
    product(T, X, U);
    for (int64_t k = 0; k < count; ++k) X[0][k] -= 0.5 * U[0][k];
    mpi_message(&last, 1, kMsgInt32, 0, 'b');
    if (last) {
      status = 0;
      break;
    }
  }
  std::copy_n(X[0], count, S[0]);
  arena_free(tables);
  return status;
}

int qm_n1_CSo(SparseBlockMatrix** C, const int32_t* offsets, const int32_t* orbitalOffsets, const int32_t* domain,
              const int32_t* domainOwner, int natoms, double a, double b, double e, int ndomains, int limit) {
  timer("CS", '-');
  const Layout L{domain, domainOwner, natoms, ndomains};
  M* P = nullptr;
  const int status = orthonormalise(&P, *C, offsets, orbitalOffsets, L, a, b, b, e, limit);
  const SparseSnapshot s = sparse_snapshot(P, natoms);
  arena_free(*C);
  *C = sparse_from_snapshot(s, offsets, orbitalOffsets, natoms);
  timer("CS", '+');
  return status;
}

int qm_n1_CS(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, const int32_t* offsets, const int32_t* occOffsets,
             const int32_t* virtOffsets, const int32_t* domain, double a, double b, double c, double e,
             const int32_t* domainOwner, int natoms, int ndomains, int limit) {
  timer("CSov", '-');
  const Layout L{domain, domainOwner, natoms, ndomains};
  M* base = *Co;
  // The occupied rows.
  M* Po = nullptr;
  int status = orthonormalise(&Po, *Co, offsets, occOffsets, L, a, c, b, e, limit);
  // The virtual rows without their occupied component: Cv - M' Co', M = Co' Cv'.
  M* Mov = L.overlap(*Cv, Po, offsets, virtOffsets, occOffsets, c, e, 1);
  M* Pv = L.apply(Mov, Po, *Cv, -1.0, 1.0, offsets, occOffsets, virtOffsets, a, e, -1);
  const SparseSnapshot so = sparse_snapshot(Po, natoms), sv = sparse_snapshot(Pv, natoms);
  arena_free(base);
  M* O = sparse_from_snapshot(so, offsets, occOffsets, natoms);
  M* V = sparse_from_snapshot(sv, offsets, virtOffsets, natoms);
  // The virtual rows orthonormalised.
  M* Pv2 = nullptr;
  status = std::min(status, orthonormalise(&Pv2, V, offsets, virtOffsets, L, a, c, b, e, limit));
  const SparseSnapshot sv2 = sparse_snapshot(Pv2, natoms);
  arena_free(V);
  *Co = O;
  *Cv = sparse_from_snapshot(sv2, offsets, virtOffsets, natoms);
  timer("CSov", '+');
  return status;
}

}  // namespace qv
