// The pair-packed two-electron array of the AM model over the plain
// (vmax = 0) or the doubled basis (vmax >= 1, integrals with more than vmax
// virtual functions stored as 0), and the contraction of its coordinate
// derivatives with a weight array of the same packing.
//
// Packing: pair P = packed_index(p, q), element packed_index(P, Q), one
// double per integral class of the eight permutations. Block quadruples in
// canonical order: i, j <= i, k <= i, l <= k (k < i) or l <= j (k = i);
// block (ij|kl) is am_V0ijkl over the blocks (l, k, j, i). The gradient is
// the full sum over the n^4 ordered quadruples of G (pq|rs)', the
// permutations the walk visits once counted by factors of 2.
//
// Tests: tests/models/am/am_two_electron_test.cpp (against the dense array
// of every ordered block quadruple, central differences, translation).
#include "models/am/integrals/am_two_electron.hpp"

#include <cstring>

#include "models/am/integrals/am_basis.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int64_t pair_packed(int p, int q, int r, int s) { return packed_index(packed_index(p, q), packed_index(r, s)); }

// Calls visit(i, j, k, l) for every canonical block quadruple.
template <class Visit>
void canonical_quadruples(int B, Visit visit) {
  for (int i = 0; i < B; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k < i ? k : j); ++l) visit(i, j, k, l);
}

}  // namespace

void am_Vnnnn_1p(double* V, const double* coords, const AmEl* atoms, int N, int vmax) {
  const int B = am::block_count(N, vmax > 0);
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  double* blk = arena_alloc<double>(int64_t{kSet} * kSet * kSet * kSet);
  canonical_quadruples(B, [&](int i, int j, int k, int l) {
    const am::BasisBlock bi = am::basis_block(atoms, N, i), bj = am::basis_block(atoms, N, j);
    const am::BasisBlock bk = am::basis_block(atoms, N, k), bl = am::basis_block(atoms, N, l);
    const int64_t size = int64_t{bi.size} * bj.size * bk.size * bl.size;
    if (size == 0) return;
    if (bi.set + bj.set + bk.set + bl.set > vmax)
      std::memset(blk, 0, sizeof(double) * size);
    else
      am_V0ijkl(blk, coords + 3 * bl.atom, coords + 3 * bk.atom, coords + 3 * bj.atom, coords + 3 * bi.atom,
                atoms[bl.atom], atoms[bk.atom], atoms[bj.atom], atoms[bi.atom], bl.set, bk.set, bj.set, bi.set, 0, 0, 0,
                0, 0);
    for (int p = 0; p < bi.size; ++p)
      for (int q = 0; q < bj.size; ++q)
        for (int r = 0; r < bk.size; ++r)
          for (int s = 0; s < bl.size; ++s)
            V[pair_packed(bi.first + p, bj.first + q, bk.first + r, bl.first + s)] =
                blk[s + bl.size * (r + int64_t{bk.size} * (q + int64_t{bj.size} * p))];
  });
  arena_free(blk);
}

void am_VxDnnnn_1p(const double* G, double* gradient, const double* coords, const AmEl* atoms, int N, int vmax) {
  const int B = am::block_count(N, vmax > 0);
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  constexpr int64_t kBlock = int64_t{kSet} * kSet * kSet * kSet;
  double* d = arena_alloc<double>(13 * kBlock);
  double* w = d + 12 * kBlock;
  canonical_quadruples(B, [&](int i, int j, int k, int l) {
    const am::BasisBlock bi = am::basis_block(atoms, N, i), bj = am::basis_block(atoms, N, j);
    const am::BasisBlock bk = am::basis_block(atoms, N, k), bl = am::basis_block(atoms, N, l);
    const int64_t size = int64_t{bi.size} * bj.size * bk.size * bl.size;
    if (size == 0 || bi.set + bj.set + bk.set + bl.set > vmax) return;
    if (bi.atom == bj.atom && bi.atom == bk.atom && bi.atom == bl.atom) return;
    am_V0ijkl(d, coords + 3 * bl.atom, coords + 3 * bk.atom, coords + 3 * bj.atom, coords + 3 * bi.atom, atoms[bl.atom],
              atoms[bk.atom], atoms[bj.atom], atoms[bi.atom], bl.set, bk.set, bj.set, bi.set, 1, 0, 0, 0, 0);
    double factor = 1.0;
    if (k != l) factor *= 2.0;
    if (i != j) factor *= 2.0;
    if (k != i || l != j) factor *= 2.0;
    for (int p = 0; p < bi.size; ++p)
      for (int q = 0; q < bj.size; ++q)
        for (int r = 0; r < bk.size; ++r)
          for (int s = 0; s < bl.size; ++s)
            w[s + bl.size * (r + int64_t{bk.size} * (q + int64_t{bj.size} * p))] =
                factor * G[pair_packed(bi.first + p, bj.first + q, bk.first + r, bl.first + s)];
    const int owner[4] = {bl.atom, bk.atom, bj.atom, bi.atom};
    for (int c = 0; c < 4; ++c)
      for (int x = 0; x < 3; ++x) {
        const double* a = d + (3 * c + x) * size;
        double sum = 0.0;
        for (int64_t e = 0; e < size; ++e) sum += w[e] * a[e];
        gradient[3 * owner[c] + x] += sum;
      }
  });
  arena_free(d);
}

// The one-centre-pair form of the two-electron matrices is not built: one
// line naming it instead of a silent abort.
void am_Vnn1nn_1p(double*, const double*, const AmEl*, int N) {
  if (N <= 0) return;
  stopf(" three-index AM variant not available\n");
}

void am_VxDnn1nn_1p(const double*, double*, const double*, const AmEl*, int) {
  stopf(" three-index AM variant not available\n");
}

}  // namespace qv
