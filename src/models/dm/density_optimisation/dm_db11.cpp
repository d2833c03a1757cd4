// The DDb1 pair factor blocks. With F = w.e and w' = w - F e, K = |F| (I - e
// e^T) + w' w'^T/(|w| + |F|) is symmetric, K e = 0 and K^2 = F^2 (I - e e^T)
// + w' w'^T (|w'|^2 = |w|^2 - F^2 = (|w| - |F|)(|w| + |F|)); since K is
// orthogonal to s and to e and the hybrids are unit vectors, X^T X and X X^T
// are the sigma part of each atom plus K^2. Tested by
// tests/models/dm/ddb1_pair_transform_test.cpp against the pair blocks.
#include "models/dm/density_optimisation/dm_db11.hpp"

#include <cmath>

namespace qv {

namespace {

void bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[2] - R2[2], R1[0] - R2[0], R1[1] - R2[1]};
  const double ir = std::sqrt(1 / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  for (int a = 0; a < 3; ++a) e[a] = d[a] * ir;
}

}  // namespace

void dm_db01(double* X, const double* x, const double* R1, const double* R2) {
  double e[3];
  bond(e, R1, R2);
  const double h = std::fabs(x[0]), c = std::cos(x[1]), s = std::sin(x[1]);
  X[0] = h * c;
  for (int a = 0; a < 3; ++a) X[1 + a] = h * s * e[a];
}

void dm_db11(double* X, const double* x, const double* R1, const double* R2) {
  double e[3];
  bond(e, R1, R2);
  const double h = std::fabs(x[0]), ca = std::cos(x[1]), sa = std::sin(x[1]), cb = std::cos(x[2]),
               sb = std::sin(x[2]);
  const double ua[4] = {ca, -sa * e[0], -sa * e[1], -sa * e[2]};
  const double ub[4] = {cb, sb * e[0], sb * e[1], sb * e[2]};
  const double* w = x + 3;
  const double F = w[0] * e[0] + w[1] * e[1] + w[2] * e[2], ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  const double wp[3] = {w[0] - F * e[0], w[1] - F * e[1], w[2] - F * e[2]};
  const double c = ww > 0 ? 1 / (std::sqrt(ww) + std::fabs(F)) : 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) X[4 * i + j] = h * ub[i] * ua[j];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      X[4 * (a + 1) + b + 1] += std::fabs(F) * ((a == b ? 1 : 0) - e[a] * e[b]) + c * wp[a] * wp[b];
}

}  // namespace qv
