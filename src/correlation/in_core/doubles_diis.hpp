// DIIS over restricted doubles vectors, and over singles-doubles pairs, for
// the in-core drivers: six stored vectors and residuals, the oldest slot
// overwritten first.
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

// The same over singles-doubles pairs (x1, x2) with residuals (g1, g2): the
// residual products are <g1|g1'> + <g2|g2'> (rci_S1 + rci_S2), the norm the
// drivers converge on. It changes where the Jacobi step starts, never the
// equations, so a driver keeps its own convergence test.
struct SinglesDoublesDiis {
  static constexpr int kVectors = 6;
  double* X[kVectors];  // stored (x1, x2), x2 after the n1 singles
  double* G[kVectors];  // their residuals
  double B[kVectors * (kVectors + 1) / 2];
  double c[kVectors];
  int n = 0, slot = 0;
  int64_t n1 = 0, L = 0;
  int No = 0, Nv = 0;
};

// Takes 12 (n1 + L) doubles from the arena (freed by the caller).
double* sd_diis_open(SinglesDoublesDiis& d, int No, int Nv);
// Stores (x1, x2; g1, g2) and overwrites them with their extrapolations.
void sd_diis_step(SinglesDoublesDiis& d, double* x1, double* x2, double* g1, double* g2);

}  // namespace qv
