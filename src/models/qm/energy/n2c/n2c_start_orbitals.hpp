// The first localised closed-shell orbitals of the localised-orbital SCF:
// per-atom hybrid transforms of the couplings Hb, clusters of strongly
// coupled hybrids (formed on the master, merged by equal atom sets), one
// diagonalisation per cluster by its owner, aufbau over all cluster
// orbitals, the transforms optimised once for the zeroth-order energy of
// that occupation, one atom per orbital, and the occupied and virtual
// coefficient rows by atom. Collective.
#pragma once

#include "models/qm/energy/n2c/n2c_work.hpp"

namespace qv {

// m->occ and m->virt filled; o->Co and o->Cv new on the arena (Co below Cv).
// f->Hb is used and freed (set null); it must be the top of the arena.
// Refused with one line naming the cause: clusters that cannot be formed,
// a cluster above the "scf" key "nmax", an occupied orbital above a
// virtual one in a cluster, an occupied list not of No orbitals.
void qm_n2c_start(QmN2cOrbitals* o, QmN2cModel* m);

}  // namespace qv
