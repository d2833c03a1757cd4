// The distributed Fock machinery of the QM model against its single-process
// counterparts on the current molecule.
#pragma once

#include <cstdint>

namespace qv {

// Collective. Builds the pair lists and block matrices as the QM_N3 driver
// does, but divided by compact cells (qm_mcell_n, one per process), prints
// the lists and sizes, forms one density from the core matrix and prints
// "max=" with the largest absolute difference between the distributed and
// the single-process builds, in this order: Coulomb-type of set 0 with the
// r^-6 part; the r^-6 term of the reference occupations; the Coulomb-type
// coupling of set 1; the exchange-type of set 0 with the r^-6 part; the
// exchange-type coupling of set 1. xyz in bohr.
void qm_n3_test0(const double* xyz, const int32_t* Z, const char* qmdata, int n, int charge, int mult);

}  // namespace qv
