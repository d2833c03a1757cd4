// Determinant CI over alpha and beta strings: the string space, the
// reference terms, the sigma and density kernels and the drivers.
//
// The folder holds determinant CI over alpha and beta strings: string space and block layout (`ciNT`, `binom`,
// `ncomb`), reference energy, Fock matrices and density completion (`ciF0`, `ciD0`), the thirteen sigma and fifteen
// density kernels, the sigma, start, correction and density drivers, the CI driver `ECInI`, CI printing, multi-state
// CIS+PT2 (`ECISPT2M`).
#pragma once

#include "correlation/determinant_ci/cispt2.hpp"           // ECISPT2M, ciH11: multi-state CIS+PT2
#include "correlation/determinant_ci/ci_drivers.hpp"       // ECInI, HCInI, E0CInI, ciEn, TCInI, ciTn, DCInI, ciTprn, ciTMprn
#include "correlation/determinant_ci/density_kernels.hpp"  // cin_D00 .. cin_D2bb and the matrix forms cin_D00nn .. cin_D2bbnn
#include "correlation/determinant_ci/records.hpp"          // the "ci." work records
#include "correlation/determinant_ci/reference_terms.hpp"  // ciF0, ciD0, ciD0w: reference energy, Fock matrices, density completion
#include "correlation/determinant_ci/sigma_kernels.hpp"    // cin_H00 .. cin_Hbb2: (H - E0) between block pairs
#include "correlation/determinant_ci/string_space.hpp"     // binom, ncomb, ciNT, CiBlockTable: strings and vector layout
