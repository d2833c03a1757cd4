// The projected one-centre blocks of the DDb1 variables. Tested by
// tests/models/dm/ddb1_optimisers_test.cpp against the block functions
// applied atom by atom.
#include "models/dm/density_optimisation/dm_tcddb1.hpp"

#include "control/runtime/arena.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"

namespace qv {

double dm_qwDDb1(double* B, const double* T, const double* q, const double* wa, const int32_t* o, int n, double w) {
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    const double c = w != 0 ? 2 * w / wa[k] : 0;
    if (o[k]) {
      dm_qwdd11(B + off, T + off, q[k] - 4, c, 0);
      for (int e : {0, 2, 5, 9}) B[off + e] += 1;
    } else {
      dm_qwdd00(B + off, T + off, q[k] - 1, c, k);
      B[off] += 1;
    }
  }
  return 0;
}

double dm_tcDDb1(double* B, const double* x, const double* q, const double* R, const double* wa, const int32_t* o,
                 double w, int n) {
  const int N = n + 9 * dm_n1(o, n);
  double* D = arena_alloc<double>(N + 1);
  dm_fDDb1(D, x, R, o, n);
  dm_qwDDb1(B, D, q, wa, o, n, w);
  arena_free(D);
  return 0;
}

void dm_fdDDb1(double* f, const double* D, const double* E, const int32_t* o, int n) {
  static constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  double s = 0;
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k)
    if (o[k])
      for (int e = 0; e < 10; ++e) s += kF[e] * D[off + e] * E[off + e];
    else
      s += D[off] * E[off];
  *f = s;
}

}  // namespace qv
