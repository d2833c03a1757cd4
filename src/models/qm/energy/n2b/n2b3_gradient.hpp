// The nuclear gradient and the dipole of the hybrid-orbital SCF with shell
// set 1 at second order. The SCF optimises every parameter its energy
// depends on, so no response is solved: effective densities (2 P for the
// one-electron blocks, the set-2 fold's share of H02, 4 W2 for H01, the
// two-electron densities dP and W2) are contracted with the nuclear
// derivatives of every term.
#pragma once

#include "models/qm/energy/n2b/n2b3_scf.hpp"

namespace qv {

// Collective, at the last SCF point. G (3 natoms, hartree/bohr) and M (the
// core dipole on entry, plus the electronic dipole; a.u.) on the master.
// Heff, H00, H02 and H01 and the term-0 one-centre tensors are used as the
// effective densities' storage and are lost.
void qm_n2b3_gradient(double* G, double* M, QmN2b3Work& w);

}  // namespace qv
