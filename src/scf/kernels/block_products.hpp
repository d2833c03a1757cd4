// Collective products of orbital blocks for the response kernels: a thin
// guard around multiply for blocks that may be empty. Internal to the
// Hartree-Fock folder.
#pragma once
#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv::hf {

// C = alpha op(A) op(B) + beta C, op(A) r x k, op(B) k x c (storage codes
// of multiply); nothing for an empty result, and an empty inner dimension
// only scales C (beta = 0 clears it). Every process calls it alike.
inline void mm(const double* A, int ca, const double* B, int cb, double* C, int r, int k, int c, double alpha,
               double beta, int cc = kStoreFull) {
  if (r <= 0 || c <= 0) return;
  if (k <= 0) {
    if (master) {
      const int64_t size = cc == kStorePacked ? packed_size(r) : int64_t{r} * c;
      if (beta == 0.0)
        clear(C, size, 0.0);
      else
        scale(C, size, beta);
    }
    return;
  }
  multiply(A, B, C, r, k, c, alpha, beta, ca, cb, cc);
}

}  // namespace qv::hf
