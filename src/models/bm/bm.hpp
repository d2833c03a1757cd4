// BM model: an empirical bond-order model with pair, three- and four-body
// terms on per-atom bond-order sums and a charge equilibration.
//
//   bm_data.hpp          the parameter block "bmdata": layout, bm_pset, bm_pmem, bm_iq
//   bm_text.hpp          its text form: bm_input, bm_print and the line printers
//   bm_pair_weights.hpp  bond components, switches and the pair-weight record (bm_bwij)
//   bm_pair_terms.hpp    E0 and the charge matrix V with their derivative forms
//   bm_bond_terms.hpp    Eb and Ebs
//   bm_atom_terms.hpp    Ep and Es
//   bm_three_body.hpp    Ec, Ecs and Ey (triples as jets, bm_triples.hpp)
//   bm_four_body.hpp     the chain angles (bm_cijkl) and Ez
//   bm_sums.hpp          the six per-atom sums, the staircase and the derivative bookkeeping
//   records.hpp          record names
//   bm_energy.hpp        the driver's evaluation bm_energy_1p, its tables and the check bm_test_E_1p
//   bm_fit.hpp           the fit interface: the binder bm_ppar and the properties bm_gpar_1p
#pragma once

namespace qv {

// Theory BM_1 at level 0 (energy), 1 (gradient) or 2 (Hessian).
void bmEnergy(int level, int variant);
// Reads the group "$bmdata" of the file (standard input when the path is
// empty) into the record, printing the block back; a bad group stops.
void inpbm(const char* library, const char* record, int flag);

}  // namespace qv
