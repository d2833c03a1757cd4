// Hermite Coulomb values by the recursion of McMurchie and Davidson
// (J. Comput. Phys. 26, 218 (1978)), with R^(n)_000 = G_n:
//   R^(n)_(t+1)uv = t R^(n+1)_(t-1)uv + X R^(n+1)_tuv,
// and likewise along y when t = 0 and along z when t = u = 0, so that every
// value has one fixed expression and its bits do not depend on L.
//
// Stage s (s = 1..L) turns R^(L-s+1) of degrees < s into R^(L-s) of degrees
// <= s in place. Stages 1-8 are written out (gen/hermite_coulomb_stages.cpp,
// from tools/gen/generate.py); Wint9 runs the later ones as loops with the
// same expressions in the same order: planes v, rows u and elements t taken
// downwards, so each old value is read before it is overwritten.
//
// Tests: tests/integrals/auxiliary/hermite_coulomb_test.cpp (closed form of the
// derivatives of a Gaussian up to L = 40, bit-identity across L).
#include "integrals/auxiliary/hermite_coulomb.hpp"

#include <cassert>

#include "integrals/auxiliary/gen/hermite_coulomb_stages.hpp"

namespace qv {

namespace {

constexpr int kU = kCubeStride;
constexpr int kV = kCubeStride * kCubeStride;
constexpr int kWrittenStages = 8;

}  // namespace

void Wint(double* W, const double* G, const double* PQ, int L) {
  assert(L >= 0 && L <= kHermiteMaxDegree);
  wint_stages_1_8(W, G, PQ, L);
  if (L > kWrittenStages) Wint9(W, G, PQ, L);
}

void Wint9(double* W, const double* G, const double* PQ, int L) {
  assert(L <= kHermiteMaxDegree);
  const double X = PQ[0];
  const double Y = PQ[1];
  const double Z = PQ[2];
  for (int s = kWrittenStages + 1; s <= L; ++s) {
    for (int v = s; v >= 0; --v) {
      for (int u = s - v; u >= 0; --u) {
        double* row = W + kU * u + kV * v;
        // Along x: t = s - u - v .. 2, then t = 1 without the vanishing term.
        double f = s - u - v - 1;  // t - 1 as a double
        for (int t = s - u - v; t >= 2; --t, f -= 1.0) row[t] = f * row[t - 2] + X * row[t - 1];
        if (s - u - v >= 1) row[1] = X * row[0];
        // Along y for t = 0, u >= 1.
        if (u >= 2) {
          row[0] = (u - 1) * row[-2 * kU] + Y * row[-kU];
        } else if (u == 1) {
          row[0] = Y * row[-kU];
        } else if (v >= 2) {  // along z for t = u = 0
          row[0] = (v - 1) * row[-2 * kV] + Z * row[-kV];
        } else if (v == 1) {
          row[0] = Z * row[-kV];
        }
      }
    }
    W[0] = G[L - s];
  }
}

}  // namespace qv
