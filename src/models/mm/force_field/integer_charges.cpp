// Integer charges by level filling: with every eta >= 0 the greedy filling
// minimises sum_i chi_i z_i + eta_i z_i (z_i - 1)/2 over integer z_i in
// [nq_i, mq_i] with sum z_i = Qtot. Equal levels at the boundary go in the
// order of ivsort.
// Tests: tests/models/mm/force_field/integer_charges_test.cpp.
#include "models/mm/force_field/integer_charges.hpp"

#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"

namespace qv {

int mm_ne(double* Z, const double* chi, const double* eta, const int32_t* atom_type, const MmData* b, int N,
          int Qtot) {
  int64_t fill = -int64_t{Qtot}, levels = 0;
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    const int mq = mm_icol(b, mmb::qa, r, mmc::qa_mq), nq = mm_icol(b, mmb::qa, r, mmc::qa_nq);
    if (mq < nq) return 2;
    fill += mq;
    levels += mq - nq;
  }
  if (fill < 0 || fill > levels) return 1;
  double* e = arena_alloc<double>(levels + 1);
  int32_t* idx = arena_alloc<int32_t>(2 * levels + 2);
  int32_t* tmp = idx + levels + 1;
  int64_t at = 0;
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    const int mq = mm_icol(b, mmb::qa, r, mmc::qa_mq), nq = mm_icol(b, mmb::qa, r, mmc::qa_nq);
    for (int c = mq - 1; c >= nq; --c) e[at++] = -chi[i] - c * eta[i];
  }
  ivsort(e, idx, tmp, static_cast<int>(levels));
  // The flags reuse tmp: 1 for a filled level.
  for (int64_t k = 0; k < levels; ++k) tmp[k] = 0;
  for (int64_t k = 0; k < fill; ++k) tmp[idx[k]] = 1;
  at = 0;
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    const int mq = mm_icol(b, mmb::qa, r, mmc::qa_mq), nq = mm_icol(b, mmb::qa, r, mmc::qa_nq);
    int filled = 0;
    for (int c = mq - 1; c >= nq; --c) filled += tmp[at++];
    Z[i] = mq - filled;
  }
  arena_free(e);
  return 0;
}

}  // namespace qv
