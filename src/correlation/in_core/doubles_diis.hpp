// DIIS over restricted doubles vectors for the in-core drivers: six stored
// vectors and residuals, the oldest slot overwritten first.
#pragma once
#include <cstdint>

namespace qv {

struct DoublesDiis {
  static constexpr int kVectors = 6;
  double* X[kVectors];  // stored vectors
  double* G[kVectors];  // their residuals
  double B[36];         // packed residual products
  double c[kVectors];
  int n = 0, slot = 0;
  int64_t L = 0;
  int No = 0, Nv = 0;
};

// Takes 12 L doubles from the arena for the stacks (freed by the caller).
double* doubles_diis_open(DoublesDiis& d, int No, int Nv);
// Stores (x, g), extrapolates both over the stored pairs with the
// coefficients of the residual products <G_l|G_k> (rci_S2) and leaves the
// extrapolations in x and g.
void doubles_diis_step(DoublesDiis& d, double* x, double* g);

}  // namespace qv
