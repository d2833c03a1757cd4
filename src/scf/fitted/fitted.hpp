// Density-fitted Hartree-Fock and MP2: the fit metric, fitted Coulomb and exchange, the RI drivers.
#pragma once

#include "scf/fitted/mp2_pair_energies.hpp"  // riE2mvoc, riE2mvou, riE2vvc: MP2 pair energies from (m|vo) blocks (hartree)
#include "scf/fitted/packed_four_index.hpp"  // RnnnnI, mRnnnn: every four-index integral in one packed array
#include "scf/fitted/sparse_blocks.hpp"  // sparse_Cno, move_Con, add_Rnn, extract_Amm, ...: sparse blocks and sub-block movers
#include "scf/fitted/sparse_lists.hpp"   // index_Cno, index_Rmo, reduce_index, divide_np, ...: sparse index lists
