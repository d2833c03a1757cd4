// The one-centre blocks of the core matrix already hold their own set-2
// terms, so only the pair blocks take the correction.
//
// Tests: tests/models/qm/energy/n3_core_mpi_test.cpp.
#include "models/qm/energy/n3_core.hpp"

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void qm_n3_H2(double* H, const double* A2, const double* v, const int32_t* off, int N, int N2, int n) {
  if (N <= 0 || N2 <= 0) return;
  const int64_t Nt = packed_size(N), size = int64_t{N2} * N;
  double* B = nullptr;
  double* X2 = nullptr;
  if (master) {
    B = arena_alloc<double>(size + Nt);
    X2 = B + size;
    clear(B, size, 0.0);
    mulnm(B, A2, v, N2, N);
  }
  multiply(A2, B, X2, N, N2, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    mi_A0nn(X2, off, n);
    add(H, X2, Nt, 1.0);
    arena_free(B);
  }
}

}  // namespace qv
