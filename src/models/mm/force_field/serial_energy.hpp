// The MM force-field energy of one molecule on one process, with dipole,
// gradient and polarisability in a uniform external field.
#pragma once

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

struct MoleculeBlock;

// Outputs of one evaluation; null ones are not formed. Given ones are
// cleared first.
struct MmResults {
  double* energy = nullptr;          // hartree
  double* dipole = nullptr;          // 3, e bohr
  double* gradient = nullptr;        // 3N, hartree/bohr
  double* polarisability = nullptr;  // 6, packed 3 x 3
  double* dipole_x = nullptr;        // 9N, by coordinate k the dipole at 3k
  double* hessian = nullptr;         // packed 3N(3N + 1)/2
  double* c6 = nullptr;              // the derivative by the dispersion scale
  double* equalised = nullptr;       // N, the equalised charges (header mq != 0)
};
// The energy of the molecule's geometry with the parameter block, total
// charge Qtot, in the field (3, or null); print: the per-atom charge table.
void mm_energy_1p(const MmResults& out, const double* field, const MoleculeBlock* molecule, const MmData* block,
                  int Qtot, int print);

}  // namespace qv
