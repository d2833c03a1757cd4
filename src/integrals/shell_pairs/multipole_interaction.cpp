// Multipole interaction coefficients: the derivative cube of 1/r at (0, 0, 1)
// once per call, each (t, v, Y_j) contracted once and reused for every X_i.
//
// Tests: tests/integrals/shell_pairs/explicit_shells_test.cpp.
#include "integrals/shell_pairs/multipole_interaction.hpp"

#include <cstdint>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void Czijkl(double* out, const double* X, const double* Y, int L1, int L2, int nX, int nY) {
  const int nd = L1 + L2 + 1;
  if (nX > 0 && nY > 0 && nd > 0) clear(out, int64_t{nY} * nX * nd, 0.0);
  if (L1 < 0 || L2 < 0 || nY <= 0 || nX <= 0) return;
  const int32_t* Kx = cube_offsets();
  double* T = arena_alloc<double>(kCubeSize + 41 + ncart(L1));
  double* f = T + kCubeSize;
  double* q = f + 41;
  Wxyz001(T, f, L1 + L2);
  const int64_t hx = cartoff(L1 + 1), hy = cartoff(L2 + 1);
  for (int t = 0; t <= L2; ++t)
    for (int v = 0; v <= L1; ++v)
      for (int j = 0; j < nY; ++j) {
        mulWkk(q, T, Y + j * hy + cartoff(t), Kx + cartoff(v), Kx + cartoff(t), ncart(v), ncart(t));
        if (t & 1) scale(q, ncart(v), -1.0);
        for (int i = 0; i < nX; ++i)
          out[(int64_t{j} * nX + i) * nd + t + v] += dot(q, X + i * hx + cartoff(v), ncart(v));
      }
  arena_free(T);
}

}  // namespace qv
