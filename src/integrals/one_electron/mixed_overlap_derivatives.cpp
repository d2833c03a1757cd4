// Nuclear derivatives of the overlap between two bases. The pair kernel of
// the single-basis derivatives differentiates with respect to the first
// centre j of a pair (j, i); the two-centre overlap depends on R_i - R_j
// only, so d/dR_i = -d/dR_j and functions of the two bases on the same
// atom contribute nothing. Unlike the single-basis sum, the weight is not
// symmetric: every ordered pair of atoms (j of basis1, i of basis2) counts.
// Pairs are kept as in SabNN, down to kKineticScreen of the threshold.
//
// Tests: tests/integrals/one_electron/mixed_overlap_derivatives_test.cpp
// (central differences of the contracted SabNN).
#include "integrals/one_electron/mixed_overlap_derivatives.hpp"

#include <algorithm>
#include <cstdint>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

void SabxDNN(double* g, const double* W, const BasisBlock* b1, const BasisBlock* b2, double thr) {
  timer("One-Electron Gradient", '-');
  if (master) {
    packed::check_limits("SabxDNN", b1, 1);
    packed::check_limits("SabxDNN", b2, 1);
    const int64_t N1 = b1->nbf;
    double* blk = arena_alloc<double>(std::max<int64_t>(3 * int64_t{b1->nfmax} * b2->nfmax, 1));
    for (int i = 0; i < b2->natom; ++i)
      for (int j = 0; j < b1->natom; ++j) {
        if (i == j) continue;
        const AtomicBasisBlock *aj = b1->atoms[j], *ai = b2->atoms[i];
        if (aj->nf == 0 || ai->nf == 0) continue;
        Sbbxij(blk, aj, ai, b2->xyz + 3 * j, b2->xyz + 3 * i, kKineticScreen * thr);
        const int64_t nb = int64_t{ai->nf} * aj->nf;
        for (int d = 0; d < 3; ++d) {
          double v = 0.0;
          for (int mu = 0; mu < ai->nf; ++mu) {
            const double* w = W + (b2->fatom[i] + mu) * N1 + b1->fatom[j];
            const double* s = blk + d * nb + int64_t{mu} * aj->nf;
            for (int nu = 0; nu < aj->nf; ++nu) v += w[nu] * s[nu];
          }
          g[3 * j + d] += v;
          g[3 * i + d] -= v;
        }
      }
    arena_free(blk);
  }
  timer("One-Electron Gradient", '+');
}

}  // namespace qv
