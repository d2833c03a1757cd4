// SCF of the AM model.
//   am_split_orthogonalisation.hpp  the split orthogonalisation of the basis
//       with its derivatives, operators and densities in the orthonormal
//       basis, start orbitals: s12m, sx12m, am_S12_1p, am_S12ov, am_S12ovx,
//       am_W12_1p, w12m, am_H12_1p, am_D12_1p, am_C0, am_C01
#pragma once
#include "models/am/scf/am_split_orthogonalisation.hpp"
