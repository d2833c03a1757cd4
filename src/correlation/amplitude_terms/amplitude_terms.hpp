// Kernels of the in-core correlated methods: amplitude updates, scalar
// products and Hamiltonian-times-amplitude terms over full arrays, in
// spin-orbital (sci_), unrestricted (uci_), restricted (rci_) and open-shell
// (oci_) storage. Energies in hartree.
#pragma once

#include "correlation/amplitude_terms/amplitude_updates.hpp"  // sci_T1, rci_T1, uci_T1, sci_T2, rci_T2, uci_T2, sci_T3, rci_T3, uci_T3: T += G / D
#include "correlation/amplitude_terms/cis_matrices.hpp"  // sci_H11, uci_Hm11, uci_H11, rci_H11, rci_fH11, rci_H11vo, sci_H_CIS2: packed CIS matrices, their analyses, the second-order matrix
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"  // sci_F2T2, rci_F2T2, rci_F2T2_n, rci_H2T2_mm: Fock-only doubles terms, non-orthogonal Fock operator, doubles by matrix products
#include "correlation/amplitude_terms/doubles_solvers.hpp"  // rci_T1it, rci_T2it, rci_T2n, rci_T2C, rci_T2_n, rci_T2it_n: first-order equations with full Fock blocks, pair domains
#include "correlation/amplitude_terms/doubles_terms.hpp"  // sci_H2T2, rci_H2T2, uci_H2T2, uci_H2T2ab: doubles into doubles (Fock, ladders, rings)
#include "correlation/amplitude_terms/doubles_layouts.hpp"  // sci_sym2, rci_sym2, rci_move_uuoo, rci_Raaii, rci_pvopvo, rci_X2vovo, rci_X2vvoo: doubles symmetrised, moved, masked, packed
#include "correlation/amplitude_terms/scalar_products.hpp"  // rci_S1, rci_S2, rci_S3, sci_asym2, rci_Avvoo: scalar products, antisymmetry violation, diagonal quotients
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"  // sci_H2T1, rci_H2T1, rci_H2T1c, uci_H2T1, sci_H1T2, rci_H1T2, rci_H1T2c, uci_H1T2: singles-doubles couplings
#include "correlation/amplitude_terms/singles_products.hpp"  // sci_H0T11, sci_H1T11, sci_H1T111: energy and singles terms with products of singles
#include "correlation/amplitude_terms/singles_terms.hpp"  // sci_H1T1, rci_H1T1, rci_h11T, uci_H1T1, oci_H1T1: singles into singles
#include "correlation/amplitude_terms/triples_energy.hpp"  // sci_E3, uci_E3, rci_E3: triples part of the fourth-order energy, no triples stored
#include "correlation/amplitude_terms/triples_singles_terms.hpp"  // sci_H3T1, uci_H3T1, rci_H3T1, sci_H1T3, uci_H1T3, rci_H1T3: singles-triples couplings through vvoo
