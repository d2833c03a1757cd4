// DIIS over the Jacobi steps of the state-by-state drivers (CISS, the
// projected CISDSD) and of the CISDSD words' CISD ground state: the plain
// steps x += r / D crawl where a state spreads over many excitations;
// extrapolated over the last six they reach the same solution in a few
// tens of passes. Plain dot products; the caller's convergence test is
// unchanged.
#pragma once
#include <cstdint>

namespace qv {

struct StepDiis {
  static constexpr int kVectors = 6;
  double* X[kVectors];  // x after its Jacobi step
  double* R[kVectors];  // the step
  double B[kVectors * (kVectors + 1) / 2];
  double c[kVectors];
  int n = 0, slot = 0;
  int64_t L = 0;
};

// Takes 2 kVectors L doubles from the arena (freed by the caller).
double* step_diis_open(StepDiis& d, int64_t L);
// Stores (x, dx), x already stepped by dx, and overwrites x with the extrapolation.
void step_diis(StepDiis& d, double* x, const double* dx);

}  // namespace qv
