// The MM force-field energy of one molecule with every process taking part:
// energy, dipole and gradient (no field, no second derivatives).
#pragma once

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

struct MoleculeBlock;

// E (hartree), dipole (3, e bohr) and gradient (3N, hartree/bohr) of the
// molecule's geometry with the parameter block; a collective of the whole
// group. Only the master's outputs are complete.
void mm_energy(double* E, double* dipole, double* gradient, const MoleculeBlock* molecule, const MmData* block);

}  // namespace qv
