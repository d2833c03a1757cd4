// Placement of atom-pair blocks in packed matrices.
//
// Tests: through the drivers (tests/integrals/one_electron/).
#include "integrals/one_electron/packed_blocks.hpp"

#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv::packed {

// Moves rectangular atom-pair blocks into and out of packed lower-triangle matrices, and stops a
// driver whose basis exceeds the pair limits. put stores just the elements with row >= column;
// take rebuilds both triangles, reading the mirrored element above the diagonal and turning its
// sign for antisymmetric matrices. The limit check tests 2 lmax + extra, the highest pair degree
// in the basis, and names the first atom that reaches lmax.
void check_limits(const char* who, const BasisBlock* basis, int extra) {
  int lmax = -1, atom = -1;
  for (int a = 0; a < basis->natom; ++a)
    if (basis->atoms[a]->lmax > lmax) {
      lmax = basis->atoms[a]->lmax;
      atom = a;
    }
  if (lmax > kPairMaxL) stopf("\n %s: shell l = %d on atom %d exceeds %d\n", who, lmax, atom + 1, kPairMaxL);
  if (2 * lmax + extra > kPairMaxDegree)
    stopf("\n %s: pair degree %d on atom %d exceeds %d\n", who, 2 * lmax + extra, atom + 1, kPairMaxDegree);
}

void put(double* out, const double* blk, int r0, int nr, int c0, int nc, bool anti, bool add) {
  for (int i = 0; i < nr; ++i) {
    const int64_t mu = r0 + i;
    double* row = out + packed_size(mu);
    for (int j = 0; j < nc; ++j) {
      const int64_t nu = c0 + j;
      // Columns ascend, so the rest of the row is above the diagonal too: with r0 = c0 = 3, row 4
      // stores columns 3 and 4, at 13 and 14.
      if (nu > mu) break;
      const double v = anti && nu == mu ? 0.0 : blk[int64_t{i} * nc + j];
      if (add)
        row[nu] += v;
      else
        row[nu] = v;
    }
  }
}

void take(const double* in, double* blk, int r0, int nr, int c0, int nc, bool anti) {
  for (int i = 0; i < nr; ++i) {
    const int64_t mu = r0 + i;
    for (int j = 0; j < nc; ++j) {
      const int64_t nu = c0 + j;
      double v;
      if (nu <= mu)
        v = anti && nu == mu ? 0.0 : in[packed_size(mu) + nu];
      else
        v = anti ? -in[packed_size(nu) + mu] : in[packed_size(nu) + mu];
      blk[int64_t{i} * nc + j] = v;
    }
  }
}

}  // namespace qv::packed
