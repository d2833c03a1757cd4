// Every block is taken out before its transform is written back, so the
// output may be the input. The scratch of each block pair goes back to the
// arena at once. Tests: tests/models/qm/bench_kernels/block_transform_test.cpp.
#include "models/qm/bench_kernels/block_transform.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_t_CnmFnnCnm(double* out, const double* A, const double* Cb, const int32_t* offs, int nb) {
  if (nb < 1) return;
  const int N = offs[nb];
  int64_t first = 0;
  for (int i = 0; i < nb; ++i) {
    const int oi = offs[i], ni = offs[i + 1] - oi;
    const double* Ci = Cb + first;
    int64_t fj = 0;
    for (int j = 0; j <= i; ++j) {
      const int oj = offs[j], nj = offs[j + 1] - oj;
      const double* Cj = Cb + fj;
      const int64_t m = int64_t{ni} * nj;
      double* W = arena_alloc<double>(2 * m);
      double* T = W + m;
      // Block (i, j) of the packed matrices: n_i rows, n_j columns.
      submat(const_cast<double*>(A), W, N, N, kStorePacked, oi, oj, ni, nj, 1);
      mulmm(Ci, W, T, ni, ni, nj, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(T, Cj, W, ni, nj, nj, 1, 0, kStoreFull, kStoreFull, kStoreFull);
      submat(out, W, N, N, kStorePacked, oi, oj, ni, nj, 0);
      arena_free(W);
      fj += int64_t{nj} * nj;
    }
    first += int64_t{ni} * ni;
  }
}

}  // namespace qv
