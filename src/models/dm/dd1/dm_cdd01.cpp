// Pair-sum contribution of a pair of a one-orbital atom (at R1) and a
// four-orbital atom (at R2): V = x (1, n)(1, n)^T, n = (R1 - R2)/r from the
// four-orbital atom towards its partner. The coordinate forms are the exact
// derivatives through n (dm_pair_jets.hpp). Tested by
// tests/models/dm/pair_sums_test.cpp against central differences.
#include <cmath>

#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/dd1/dm_pair_jets.hpp"

namespace qv {

namespace {

using namespace dd1_jets;

}  // namespace

void dm_cdd01(double* V, const double* x, const double* R1, const double* R2) {
  bond_projector(V, R1, R2, 1);
  for (int k = 0; k < 10; ++k) V[k] *= x[0];
}

void dm_cddb01(double* V, const double* a, const double* R1, const double* R2) {
  const double x = a[0] * a[0];
  dm_cdd01(V, &x, R1, R2);
}

void dm_cydd01(double* y, const double* W, const double* R1, const double* R2) {
  double P[10];
  bond_projector(P, R1, R2, 1);
  double s = 0;
  for (int k = 0; k < 10; ++k) s += kW[k] * W[k] * P[k];
  y[0] = s;
}

void dm_cdd01x(double* X, const double* x, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 10; ++m) X[10 * k + m] = m == 0 ? 0.0 : x[0] * P[m].g[k];
}

void dm_cydd01x(double* g, const double* W, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  const Jet c = contract(W, P, 1);
  for (int k = 0; k < 3; ++k) g[k] = c.g[k];
}

void dm_cdd01g(double* g, const double* W, const double* x, const double* R1, const double* R2) {
  dm_cydd01x(g, W, R1, R2);
  for (int k = 0; k < 3; ++k) g[k] *= x[0];
}

void dm_cdd01h(double* H, const double* W, const double* x, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  const Jet c = contract(W, P, 1);
  for (int k = 0; k < 6; ++k) H[k] = x[0] * c.h[k];
}

}  // namespace qv
