// The theory word QM_N2B3 on all processes: the hybrid-orbital SCF with
// shell set 1 folded in at second order (set-up, zeroth-order Hamiltonian,
// hybrids and clusters, SCF with Newton-type steps, gradient and dipole).
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Collective. E (hartree), G (3 natoms, hartree/bohr) and M (core plus
// electronic dipole, a.u.) on the master. xyz in bohr; field (a.u.) read
// on the master; ctrl the controls of "scf". An SCF at its "iterations"
// limit ends the run without a result.
void qm_n2b3_energy(double* E, double* G, double* M, const double* field, const double* xyz, const int32_t* Z,
                    const char* qmdata, const qm_rec::QmControl& ctrl, int natoms, int charge, int mult);

}  // namespace qv
