// Correlated methods.
#pragma once

#include "correlation/cis_start_vectors.hpp"      // E0CIS, T0CI: single-excitation energy differences and unit start vectors
#include "correlation/linear_subspace.hpp"        // LinEq1: subspace solver of linear equations by reverse communication
#include "correlation/separable_density.hpp"      // DJKrI, DJKuI: separable two-particle densities over the integral record
#include "correlation/two_electron_gradient.hpp"  // ExJKnn: the direct two-electron part of the SCF gradient

namespace qv {

void InCore();  // in-memory SCF and correlated methods for small systems
void RIOpt();   // task RIOPT
void RITest();  // task RITEST

}  // namespace qv
