// The QM_N2D energy on all processes: the closed-shell density of shell
// set 0 by canonical purification of its Fock matrix (no orbitals), DIIS
// on the Fock matrix with the commutator F D - D F as the error, shell set
// 1 folded in by the second-order coupling term, then the nuclear gradient,
// the dipole and the density record for the next geometry.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// On the master on return: *energy (hartree), gradient (3 n doubles,
// hartree/bohr) and dipole (core plus electronic, atomic units); the other
// processes write nothing. field: 3 doubles, read on the master. record:
// this process's density record (null: none); restart 1 starts from it
// when it exists. An SCF that has not converged within the first
// "iterations" value gives no result: one line, the run ends with status 1.
// Collective.
void qm_n2d_energy(double* energy, double* gradient, double* dipole, const double* field, const double* xyz,
                   const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl, const char* record, int n,
                   int charge, int mult, int restart);

}  // namespace qv
