// The restricted bench's finite-difference checks of its density blocks, and
// the polynomial fit of the same file.
#pragma once

#include "correlation/mo_methods/rci_energy.hpp"

namespace qv {

// After the main run of method: for "MP4" the blocks Doo, Dvv, Pvvoo, Pvooo
// and Pvvvo, for "PT4SDQ_V" Xvv, each printed beside the central differences
// (step 1e-4) of the energy by the elements of its Fock, integral or
// orbital-energy record; every rerun goes through rCIEnergy into its own
// energy array, every element moved is put back. Other words: nothing.
void rci_checks(const RciRecords& r, const char* method, int Nat, int No, int Nv, int k, int Ns);

// Least-squares fit of c0 + c1 x + ... + c(m-1) x^(m-1) to the n points (x, y):
// c (m doubles); prints the design matrix, the normal equations, c and the
// residuals.
void polyfit1(double* c, const double* y, const double* x, int n, int m);

}  // namespace qv
