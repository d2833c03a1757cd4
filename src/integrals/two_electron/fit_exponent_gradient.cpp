// Fit-exponent and fit-coefficient derivatives of the two-centre sum (every
// fit atom against every fit atom, the differentiated atom's block of W
// doubled, so that the diagonal blocks count both sides) and of the
// three-index sum (atom pairs B <= A against every fit atom, each unordered
// orbital pair once).
//
// Tests: tests/integrals/two_electron/fit_exponent_gradient_test.cpp.
#include "integrals/two_electron/fit_exponent_gradient.hpp"

#include <algorithm>

#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/whole_atom_three_index.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::pair_index;
using two_electron::tri;

// Starting at 1 keeps the scratch sizes derived from this above zero even when no atom carries a
// function.
int largest_functions(const BasisBlock* b) {
  int m = 1;
  for (int a = 0; a < b->natom; ++a) m = std::max(m, b->atoms[a]->nf);
  return m;
}

}  // namespace

void Vbb1DNN(const BasisBlock* fit, const double* W, double* g, double* P, double x) {
  (void)x;
  // Nothing is reduced or broadcast here, so g and P are complete on the master as soon as the
  // loops end.
  if (!master) return;
  const int nat = fit->natom, mf = largest_functions(fit);
  double* block = arena_alloc<double>(int64_t{mf} * mf);
  int64_t g_at = 0, p_at = 0;
  for (int b = 0; b < nat; ++b) {
    const AtomicBasisBlock* Bb = atom_block(fit, b);
    // Skipping before the offsets move is harmless, because an atom with np = 0 would advance g_at
    // and p_at by zero.
    if (Bb->np == 0) continue;
    PrimitivePair* list_b = nullptr;
    prodb(&list_b, centre(fit, b), Bb);
    for (int i = 0; i < nat; ++i) {
      const AtomicBasisBlock* Bi = atom_block(fit, i);
      if (Bi->np == 0) continue;
      PrimitivePair* list_i = nullptr;
      prodb(&list_i, centre(fit, i), Bi);
      // The block is row-major, with b's functions as rows and i's as columns. Both orders of an
      // atom pair are visited, so (r, c) may fall in either triangle of W: functions 2 and 5 share
      // the packed element 5*6/2 + 2 = 17 whichever comes first. Only atom b's parameters are
      // differentiated in one pass, and i's turn comes when it is the outer atom.
      for (int r = 0; r < Bb->nf; ++r)
        for (int c = 0; c < Bi->nf; ++c)
          block[int64_t{r} * Bi->nf + c] = 2.0 * W[pair_index(fit->fatom[b] + r, fit->fatom[i] + c)];
      Vbib1jD(g + g_at, P + p_at, block, list_i, list_b, Bi, Bb);
      arena_free(list_i);
    }
    arena_free(list_b);
    // The offsets move only after every i has added to atom b's slots. An atom with np = 3 and ns
    // = 2 takes 3 places in g and 6 in P.
    g_at += Bb->np;
    p_at += int64_t{Bb->np} * Bb->ns;
  }
  arena_free(block);
}

double Va1bbDMNN(const BasisBlock* basis, const BasisBlock* fit, const double* M, double* g, double* P, double thr) {
  // The test precedes the timer start, so a refused run leaves no timer open. The loops below
  // neither split the work nor sum results over processes.
  if (Nproc > 1)
    stopf("\n Va1bbDMNN: the fit-exponent derivatives run on one process, not %d\n", Nproc);
  timer("Coulomb-type Integrals", '-');
  const int nat = basis->natom;
  const int64_t nfit = fit->nbf;
  const int mo = largest_functions(basis), mf = largest_functions(fit);
  double* work = arena_alloc<double>(int64_t{mf} * mo * mo);
  for (int a = 0; a < nat; ++a)
    for (int b = 0; b <= a; ++b) {
      const AtomicBasisBlock *A = atom_block(basis, a), *B = atom_block(basis, b);
      if (A->np == 0 || B->np == 0) continue;
      PrimitivePair* list = nullptr;
      int32_t count = 0;
      // B is passed before A, and Va1kbbijD below takes them in the same order. The rows of work
      // match this, with B's function i running faster than A's function t.
      prodbb(&list, &count, centre(basis, b), centre(basis, a), B, A, thr);
      if (count == 0) continue;
      // Each orbital pair contributes to every fit primitive, so the offsets restart from zero for
      // each pair list.
      int64_t g_at = 0, p_at = 0;
      for (int k = 0; k < fit->natom; ++k) {
        const AtomicBasisBlock* K = atom_block(fit, k);
        const int nK = K->nf;
        if (K->np > 0) {
          for (int t = 0; t < A->nf; ++t)
            for (int i = 0; i < B->nf; ++i) {
              double* row = work + (int64_t{t} * B->nf + i) * nK;
              const int64_t tt = basis->fatom[a] + t, ii = basis->fatom[b] + i;
              // On a diagonal pair (a = b) the elements with t < i repeat those with t > i, so
              // they are zeroed to count each pair once. The clear is also needed because work
              // still holds the previous block. With the atom's first function at 4, t = 1 and i =
              // 0 read row 5*6/2 + 4 = 19 of M, while t = 0 and i = 1 give zeros.
              if (tt >= ii)
                copy(row, M + (tri(tt) + ii) * nfit + fit->fatom[k], nK);
              else
                clear(row, nK, 0.0);
            }
          PrimitivePair* list_k = nullptr;
          prodb(&list_k, centre(fit, k), K);
          Va1kbbijD(g + g_at, P + p_at, work, list_k, list, count, K, B, A);
          arena_free(list_k);
        }
        // The advance stands outside the np test so that the offsets follow the atom order for
        // every k.
        g_at += K->np;
        p_at += int64_t{K->np} * K->ns;
      }
      arena_free(list);
    }
  arena_free(work);
  return timer("Coulomb-type Integrals", '+');
}

}  // namespace qv
