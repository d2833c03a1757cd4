// McMurchie-Davidson expansion of a one-dimensional Gaussian pair in Hermite
// Gaussians L_t(x) = (d/dP)^t exp(-p (x - P)^2) about the pair centre P.
//
// Multiplying a product by (x - C), C = A or B, raises its power on C:
//   (x - C) L_t = h L_(t+1) + (P - C) L_t + t L_(t-1),   h = 1/(2p),
// so the coefficients of the raised product are
//   E'(t) = h E(t-1) - XC E(t) + (t+1) E(t+1),   XC = C - P
// (McMurchie and Davidson, J. Comput. Phys. 26 (1978) 218; Helgaker,
// Jorgensen and Olsen, Molecular Electronic-Structure Theory, sec. 9.5).
// The power on B is raised along i = 0, every other row from the row below
// it in i. Each row ends with four zeros, which the assembly of the
// three-dimensional sets reads as vanishing coefficients.
//
// Tests: tests/integrals/auxiliary/hermite_coefficients_test.cpp (the expansion at
// sample points, the closed rows of degree <= 2, the overlap recursion).
#include "integrals/auxiliary/hermite_coefficients.hpp"

#include <cassert>

namespace qv {

namespace {

// out(t), t = 0 .. d + 1, from in(t), t = 0 .. d, by the raising rule above;
// then the four zeros. Terms with an order outside 0 .. d are left out.
void raise_row(double* out, const double* in, int d, double h, double XC) {
  if (d == 0) {
    out[0] = -XC * in[0];
  } else {
    out[0] = -XC * in[0] + in[1];
    for (int t = 1; t < d; ++t) out[t] = h * in[t - 1] - XC * in[t] + (t + 1) * in[t + 1];
    out[d] = h * in[d - 1] - XC * in[d];
  }
  out[d + 1] = h * in[d];
  for (int t = d + 2; t <= d + 1 + kHermZeros; ++t) out[t] = 0.0;
}

}  // namespace

void xxcoef(double* E, int li, int lj, double XA, double XB, double p) {
  assert(li >= 0 && li <= kHermMaxPower && lj >= 0 && lj <= kHermMaxPower);
  assert(li + lj + kHermZeros < kHermRow);
  assert(p > 0.0);
  const double h = 0.5 / p;

  E[0] = 1.0;
  for (int t = 1; t <= kHermZeros; ++t) E[t] = 0.0;
  for (int j = 1; j <= lj; ++j) raise_row(E + kHermBlock * j, E + kHermBlock * (j - 1), j - 1, h, XB);
  for (int j = 0; j <= lj; ++j) {
    double* block = E + kHermBlock * j;
    for (int i = 1; i <= li; ++i) raise_row(block + kHermRow * i, block + kHermRow * (i - 1), i + j - 1, h, XA);
  }
}

}  // namespace qv
