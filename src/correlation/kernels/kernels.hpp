// Correlation kernels built so far: the entry points of the folder.
#pragma once

#include "correlation/kernels/cis_start_vectors.hpp"      // E0CIS, T0CI: single-excitation energy differences and unit start vectors
#include "correlation/kernels/linear_subspace.hpp"        // LinEq1: subspace solver of linear equations by reverse communication
#include "correlation/kernels/separable_density.hpp"      // DJKrI, DJKuI: separable two-particle densities over the integral record
#include "correlation/kernels/two_electron_gradient.hpp"  // ExJKnn: the direct two-electron part of the SCF gradient
