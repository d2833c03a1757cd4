// Canonical orthogonalisation with jacdiag and two mulmm products.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CIDS, CIS+SD).
#include "correlation/in_core/canonical_eigen.hpp"

#include <cstdint>
#include <cstring>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/process.hpp"

namespace qv {

void ic_canonical_eigen(const char* driver, double* S, double* H, double* U, double* e, double* s, double* M, int n) {
  if (n < 1) return;
  // The final argument 0 starts U afresh; the call on H below passes n instead, so its rotations
  // act on the n rows of the scaled U.
  jacdiag(S, U, s, n, 0);
  for (int m = 0; m < n; ++m)
    if (s[m] == 0.0) stop_together(" %s: overlap eigenvalue %d of %d is zero: the functions are linearly dependent\n",
                                   driver, m, n);
  normv(U, s, n, n, 1);
  mulmm(H, U, M, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // H is overwritten here, so M = H U has to be complete first.
  mulmm(U, M, H, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  jacdiag(H, U, e, n, n);
}

int ic_canonical_eigen_kept(double* S, double* H, double* U, double* e, double* s, double* M, int n, double floor) {
  if (n < 1) return 0;
  jacdiag(S, U, s, n, 0);
  // As s ascends, counting from the front finds the dropped directions. With s = 1e-9, 0.1, 1.9
  // and floor 1e-6 the limit is 1.9e-6, d = 1 and r = 2.
  int d = 0;
  while (d < n && s[d] <= floor * s[n - 1]) ++d;
  const int r = n - d;
  if (r == 0) return 0;
  if (d > 0) {
    // s ascends: the kept directions are the last r columns.
    std::memmove(U, U + static_cast<int64_t>(n) * d, sizeof(double) * static_cast<size_t>(n) * r);
    std::memmove(s, s + d, sizeof(double) * r);
  }
  normv(U, s, n, r, 1);
  mulmm(H, U, M, n, n, r, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(U, M, H, r, n, r, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // The order is now r, but each column of U keeps its n rows.
  jacdiag(H, U, e, r, n);
  return r;
}

}  // namespace qv
