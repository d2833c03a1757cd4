// The Coulomb energy of fixed MM0 charges. mm_n2_V00 sums 1/r over all
// pairs in 128 x 128 blocks so that the inner loops run over contiguous
// coordinates and charges; mm_n1_V00b adds, for listed pairs, the short-range
// part of the screened interaction (-z (1/r - P), vanishing beyond the mean
// r0) or, for a bond whose extra row has kvb < 0, -1/r. After the sums over
// the processes: screened for listed pairs, bare for the rest, none for the
// marked bonds. mm_n1_V_test compares the box-tree sum (opening 0.25, orders
// up to 16, accuracy table 2^(21/(L+1))) with the direct one.
//
// Tests: tests/models/mm/mm0/mm0_n2_coulomb_test.cpp.
#include "models/mm/mm0/mm0_n2_coulomb.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/model_hessian/box_tree.hpp"
#include "geometry/model_hessian/coulomb_sums.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_n2_pairs.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Edge of the atom blocks in mm_n2_V00; mm_n1_V_test hands the same number to mm_nbdiv when it
// lays out the box tree.
constexpr int kBlockAtoms = 128;
constexpr int kTreeOrder = 16;

// phi Q_i Q_j with the gradient G of phi with respect to j.
void add_pair(double* E, double* g, double* V, const double* Q, int i, int j, double phi, const double* G) {
  *E += Q[i] * Q[j] * phi;
  // Each atom gets the other's charge times phi, so V collects dE/dq at fixed positions.
  // mm0_n2_energy builds the charge response of the gradient from it, so a term added to E needs
  // its match in V.
  V[j] += Q[i] * phi;
  V[i] += Q[j] * phi;
  for (int k = 0; k < 3; ++k) {
    // G belongs to j and phi depends on the distance alone, so i takes the opposite sign and the
    // pair adds no net force.
    g[3 * j + k] += Q[i] * Q[j] * G[k];
    g[3 * i + k] -= Q[i] * Q[j] * G[k];
  }
}

}  // namespace

void mm_n2_V00(double* E, double* g, double* V, const double* Q, const double* xyz, int n) {
  // Rounds up so that a partial last block counts: 300 atoms give 3 blocks of 128, 128 and 44, and
  // n = 0 gives none.
  const int blocks = (n + kBlockAtoms - 1) / kBlockAtoms;
  auto size = [&](int B) { return (B + 1) * kBlockAtoms < n ? kBlockAtoms : n - B * kBlockAtoms; };
  // Every process counts the same sequence of block pairs (0,1), (0,2), (1,2) and so on, and c
  // also advances for skipped pairs. With two processes, process 0 takes the first and third of
  // these, process 1 the second.
  int64_t c = 0;
  for (int B = 0; B < blocks; ++B) {
    const int b = B * kBlockAtoms;
    for (int A = 0; A < B; ++A, ++c) {
      if (c % Nproc != Iproc) continue;
      const int a = A * kBlockAtoms;
      // The arrays are shifted to the first atom of each block, so the kernel indexes from 0.
      // Block A has another block after it and is therefore full; B may be short.
      mm_v00xnnij(E, g + 3 * a, g + 3 * b, V + a, V + b, xyz + 3 * a, xyz + 3 * b, Q + a, Q + b, size(A), size(B));
    }
    if (B % Nproc == Iproc) mm_v00xnnii(E, g + 3 * b, V + b, xyz + 3 * b, Q + b, size(B));
  }
}

void mm_n2_V00_1(double* E, double* g, double* V, const double* Q, const double* xyz, int n) {
  for (int i = 1; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    for (int j = 0; j < i; ++j) {
      double phi, G[3];
      // The coordinates of j go first so that G is the gradient with respect to j, as add_pair
      // expects; swapped, the forces would change sign.
      mm0_v0ij(&phi, G, nullptr, xyz + 3 * j, xyz + 3 * i);
      add_pair(E, g, V, Q, i, j, phi, G);
    }
  }
}

void mm_n1_V00b(double* E, double* g, double* V, const double* Q, const double* xyz, const int32_t* types,
                const int32_t* bond_atom, const int32_t* bond_kind, const int32_t* bond_start,
                const int32_t* near_atom, const int32_t* near_start, const unsigned char* block, int n) {
  const double* rows = mm0_atom_rows(block);
  const int nv = mm0_header(block)->nv;
  auto screened = [&](int i, int j) {
    const double* ri = rows + int64_t{types[i]} * mm0col::kColumns;
    const double* rj = rows + int64_t{types[j]} * mm0col::kColumns;
    // Harmonic mean of the two kA0 values: 1 and 3 give 1.5, equal values give themselves.
    const double a = 2 * ri[mm0col::kA0] * rj[mm0col::kA0] / (ri[mm0col::kA0] + rj[mm0col::kA0]);
    double phi, G[3];
    mm0_vij(&phi, G, nullptr, xyz + 3 * j, xyz + 3 * i, nv, a, 0.5 * (ri[mm0col::kR0] + rj[mm0col::kR0]), 0);
    add_pair(E, g, V, Q, i, j, phi, G);
  };
  for (int i = 0; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    for (int s = bond_start[i]; s < bond_start[i + 1]; ++s) {
      const int j = bond_atom[s];
      // A bond stands in the rows of both its atoms; keeping j < i counts it once, on the process
      // that owns the larger index.
      if (j >= i) continue;
      const unsigned char* row = bond_kind[s] != 0 ? mm0_bond_row(block, types[i], types[j], bond_kind[s]) : nullptr;
      if (row != nullptr && mm0_kvb(row) < 0) {
        double phi, G[3];
        mm0_v0ij(&phi, G, nullptr, xyz + 3 * j, xyz + 3 * i);
        // Energy, potential and gradient must all change sign together, so that this cancels the
        // bare 1/r that mm_n2_V00 adds for the same pair.
        for (double& x : G) x = -x;
        add_pair(E, g, V, Q, i, j, -phi, G);
      } else {
        screened(i, j);
      }
    }
    // The neighbour rows leave out bond partners, so no pair is corrected both here and in the
    // bond loop.
    for (int s = near_start[i]; s < near_start[i + 1]; ++s)
      if (near_atom[s] < i) screened(i, near_atom[s]);
  }
}

void mm_n1_V_test(const double* Q, const double* xyz, int n) {
  double a[kTreeOrder + 1];
  for (int L = 0; L <= kTreeOrder; ++L) {
    // 2097152 is 2^21, so L = 0 gives 2097152, L = 2 gives 128 and L = 6 gives 8.
    a[L] = std::pow(2097152.0, 1.0 / (L + 1));
    if (master) std::printf(" L=%2d a=%9.5lf\n", L, a[L]);
  }
  timer("b", '-');
  // The call without an output array just returns the number of levels, which sizes the arrays
  // below; the second call fills B. A binary tree of 3 levels has 7 boxes.
  const int levels = mm_nbdiv(nullptr, kBlockAtoms, n);
  timer("b", '+');
  const int boxes = (1 << levels) - 1, nc = mm_ncomp(kTreeOrder);
  timer("d", '-');
  int32_t* B = arena_alloc<int32_t>(boxes + levels + 1);
  int32_t* perm = arena_alloc<int32_t>(n > 0 ? n : 1);
  double* X = arena_alloc<double>(3 * int64_t{n} + 1);
  double* q = arena_alloc<double>(n + 1);
  double* rad = arena_alloc<double>(boxes);
  double* cen = arena_alloc<double>(3 * int64_t{boxes});
  double* M = arena_alloc<double>(int64_t{nc} * boxes);
  double* L = arena_alloc<double>(int64_t{nc} * boxes);
  double* G = arena_alloc<double>(3 * int64_t{n} + 1);
  double* Gt = arena_alloc<double>(3 * int64_t{n} + 1);
  double* Gd = arena_alloc<double>(3 * int64_t{n} + 1);
  mm_nbdiv(B, kBlockAtoms, n);
  // Works on a copy, because mm_xbdiv reorders the coordinates by box. The charges must follow
  // with the same perm before the box moments are formed, while xyz stays in input order for the
  // direct sum.
  for (int k = 0; k < 3 * n; ++k) X[k] = xyz[k];
  mm_xbdiv(X, perm, B, n, levels);
  a1imov(q, Q, perm, n);
  mm_rbdiv(rad, cen, X, B, levels);
  mm_dbdiv(M, cen, X, q, B, kTreeOrder, levels);
  for (int64_t k = 0; k < int64_t{nc} * boxes; ++k) L[k] = 0;
  for (int k = 0; k < 3 * n; ++k) G[k] = Gd[k] = 0;
  timer("d", '+');
  timer("U", '-');
  double Etree = 0;
  mm_b2div1(&Etree, G, L, q, X, M, 0.25, rad, cen, B, a, levels, kTreeOrder);
  // The far part pairs each box's local expansion with its own moments; the half is there because
  // an interaction of two boxes enters the expansions of both.
  Etree += 0.5 * dot(L, M, int64_t{nc} * boxes);
  timer("U", '+');
  timer("dx", '-');
  mm_d1bdiv(G, L, cen, X, q, B, kTreeOrder, levels);
  // G is in box order; perm brings it back to input order, without which the comparison with Gd
  // would mix up atoms.
  ainmov(Gt, G, perm, 3, n);
  timer("dx", '+');
  if (master) std::printf("E=%18.12lf\n", Etree);
  timer("U0", '-');
  double Edirect = 0;
  mm_v00nnii(&Edirect, Gd, xyz, Q, n);
  timer("U0", '+');
  double gn = 0, dg = 0;
  for (int k = 0; k < 3 * n; ++k) {
    gn += Gd[k] * Gd[k];
    dg += (Gt[k] - Gd[k]) * (Gt[k] - Gd[k]);
  }
  const double dE = Etree - Edirect;
  if (master) {
    std::printf("E=%18.12lf\n", Edirect);
    // The logarithm reads as bits of accuracy: a difference of 2^-20 prints -20.0, and an exact
    // match prints minus infinity.
    std::printf("dE=%17.12lf log2(dE)=%5.1lf\n", dE, std::log2(std::fabs(dE)));
    std::printf("g=%18.12lf\n", std::sqrt(gn));
    std::printf("dg=%17.12lf\n", std::sqrt(dg));
    std::fflush(stdout);
  }
  for (const char* t : {"b", "d", "U", "dx", "U0"}) timer(t, 'r');
  arena_free(B);
}

}  // namespace qv
