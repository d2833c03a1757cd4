// Shell rotation matrices H_k = C_k M_k D_k^T: the Cartesian matrices M_k of
// xyzrot carried to real solid harmonics on both indices. Read as a Cartesian
// pair block (element (i, j) at i + n_k j) the row-major M_k is M_k^T, so
// spharm2 in mode -2 gives D_k M_k^T C_k^T = H_k^T, transposed in place.
// Tested in tests/integrals/auxiliary/shell_rotation_test.cpp (z rotations in closed
// form, orthogonality, rotated harmonics, finite differences).
#include "integrals/auxiliary/shell_rotation.hpp"

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/cartesian_rotation.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

void CLLrot(double** H, const double* R, int l, int nd) {
  if (l < 0) return;
  // Checked before the arena is touched: xyzrot has no step above degree 6.
  if (l > kCllrotMaxDegree) stopf("CLLrot: degree %d above %d\n", l, kCllrotMaxDegree);
  const int nb = nd <= 0 ? 1 : (nd == 1 ? 4 : 10);
  double** T = arena_alloc<double*>(l + 1);
  int64_t total = 0;
  for (int k = 0; k <= l; k++) total += static_cast<int64_t>(nb) * ncart(k) * ncart(k);
  double* block = arena_alloc<double>(total);
  for (int k = 0, off = 0; k <= l; k++) {
    T[k] = block + off;
    off += nb * ncart(k) * ncart(k);
  }
  xyzrot(T, R, l, nd);
  for (int k = 0; k <= l; k++) {
    const int nc = ncart(k) * ncart(k), nh = nharm(k) * nharm(k);
    for (int b = 0; b < nb; b++) {
      double* h = H[k] + b * nh;
      spharm2(T[k] + b * nc, h, k, k, -2);
      tposm(h, h, nharm(k), 0.0, 1.0);
    }
  }
  arena_free(block);
  arena_free(T);
}

}  // namespace qv
