// Gradients of the AM reference one-electron matrices contracted with a
// weight matrix, the electronic moments, and the gradients of the core
// energies. Weights are full-sum over both triangles of the packed W: a
// block between two different basis blocks stands for itself and its
// transpose (factor 2). No derivative matrix is formed: each block's
// derivative arrays are dotted with the block of W at once.
//
// Tests: tests/models/am/am_one_electron_gradients_test.cpp (central
// differences of sum W M, translation, one-atom edge cases, moments).
#include <cstring>

#include "models/am/integrals/am_basis.hpp"
#include "models/am/integrals/am_gradients.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Shells l = 0 .. kMaxL with 2l + 1 functions each add up to (kMaxL + 1)^2, the largest size of
// one set; kMaxL = 2 would give 1 + 3 + 5 = 9.
constexpr int kSet = (amd::kMaxL + 1) * (amd::kMaxL + 1);
constexpr int64_t kBlock = int64_t{kSet} * kSet;

const double* at(const double* coords, int a) { return coords + 3 * a; }

// Walks the lower triangle of blocks with the block of W (bra fastest).
template <class Visit>
void walk_weights(const double* W, const AmEl* atoms, int N, int doubled, Visit visit) {
  const int B = am::block_count(N, doubled);
  double* w = arena_alloc<double>(kBlock);
  for (int i = 0; i < B; ++i) {
    const am::BasisBlock ket = am::basis_block(atoms, N, i);
    for (int j = 0; j <= i; ++j) {
      const am::BasisBlock bra = am::basis_block(atoms, N, j);
      if (bra.size == 0 || ket.size == 0) continue;
      // A diagonal block is copied as a full square, so both of its triangles are in w and it
      // counts once. A block with i != j is visited once but stands for two mirror images, which
      // the visitor makes up for with a factor 2.
      for (int q = 0; q < ket.size; ++q)
        for (int p = 0; p < bra.size; ++p) w[p + bra.size * q] = W[packed_index(ket.first + q, bra.first + p)];
      // w is overwritten for the next block, so a visitor must finish with it before returning.
      visit(w, bra, ket, i != j);
    }
  }
  arena_free(w);
}

// Six arrays of the potential terms of third centre k (am_Vnn_1p's terms).
void potential_x(double* out, double* t, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej,
                 AmEl ek, int seti, int setj, AmEl ecp_switch_of) {
  // The six arrays are three derivatives by centre i followed by three by centre j, and one loop
  // adds them all. The derivative by centre k is left to add_three.
  const int64_t n = 6 * int64_t{am::set_size(ei, seti)} * am::set_size(ej, setj);
  // The first term goes straight into out, replacing what the previous centre left there; the
  // later terms pass through t and are added.
  am_Vijq(out, Ri, Rj, Rk, ei, ej, ek, seti, setj, 1);
  auto add = [&] {
    for (int64_t e = 0; e < n; ++e) out[e] += t[e];
  };
  if (amd::get_i(ek, amd::kNcoreEl) != 0) {
    am_V0ijcc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, 1);
    add();
    am_V0icjc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, 1);
    add();
  }
  if (amd::get_i(ecp_switch_of, amd::kEcp) > 0)
    am_V0ijc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, 1);
  else
    am_Vijc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, 1);
  add();
}

// Adds the third-centre contraction of six arrays: d_a, d_b and -(d_a + d_b).
void add_three(double* gradient, const double* w, const double* d, int64_t size, int a, int b, int k) {
  // Moving all three centres together leaves the integral unchanged, so the derivative by k is
  // minus the sum of the other two. With da = 0.3 and db = -0.1, centre k gets -0.2 and the three
  // shares add up to zero. When k is the same atom as a, that atom ends with -db, which is correct
  // because the updates accumulate.
  for (int x = 0; x < 3; ++x) {
    const double da = dotseq(w, d + x * size, size), db = dotseq(w, d + (3 + x) * size, size);
    gradient[3 * a + x] += da;
    gradient[3 * b + x] += db;
    gradient[3 * k + x] -= da + db;
  }
}

// Overlap and kinetic energy: two-centre arrays by the bra centre.
template <class Kernel>
void two_centre_x(const double* W, double* gradient, const AmEl* atoms, int N, int doubled, bool skip_one_atom,
                  Kernel kernel) {
  double* d = arena_alloc<double>(3 * kBlock);
  walk_weights(W, atoms, N, doubled, [&](const double* w, const am::BasisBlock& bra, const am::BasisBlock& ket, bool) {
    // A block on one atom does not change when the atom moves. Skipping it saves the kernel call;
    // without the skip, v is added to and subtracted from the same atom and cancels.
    if (skip_one_atom && bra.atom == ket.atom) return;
    const int64_t size = int64_t{bra.size} * ket.size;
    kernel(d, bra, ket);
    for (int x = 0; x < 3; ++x) {
      // The factor 2 needs no test for i != j: a diagonal block lies on one atom, where the two
      // updates below cancel.
      const double v = 2.0 * dotseq(w, d + x * size, size);
      gradient[3 * bra.atom + x] += v;
      gradient[3 * ket.atom + x] -= v;
    }
  });
  arena_free(d);
}

}  // namespace

void am_SxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled) {
  two_centre_x(W, gradient, atoms, N, doubled, true, [&](double* d, const am::BasisBlock& b, const am::BasisBlock& k) {
    am_Sij(d, at(coords, b.atom), at(coords, k.atom), atoms[b.atom], atoms[k.atom], b.set, k.set, 1);
  });
}

void am_TxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled) {
  two_centre_x(W, gradient, atoms, N, doubled, false, [&](double* d, const am::BasisBlock& b, const am::BasisBlock& k) {
    am_Tij(d, at(coords, b.atom), at(coords, k.atom), atoms[b.atom], atoms[k.atom], b.set, k.set, 1);
  });
}

void am_VxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled) {
  // One allocation holds the six derivative arrays d, the six scratch arrays t and the weight
  // block w2, so freeing d releases all three.
  double* d = arena_alloc<double>(12 * kBlock + kBlock);
  double* t = d + 6 * kBlock;
  double* w2 = t + 6 * kBlock;
  walk_weights(W, atoms, N, doubled,
               [&](const double* w, const am::BasisBlock& bra, const am::BasisBlock& ket, bool off) {
                 const int64_t size = int64_t{bra.size} * ket.size;
                 // The mirror factor goes into the weights once per block, since add_three applies
                 // no factor of its own and w2 serves every centre k.
                 for (int64_t e = 0; e < size; ++e) w2[e] = off ? 2.0 * w[e] : w[e];
                 for (int k = 0; k < N; ++k) {
                   // With all three centres on one atom the contributions cancel, so the integrals
                   // are not computed. A centre k on just one of the two atoms still has to be
                   // counted.
                   if (k == bra.atom && k == ket.atom) continue;
                   potential_x(d, t, at(coords, bra.atom), at(coords, ket.atom), at(coords, k), atoms[bra.atom],
                               atoms[ket.atom], atoms[k], bra.set, ket.set, atoms[ket.atom]);
                   add_three(gradient, w2, d, size, bra.atom, ket.atom, k);
                 }
               });
  arena_free(d);
}

void am_F0xDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int allThird, int N,
                  double x, int doubled) {
  double* d = arena_alloc<double>(6 * kBlock + kBlock);
  double* w2 = d + 6 * kBlock;
  walk_weights(W, atoms, N, doubled,
               [&](const double* w, const am::BasisBlock& bra, const am::BasisBlock& ket, bool off) {
                 const int a = bra.atom, b = ket.atom;
                 const int64_t size = int64_t{bra.size} * ket.size;
                 for (int64_t e = 0; e < size; ++e) w2[e] = off ? 2.0 * w[e] : w[e];
                 // d first holds the three kinetic arrays and is then overwritten by the six
                 // arrays of each third centre, so the kinetic part must be contracted before
                 // third is called. A one-atom kinetic block has no gradient.
                 if (a != b) {
                   am_Tij(d, at(coords, a), at(coords, b), atoms[a], atoms[b], bra.set, ket.set, 1);
                   for (int c = 0; c < 3; ++c) {
                     const double v = dotseq(w2, d + c * size, size);
                     gradient[3 * a + c] += v;
                     gradient[3 * b + c] -= v;
                   }
                 }
                 auto third = [&](int k) {
                   am_F0ijk(d, at(coords, a), at(coords, b), at(coords, k), atoms[a], atoms[b], x, atoms[k], bra.set,
                            ket.set, 1);
                   add_three(gradient, w2, d, size, a, b, k);
                 };
                 // The set of third centres has to match am_F0nn_1p for the same allThird, or this
                 // is the gradient of a different matrix.
                 if (allThird || a == b) {
                   for (int k = 0; k < N; ++k)
                     if (!(k == a && k == b)) third(k);
                 } else {
                   third(a);
                   third(b);
                 }
               });
  arena_free(d);
}

void am_SrDnn_1p(const double* W, double* moments, const double* coords, const AmEl* atoms, int N, int doubled,
                 int allBlocks) {
  double* m = arena_alloc<double>(10 * kBlock);
  walk_weights(W, atoms, N, doubled,
               [&](const double* w, const am::BasisBlock& bra, const am::BasisBlock& ket, bool off) {
                 // The test compares atoms, not block indices. In the doubled basis the two orders
                 // can differ: an occupied block of a later atom comes before a virtual block of
                 // an earlier one.
                 if (!allBlocks && bra.atom < ket.atom) return;
                 const double* A = at(coords, bra.atom);
                 const int64_t size = int64_t{bra.size} * ket.size;
                 am_Sij(m, A, at(coords, ket.atom), atoms[bra.atom], atoms[ket.atom], bra.set, ket.set, -1);
                 double v[10];
                 for (int c = 0; c < 10; ++c) v[c] = (off ? 2.0 : 1.0) * dotseq(w, m + c * size, size);
                 // v[0] is the weighted overlap, v[1] to v[3] the first and v[4] to v[9] the
                 // second moments about A; the lines below expand x = (x - A) + A to move them to
                 // the origin. With A[0] = 1, v[0] = 2, v[1] = 0.5 and v[4] = 0.3, the xx moment
                 // drops by 0.3 + 2 * 0.5 + 2 = 3.3.
                 moments[0] -= v[1] + A[0] * v[0];
                 moments[1] -= v[2] + A[1] * v[0];
                 moments[2] -= v[3] + A[2] * v[0];
                 moments[3] -= v[4] + 2 * A[0] * v[1] + A[0] * A[0] * v[0];
                 moments[4] -= v[5] + 2 * A[1] * v[2] + A[1] * A[1] * v[0];
                 moments[5] -= v[6] + 2 * A[2] * v[3] + A[2] * A[2] * v[0];
                 moments[6] -= v[7] + A[1] * v[1] + A[0] * v[2] + A[0] * A[1] * v[0];
                 moments[7] -= v[8] + A[2] * v[1] + A[0] * v[3] + A[0] * A[2] * v[0];
                 moments[8] -= v[9] + A[2] * v[2] + A[1] * v[3] + A[1] * A[2] * v[0];
               });
  arena_free(m);
}

void am_Uxqq_1p(double* gradient, double* moments, const double* coords, const double* field, const AmEl* atoms,
                int N) {
  if (moments) {
    // am_SrDnn_1p subtracts the electronic part from the same nine values, so it has to run after
    // this call, which clears them.
    std::memset(moments, 0, 9 * sizeof(double));
    for (int a = 0; a < N; ++a) {
      const double Z = amd::get_i(atoms[a], amd::kNeTot);
      const double* R = at(coords, a);
      const double v[9] = {R[0],        R[1],        R[2],        R[0] * R[0], R[1] * R[1],
                           R[2] * R[2], R[0] * R[1], R[0] * R[2], R[1] * R[2]};
      for (int c = 0; c < 9; ++c) moments[c] += Z * v[c];
    }
  }
  // The other gradient functions here add to the array, so when they share it this one must run
  // first.
  if (N > 0) std::memset(gradient, 0, 3 * sizeof(double) * N);
  if (moments && field)
    for (int a = 0; a < N; ++a)
      for (int c = 0; c < 3; ++c) gradient[3 * a + c] += amd::get_i(atoms[a], amd::kNeTot) * field[c];
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) {
      double d[3];
      // d is the derivative by the first position passed, here atom b, so b takes +d and a takes
      // -d.
      am_Uqq(d, at(coords, b), at(coords, a), atoms[b], atoms[a], 1);
      for (int c = 0; c < 3; ++c) {
        gradient[3 * b + c] += d[c];
        gradient[3 * a + c] -= d[c];
      }
    }
}

// The signs are opposite to those in am_Uxqq_1p because am_V0qq_1p subtracts the pair energies
// from E. Its a == b terms do not depend on the positions and are left out here.
void am_V0xqq_1p(double* gradient, const double* coords, const AmEl* atoms, int N, double x) {
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) {
      double d[3];
      am_V00(d, at(coords, b), at(coords, a), atoms[b], atoms[a], 1, x);
      for (int c = 0; c < 3; ++c) {
        gradient[3 * b + c] -= d[c];
        gradient[3 * a + c] += d[c];
      }
    }
}

}  // namespace qv
