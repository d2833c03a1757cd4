// Two-centre Coulomb blocks of two atoms, one pair of degrees at a time:
// add_VLL gives every shell pair of the two degrees in kernel order (value,
// then the separation derivatives d/dX, X = A - B, so d/dA), and mov_VLL
// puts the wanted terms in place. Placement is plain index arithmetic; the
// tests compare it with element-by-element loops.
//
// Tests: tests/integrals/two_electron/fit_metric_test.cpp.
#include "integrals/two_electron/two_centre_blocks.hpp"

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/two_centre.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Terms 0 (value) and 1 .. 3 (first derivatives) of add_VLL.
void two_centre(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, PrimitivePair* const* data_A,
                PrimitivePair* const* data_B, const int32_t* counts_A, double omega2, const int32_t* counts_B, int mode,
                int order) {
  // With order 1 the kernel still delivers the value ahead of the three derivatives, so terms is 4
  // and first is 1: the value is computed but not placed, and out holds three matrices. With order
  // 0 both reduce to the single value matrix.
  const int nA = A->nf, nB = B->nf, terms = order == 0 ? 1 : 4, first = order == 0 ? 0 : 1;
  // Clearing comes before the early return and the skips below, since degree pairs without shells
  // or list entries are never written and must read as zero. Earlier contents of out are lost, not
  // added to.
  clear(out, int64_t{terms - first} * nA * nB, 0.0);
  if (nA == 0 || nB == 0) return;
  for (int lB = 0; lB <= B->lmax; ++lB) {
    const int sB = B->nsl[lB];
    if (sB == 0 || counts_B[lB] == 0) continue;
    for (int lA = 0; lA <= A->lmax; ++lA) {
      const int sA = A->nsl[lA];
      if (sA == 0 || counts_A[lA] == 0) continue;
      const int rc = 2 * lA + 1, cc = 2 * lB + 1;
      // Holds one degree pair, all terms of every shell pair; it is released before the next pair
      // is allocated.
      double* k = arena_alloc<double>(int64_t{sA} * sB * terms * rc * cc);
      add_VLL(k, data_A[lA], data_B[lB], A, B, mode, Omega2(omega2), counts_A[lA], counts_B[lB], order, lA, lB);
      // The two fshell lookups give the row and column where the degree's first shell starts; its
      // other shells follow without gaps, so one offset per side is enough.
      mov_VLL(out, k, nA, nB, A->fshell[A->fsl[lA]], B->fshell[B->fsl[lB]], rc, cc, sA, sB, first, terms - first);
      arena_free(k);
    }
  }
}

}  // namespace

void add_Vff(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, PrimitivePair* const* data_A,
             PrimitivePair* const* data_B, const int32_t* counts_A, double omega2, const int32_t* counts_B, int mode) {
  two_centre(out, A, B, data_A, data_B, counts_A, omega2, counts_B, mode, 0);
}

void add_Vffx(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, PrimitivePair* const* data_A,
              PrimitivePair* const* data_B, const int32_t* counts_A, double omega2, const int32_t* counts_B, int mode) {
  two_centre(out, A, B, data_A, data_B, counts_A, omega2, counts_B, mode, 1);
}

void mov_VLL(double* dst, const double* src, int rows, int columns, int row0, int col0, int rc, int cc, int rs,
             int cs, int first, int count) {
  // Source blocks are stepped by total, not count, because the skipped leading terms still occupy
  // space. With first 1, count 3, rs 2, rc 3 and cc 5, shell pair c = 1, r = 0 and term k = 2
  // starts at (2 * 4 + 2) * 15 = 150 and goes to matrix 1 of dst.
  const int64_t block = int64_t{rc} * cc, total = first + count, matrix = int64_t{rows} * columns;
  for (int c = 0; c < cs; ++c)
    for (int r = 0; r < rs; ++r)
      for (int k = first; k < total; ++k)
        mov_vij(dst + (k - first) * matrix, src + ((int64_t{c} * rs + r) * total + k) * block, rows, row0 + r * rc,
                col0 + c * cc, rc, cc);
}

void mov_vij(double* dst, const double* src, int64_t stride, int64_t offset, int col0, int width, int height) {
  // The source is packed, while the destination advances one full column of stride elements per
  // run, so offset + width must not exceed stride.
  for (int i = 0; i < height; ++i) copy(dst + offset + (col0 + i) * stride, src + int64_t{i} * width, width);
}

void mov_V0LL(double* dst, const double* src, int stride, int lead, int columns, int64_t base, int row0, int col0,
              int rc, int cc, int rs, int cs) {
  const int64_t block = int64_t{rc} * cc;
  for (int c = 0; c < cs; ++c)
    for (int r = 0; r < rs; ++r)
      mov_v0ij(dst, src + (int64_t{c} * rs + r) * block, stride, lead, base, row0 + r * rc, columns, col0 + c * cc, rc,
               cc);
}

void mov_v0ij(double* dst, const double* src, int stride, int lead, int64_t offset, int row0, int, int col0, int width,
              int height) {
  for (int k = 0; k < height; ++k) {
    // Both row and column steps are scaled by stride. For stride 4, lead 10, row0 2 and column 3
    // the run starts at offset + 8 + 120, and its rows then lie 4 apart.
    double* column = dst + offset + int64_t{stride} * row0 + int64_t{lead} * stride * (col0 + k);
    const double* run = src + int64_t{k} * width;
    // With one value per element the rows are contiguous and a block copy gives the same result as
    // the loop.
    if (stride == 1) {
      copy(column, run, width);
    } else {
      for (int m = 0; m < width; ++m) column[int64_t{stride} * m] = run[m];
    }
  }
}

}  // namespace qv
