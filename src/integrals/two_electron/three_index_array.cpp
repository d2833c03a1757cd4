// Atom pairs B <= A (so nu on A, mu on B in the packed pair order) against
// every fit atom, each shell triple block placed as it comes from add_VLLL.
//
// Tests: tests/integrals/two_electron/three_index_array_test.cpp.
#include "integrals/two_electron/three_index_array.hpp"

#include <algorithm>

#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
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
using two_electron::degree_offset;
using two_electron::kClassSlots;
using two_electron::tri;

}  // namespace

// Lists for an atom pair are built once and reused over all fit atoms. Each atom triple fills one
// dense block [A function][B function][fit function], class by class, which is then cut into rows
// of the packed output. The basis and the fit set must list the same atoms in the same order,
// because one atom count and one index serve both.
double VabbMNN(const BasisBlock* basis, const BasisBlock* fit, double* out, double tau) {
  if (Nproc > 1) stopf("\n VabbMNN: the in-memory three-index integrals run on one process, not %d\n", Nproc);
  timer("Coulomb-type Integrals", '-');
  const int nat = basis->natom;
  const int64_t nfit = fit->nbf, n = basis->nbf;
  clear(out, nfit * tri(n), 0.0);
  int nomax = 0, nfmax = 0;
  for (int a = 0; a < nat; ++a) {
    nomax = std::max(nomax, basis->atoms[a]->nf);
    nfmax = std::max(nfmax, fit->atoms[a]->nf);
  }
  double* block = arena_alloc<double>(std::max<int64_t>(1, int64_t{nomax} * nomax * nfmax));
  PrimitivePair** pairs = arena_alloc<PrimitivePair*>(kClassSlots);
  int32_t* pair_counts = arena_alloc<int32_t>(kClassSlots);
  PrimitivePair** fits = arena_alloc<PrimitivePair*>(fit->lmax + 2);
  int32_t* fit_counts = arena_alloc<int32_t>(fit->lmax + 1);
  for (int a = 0; a < nat; ++a)
    for (int b = 0; b <= a; ++b) {
      const AtomicBasisBlock *A = atom_block(basis, a), *B = atom_block(basis, b);
      if (A->ns == 0 || B->ns == 0) continue;
      setdbbLL(pairs, pair_counts, A, B, centre(basis, a), centre(basis, b), tau, 0, 1);
      // A null first list means no primitive pair is left for these atoms; their integrals keep
      // the zeros set at the start, and there is no list to free.
      if (pairs[0] == nullptr) continue;
      prodbbLL(pairs, pair_counts, A, B, centre(basis, a), centre(basis, b));
      for (int k = 0; k < nat; ++k) {
        const AtomicBasisBlock* K = atom_block(fit, k);
        if (K->ns == 0) continue;
        setdbL(fits, fit_counts, K, centre(fit, k), 1);
        prodbL(fits, fit_counts, K, centre(fit, k));
        const int nA = A->nf, nB = B->nf, nK = K->nf;
        // Classes without pairs or shells are skipped below, yet the whole block is copied out, so
        // values of the previous triple would leak into the result without this.
        clear(block, int64_t{nA} * nB * nK, 0.0);
        for (int la = 0; la <= A->lmax; ++la)
          for (int lb = 0; lb <= B->lmax; ++lb) {
            // The class slot counts B's degree in tens and A's in units: la = 1, lb = 2 gives slot
            // 21.
            const int slot = 10 * lb + la, sA = A->nsl[la], sB = B->nsl[lb];
            if (pair_counts[slot] == 0 || sA == 0 || sB == 0) continue;
            for (int lk = 0; lk <= K->lmax; ++lk) {
              const int sK = K->nsl[lk];
              if (sK == 0 || fit_counts[lk] == 0) continue;
              const int na = 2 * la + 1, nb = 2 * lb + 1, nk = 2 * lk + 1;
              // With 2, 3 and 1 shells of degrees la = 1, lb = 0 and lk = 2 this is 2 * 3 * 1 * 3
              // * 1 * 5 = 90 doubles.
              double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
              add_VLLL(kernel, fits[lk], pairs[slot], K, A, B, centre(basis, a), centre(basis, b), Threshold(tau),
                       fit_counts[lk], pair_counts[slot], lk, la, lb);
              // Every triple moves: nothing of the result is screened.
              mov_VLLL(block, kernel, nK, nB, nA, degree_offset(K, lk), -1.0, degree_offset(B, lb),
                       degree_offset(A, la), nk, nb, na, sK, sB, sA);
              arena_free(kernel);
            }
          }
        arena_free(fits[0]);
        for (int i = 0; i < nA; ++i) {
          const int64_t nu = basis->fatom[a] + i;
          // On one atom the block holds both orders of a function pair, and j <= i keeps mu <= nu;
          // three functions give 6 rows instead of 9.
          for (int j = 0; j < (b == a ? i + 1 : nB); ++j) {
            const int64_t mu = basis->fatom[b] + j;
            // For nu = 3, mu = 1, nfit = 20 and a fit atom starting at function 5, the row lands
            // at (6 + 1) * 20 + 5 = 145.
            copy(out + (tri(nu) + mu) * nfit + fit->fatom[k], block + (int64_t{i} * nB + j) * nK, nK);
          }
        }
      }
      arena_free(pairs[0]);
    }
  arena_free(block);
  return timer("Coulomb-type Integrals", '+');
}

}  // namespace qv
