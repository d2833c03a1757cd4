// Reference one-electron matrices of the AM model over the plain or the
// doubled basis (am_basis.hpp): overlap, kinetic energy, core Hamiltonian,
// position matrices about the origin, the potential of every atom's core,
// the zeroth-order Fock matrix, and the scalar core energies (E0 plus the
// core-core repulsion Z_A Z_B / R_AB with Z = ne, and the field term
// Z_A F.R_A; the reference-density pair energies). Blocks come from the
// reference integrals (am_reference.hpp); only the lower triangle of blocks
// is computed: ket block i outer, bra block j <= i inner.
//
// Tests: tests/models/am/am_one_electron_test.cpp (blocks against the
// block integrals, packed layout, sums over atoms, translation).
#include <cmath>
#include <cstring>
#include <functional>

#include "models/am/integrals/am_basis.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using BlockFn = std::function<void(double* blk, const am::BasisBlock& bra, const am::BasisBlock& ket)>;

// Walks the lower triangle of blocks and stores (or adds) each.
void walk(double* M, const AmEl* atoms, int N, int doubled, bool add, const BlockFn& fill) {
  // The matrices are symmetric, so one visit per pair of blocks is enough. With B = 3 the (bra,
  // ket) order is (0,0), (0,1), (1,1), (0,2), (1,2), (2,2).
  const int B = am::block_count(N, doubled);
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  double* blk = arena_alloc<double>(kSet * kSet);
  for (int i = 0; i < B; ++i) {
    const am::BasisBlock ket = am::basis_block(atoms, N, i);
    for (int j = 0; j <= i; ++j) {
      const am::BasisBlock bra = am::basis_block(atoms, N, j);
      if (bra.size == 0 || ket.size == 0) continue;
      // blk is one scratch array for the whole walk and still holds the previous block here, so
      // fill has to write all bra.size * ket.size elements. The add flag concerns M alone and does
      // not clear blk.
      fill(blk, bra, ket);
      am::put_packed(M, blk, bra, ket, add);
    }
  }
  arena_free(blk);
}

const double* at(const double* coords, int a) { return coords + 3 * a; }

// Core terms of third centre k between two sets (am_Vnn_1p, steps 1-3).
void core_potential(double* blk, double* t, const double* Ri, const double* Rj, const double* Rc, AmEl ei, AmEl ej,
                    AmEl ec, int seti, int setj, AmEl ecp_switch_of) {
  // blk accumulates while t is refilled by each integral call, so the caller must start blk and
  // supply a t that holds a whole block.
  const int64_t n = int64_t{am::set_size(ei, seti)} * am::set_size(ej, setj);
  am_Vijq(t, Ri, Rj, Rc, ei, ej, ec, seti, setj, 0);
  for (int64_t i = 0; i < n; ++i) blk[i] += t[i];
  // These two terms enter only when kNcoreEl of centre c is nonzero. potential_x makes the same
  // test; change both together, or the gradient no longer belongs to this matrix.
  if (amd::get_i(ec, amd::kNcoreEl) != 0) {
    am_V0ijcc(t, Ri, Rj, Rc, ei, ej, ec, seti, setj, 0);
    for (int64_t i = 0; i < n; ++i) blk[i] += t[i];
    am_V0icjc(t, Ri, Rj, Rc, ei, ej, ec, seti, setj, 0);
    for (int64_t i = 0; i < n; ++i) blk[i] += t[i];
  }
  if (amd::get_i(ecp_switch_of, amd::kEcp) > 0)
    am_V0ijc(t, Ri, Rj, Rc, ei, ej, ec, seti, setj, 0);
  else
    am_Vijc(t, Ri, Rj, Rc, ei, ej, ec, seti, setj, 0);
  for (int64_t i = 0; i < n; ++i) blk[i] += t[i];
}

}  // namespace

void am_Snn_1p(double* S, const double* coords, const AmEl* atoms, int N, int doubled) {
  walk(S, atoms, N, doubled, false, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
    am_Sij(blk, at(coords, b.atom), at(coords, k.atom), atoms[b.atom], atoms[k.atom], b.set, k.set, 0);
  });
}

void am_Tnn_1p(double* T, const double* coords, const AmEl* atoms, int N, int doubled) {
  walk(T, atoms, N, doubled, false, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
    am_Tij(blk, at(coords, b.atom), at(coords, k.atom), atoms[b.atom], atoms[k.atom], b.set, k.set, 0);
  });
}

void am_H0nn_1p(double* H, const double* coords, const AmEl* atoms, int N) {
  walk(H, atoms, N, 0, false, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
    am_H0ij(blk, at(coords, b.atom), at(coords, k.atom), atoms[b.atom], atoms[k.atom]);
  });
}

void am_Srnn_1p(double* R, const double* coords, const AmEl* atoms, int N, int doubled) {
  const int64_t np = packed_size(am::basis_size(atoms, N, doubled));
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  double* m = arena_alloc<double>(10 * kSet * kSet);
  // Each pass evaluates the same ten arrays per block and keeps one direction, because walk stores
  // a single matrix at a time; matrix x starts at R + x * np.
  for (int x = 0; x < 3; ++x)
    walk(R + x * np, atoms, N, doubled, false, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
      const double* Ra = at(coords, b.atom);
      am_Sij(m, Ra, at(coords, k.atom), atoms[b.atom], atoms[k.atom], b.set, k.set, -1);
      const int64_t n = int64_t{b.size} * k.size;
      // Array 0 of m is the overlap and arrays 1 to 3 are first moments about the bra atom, hence
      // the shift to the origin. With Ra[x] = 2, overlap 0.5 and local moment 0.1 the element is
      // 0.1 + 2 * 0.5 = 1.1.
      for (int64_t i = 0; i < n; ++i) blk[i] = m[(1 + x) * n + i] + Ra[x] * m[i];
    });
  arena_free(m);
}

void am_Vnn_1p(double* V, const double* coords, const AmEl* atoms, int N, int doubled) {
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  double* t = arena_alloc<double>(kSet * kSet);
  walk(V, atoms, N, doubled, true, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
    // core_potential only adds, so the leftovers of the previous block are cleared first. The
    // finished sum is then added to V, which the caller must have initialised.
    std::memset(blk, 0, sizeof(double) * b.size * k.size);
    for (int c = 0; c < N; ++c)
      core_potential(blk, t, at(coords, b.atom), at(coords, k.atom), at(coords, c), atoms[b.atom], atoms[k.atom],
                     atoms[c], b.set, k.set, atoms[k.atom]);
  });
  arena_free(t);
}

void am_F0nn_1p(double* F, const double* coords, const AmEl* atoms, int allThird, int N, int doubled, double x) {
  constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
  double* t = arena_alloc<double>(kSet * kSet);
  walk(F, atoms, N, doubled, false, [&](double* blk, const am::BasisBlock& b, const am::BasisBlock& k) {
    const double *Rb = at(coords, b.atom), *Rk = at(coords, k.atom);
    const int64_t n = int64_t{b.size} * k.size;
    // This call starts the block and the third-centre terms add to it, so it has to come first.
    am_Tij(blk, Rb, Rk, atoms[b.atom], atoms[k.atom], b.set, k.set, 0);
    auto third = [&](int c) {
      am_F0ijk(t, Rb, Rk, at(coords, c), atoms[b.atom], atoms[k.atom], x, atoms[c], b.set, k.set, 0);
      for (int64_t i = 0; i < n; ++i) blk[i] += t[i];
    };
    // For three atoms without allThird, a block on atom 0 alone sums centres 0, 1 and 2, while a
    // block between atoms 0 and 1 sums just 0 and 1. The else branch has two different atoms, so
    // no centre is counted twice.
    if (allThird || b.atom == k.atom) {
      for (int c = 0; c < N; ++c) third(c);
    } else {
      third(b.atom);
      third(k.atom);
    }
  });
  arena_free(t);
}

void am_Uqq(double* out, const double* Ra, const double* Rb, AmEl ea, AmEl eb, int deriv) {
  const double d[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double zz = double(amd::get_i(ea, amd::kNeTot)) * amd::get_i(eb, amd::kNeTot);
  if (!deriv) {
    out[0] = zz / r;
    return;
  }
  // The derivative by Rb is the negative of this one. For charges 1 and 6 with d = (2, 0, 0) the
  // energy is 3 and the gradient (-1.5, 0, 0).
  for (int x = 0; x < 3; ++x) out[x] = -zz * d[x] / (r * r * r);
}

void am_Uqq_1p(double* E, const double* coords, const double* field, const AmEl* atoms, int N) {
  double e = 0.0;
  for (int a = 0; a < N; ++a) {
    e += amd::get_d(atoms[a], amd::kE0);
    // Stopping before a counts each pair once and keeps an atom from meeting itself, where r would
    // be zero.
    for (int b = 0; b < a; ++b) {
      double u;
      am_Uqq(&u, at(coords, a), at(coords, b), atoms[a], atoms[b], 0);
      e += u;
    }
    if (field) {
      const double* R = at(coords, a);
      e += amd::get_i(atoms[a], amd::kNeTot) * (field[0] * R[0] + field[1] * R[1] + field[2] * R[2]);
    }
  }
  *E = e;
}

// Subtracts from the value already in E, so am_Uqq_1p, which overwrites E, has to run before it.
void am_V0qq_1p(double* E, const double* coords, const AmEl* atoms, int N, double x) {
  for (int a = 0; a < N; ++a)
    for (int b = 0; b <= a; ++b) {
      double v;
      // For a == b both positions are the same pointer, and am_V00 recognises an atom's own term
      // by that pointer equality and halves it. Passing a copy of the coordinates would lose the
      // factor 1/2.
      am_V00(&v, at(coords, b), at(coords, a), atoms[b], atoms[a], 0, x);
      *E -= v;
    }
}

}  // namespace qv
