// Theory QM_N2C: the closed-shell SCF of the QM model on all processes
// whose variables are localised orbitals, one atom each, kept as sparse
// occupied and virtual coefficient rows over the set-0 functions.
#pragma once

#include <cstdint>

#include "models/qm/energy/n2c/n2c_work.hpp"
#include "models/qm/parameters/records.hpp"

namespace qv {

// The checks, counts, division, pair lists and fixed terms (the matrices on
// the arena from f->H00 on), and the model the stages share. Collective.
void qm_n2c_prepare(QmN2bSetup* s, QmN2bFixed* f, QmN2cModel* m, const double* field, const double* xyz,
                    const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl, int natoms, int charge,
                    int mult);

// Collective. energy (hartree), gradient (3 natoms, hartree/bohr) and
// dipole (atomic units, the core's and the SCF density's) are filled on the
// master; field the external field (read on the master, broadcast here);
// xyz in bohr; ctrl the controls of the group "scf". A
// multiplicity other than 1 is refused with one line before any work.
void qm_n2c_energy(double* energy, double* gradient, double* dipole, const double* field, const double* xyz,
                   const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl, int natoms, int charge,
                   int mult);

}  // namespace qv
