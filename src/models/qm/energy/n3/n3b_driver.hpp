// The second QM_N3 driver, for parameter blocks of model kind 4: the SCF
// minimises the first-order energy only; the second-order coupling of shell
// set 1 is added once after it as a correction whose orbital response makes
// the nuclear gradient of the corrected energy exact.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Collective. energy (hartree), gradient (3 per atom, hartree/bohr) and
// dipole (atomic units) on the master; C (N runs of N, unrestricted alpha
// then beta) and e (N, or N alpha then N beta) in and out on the master;
// given != 0: C holds the starting orbitals. xyz in bohr, field the
// external field (3 doubles). Closed shell, restricted open and
// unrestricted forms; an "iterations" below 1 is refused. An SCF or
// response that uses up its iterations gives no result: one line, non-zero
// status.
void qm_n3_energy2(double* energy, double* gradient, double* dipole, double* C, double* e, const double* xyz,
                   const double* field, const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl, int n,
                   int charge, int mult, int restricted, int given);

}  // namespace qv
