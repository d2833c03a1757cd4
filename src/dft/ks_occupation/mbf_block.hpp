// The molecular-basis-function block that ends the Kohn-Sham driver for the
// negative levels of the tasks MBF (-1), MBF2 (-2), VXC (-4), VC (-5) and
// ETEST (-255): the Fock matrices in the molecular basis functions and,
// except for MBF, the pair-density response matrices, printed behind "mbf>"
// as "$mbf" groups that read back as input. Collective; the master prints.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// fractional: the four int outputs of EfoDF (occupied count, then the core,
// valence and virtual counts of the atom-blocked pass), all 0 when the
// fractional-occupation SCF did not run. The records of the block are freed.
void mbf_block(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int hamiltonian, int level,
               const int* fractional);

}  // namespace qv
