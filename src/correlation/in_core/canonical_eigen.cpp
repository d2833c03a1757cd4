// Canonical orthogonalisation with jacdiag and two mulmm products.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CIDS, CIS+SD).
#include "correlation/in_core/canonical_eigen.hpp"

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/process.hpp"

namespace qv {

void ic_canonical_eigen(const char* driver, double* S, double* H, double* U, double* e, double* s, double* M, int n) {
  if (n < 1) return;
  jacdiag(S, U, s, n, 0);
  for (int m = 0; m < n; ++m)
    if (s[m] == 0.0) stop_together(" %s: overlap eigenvalue %d of %d is zero: the functions are linearly dependent\n",
                                   driver, m, n);
  normv(U, s, n, n, 1);
  mulmm(H, U, M, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(U, M, H, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  jacdiag(H, U, e, n, n);
}

}  // namespace qv
