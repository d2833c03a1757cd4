// The QM_N3 energy on all processes: the orbital-rotation SCF of the QM
// model with dense orbitals on the master and the Fock terms built from
// distributed atom-pair tensors, then its dipole and nuclear gradient.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Collective. On the master: energy (hartree), gradient (3 per atom,
// hartree/bohr), dipole (3, atomic units), C (N orbitals of N; the
// unrestricted form alpha then beta) and e (N per set). xyz in bohr; field
// (3, atomic units); frag for the test bench; restricted: one orbital set;
// given: C holds start orbitals. An SCF at its "iterations" limit gives no
// result; "iterations" 0 evaluates the start orbitals and says so.
void qm_n3_energy(double* energy, double* gradient, double* dipole, double* C, double* e, const double* xyz,
                  const double* field, const int32_t* z, const int32_t* frag, const char* qmdata,
                  const qm_rec::QmControl& ctrl, int n, int charge, int mult, int restricted, int given);

}  // namespace qv
