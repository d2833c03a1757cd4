// The door into the QM model's test bench: the "print" value of the control
// record selects one test driver by its range of hundreds.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// F packed over offsets[natoms] functions, xyz bohr, Z, frag (0-based,
// non-decreasing), the "scf" controls ctrl, No occupied orbitals. Values of
// "print" below 100 and the unused ranges select nothing. Every process
// calls it with the same record.
void qm_n3_test(const double* F, const double* xyz, const int32_t* Z, const int32_t* frag, const int32_t* offsets,
                const qm_rec::QmControl& ctrl, int No, int natoms);
// Whether the "print" value selects a test driver; the ranges that do, as
// text ("100 to 199, 300 to 1399, ...").
bool qm_n3_test_selects(int print);
const char* qm_n3_test_ranges();

}  // namespace qv
