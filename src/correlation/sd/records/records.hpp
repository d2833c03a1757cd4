// The singles-and-doubles records: the names of their "ci." records, one
// header per stage, and the utilities over them. The folder's index: a file
// includes the headers of what it uses.
//
// A name is "ci." + a kind (F Fock block, e orbital energies, R two-electron
// integrals, T amplitudes, G residuals, D and P densities, other letters
// intermediates) + one index letter per index (n basis function, c frozen
// core, o correlated occupied, v virtual, u a second virtual range) + an
// optional spin suffix. Fock blocks and orbital energies are whole records
// on the master, first index fastest; the integral blocks are sliced over
// their last index (slice_record.hpp). Integral letters name (13|24): "ci.Rvvoo"
// [a, b, i, j] holds (ai|bj), "ci.Rvovo" [a, b, i, j] holds (ab|ij). Layouts
// of each block: correlation/sd/transform/restricted_transform.hpp.
#pragma once

#include "correlation/sd/records/amplitude_records.hpp"  // amplitudes, residuals, intermediates, DIIS rings
#include "correlation/sd/records/density_records.hpp"    // Lagrangians, relaxation vectors, densities
#include "correlation/sd/records/excited_records.hpp"    // CIS, CIS(2), ionised and CCSD excited states
#include "correlation/sd/records/rotation_records.hpp"   // the CC0D rotations
#include "correlation/sd/records/spin_records.hpp"       // SdName, Spin, spin_name: spin blocks of a record
#include "correlation/sd/records/transform_records.hpp"  // inputs, Fock, orbital-energy and integral blocks

// rsd_alloc, rsd_local_slices, rsd_slice_owner, rsd_slice_slot, rsd_owns
#include "correlation/sd/records/slice_record.hpp"
// rsd_add_vvoo, rsd_dot_vvoo, rsd_evvoo, rsd_subset_vvoo, rsd_add_voo,
// rsd_zero_vvoo, rsd_n10_vvoo: doubles vector arithmetic; their
// unrestricted forms usd_add_vvoo, usd_dot_vvoo, usd_evvoo and usd_tpos
#include "correlation/sd/records/vector_ops.hpp"
// rsd_add_vo, rsd_dot_vo, rsd_evo: singles vector arithmetic (master)
#include "correlation/sd/records/singles_ops.hpp"
// rsd_eo, rsd_evoo, rsd_dot_o, rsd_dot_voo: the ionised-state vectors
#include "correlation/sd/records/ionised_vector_ops.hpp"
// rsd_dvo, rsd_dvvoo: diagonal densities of amplitude products
#include "correlation/sd/records/diagonal_densities.hpp"
// usd_dvvoo: the same for the unrestricted spin blocks
#include "correlation/sd/records/unrestricted_diagonal_densities.hpp"
// rsd_print_vo, rsd_print_vvoo, rsd_print_o: the largest amplitudes;
// rsd_print: a record dumped block by block
#include "correlation/sd/records/amplitude_print.hpp"
