// Kernels of the in-core correlated methods over full arrays in spin-orbital
// (sci_), unrestricted (uci_), restricted (rci_) and open-shell (oci_)
// storage; energies in hartree. Every kernel adds into its output unless
// its line says it sets it.
//
// The folder holds the in-core correlated kernels over full arrays in spin-orbital, unrestricted, restricted and
// open-shell storage: amplitude updates and scalar products, doubles symmetrisations and layouts, singles and doubles
// H-times-T terms, Fock-only and matrix-product doubles terms, the first-order solvers, CIS matrices and the
// second-order CIS matrix, singles product terms, the fourth-order triples energy, couplings of singles, doubles,
// triples and quadruples, the MP4 quadruples energy, the cubic-singles terms, density contributions and the
// virtual-space analyses, the nonlinear product terms (singles-doubles, doubles-doubles, singles-triples,
// doubles-triples and quartic and cubic singles products into singles, doubles and triples, their overlap, bilinear and
// transposed forms, explicit and factorised quadruples products), the factorised triples of the MP4 triples driver
// (generators, projections, source terms, Fock coupling and its diagonal, fifth-order triples-triples terms); gen/
// holds the permutation, pair-split and single-split tables of the signed scatter and the kernels written from term
// tables (tools/gen/qvgen): the alpha-beta doubles terms, the density contributions (density_terms), the singles into
// singles (singles_terms), the Hamiltonian overlaps (hamiltonian_overlaps) and the singles-triples and doubles-triples
// couplings (triples_singles_terms, triples_doubles_terms), the quadratic singles into doubles
// (quadratic_singles_terms), the fifth-order triples-triples terms (triples_fifth_order), the triples sources of the
// MP4 triples driver (triples_source_terms), the triples into triples with the quadruples into doubles
// (triples_triples_terms), the fourth-order triples energy (triples_energy), the Fock coupling of the factorised
// triples (triples_fock_coupling), the products into triples (triples_products), the singles-triples product into
// doubles (singles_triples_products), the factorised triples with their projections (factorised_triples), the
// factorised quadruples terms from doubles and triples (factorised_quadruples_terms: sci_S22T22, sci_H22T3), the
// couplings of singles and doubles (singles_doubles_terms), the singles projection of H T1 T2 and its transposes
// (singles_doubles_singles), the overlap products of a singles-doubles vector with T1 T2 (singles_doubles_overlaps),
// the doubles into doubles and their Fock-only terms (doubles_terms, doubles_fock_terms), the products of singles
// (singles_products), the doubles term cubic in the singles (cubic_singles_doubles), the cubic-singles terms of the
// singles equations (cubic_singles_terms), the terms quadratic in the singles through Rvvoo
// (singles_singles_doubles_terms), the explicit products (explicit_products), the explicit quadruples products and the
// doubles projection of a quadruples array (quadruples_products: sci_T22, sci_T1T3, sci_S22T4), the couplings into and
// out of the quadruples with the MP4 quadruples energy (quadruples_terms: the split tables written out term by term),
// the terms bilinear in a singles-doubles vector and a doubles vector (singles_doubles_bilinear_terms: sci_,
// rci_H12T2), the unrestricted doubles projection of H T1 T2 (unrestricted_singles_doubles_products: uci_H2T12), the
// quadratic doubles term in its loop forms (doubles_products: sci_, rci_, uci_H2T22), the quartic singles term
// (quartic_singles_terms), the density contributions with T1 T2 (density_products), the spin-orbital doubles
// projection of H T1 T2 (singles_doubles_products: sci_H2T12) and the CIS matrices (cis_matrices: sci_H11, uci_Hm11,
// uci_H11, rci_H11 as packed outputs over the pair walk (b,j) <= (a,i) with Kronecker factors, rci_fH11 and
// rci_H11vo with guards on coinciding indices and outputs at packed positions, sci_H_CIS2 in four parts of nested
// blocks over the packed matrix, each single's doubles formed, scattered and divided inside one loop over the
// singles, its divided products written as divisions). Of the term families, still by hand since no table row yet
// writes them: the matrix-product (mulmm) contractions of the factorised quadruples terms (sci_H22T22), of the doubles
// (rci_F2T2_n, rci_H2T2_mm, rci_H2T22_mm, the rings of rci_H2T12) and of the bilinear terms (rci_H12T2_mm) and the
// diagonal of the Fock coupling (sci_F330: sums of sums over slices of T2 read as factors); the other files of the
// folder are written by hand.
//
// What the hand-written files share is written once: the sums and fills in element order (amplitude_layout.hpp:
// sum1, sum2, sum3, fill2, fill4), the canonical triples walk (signed_scatter.hpp), the four-term antisymmetriser of
// sci_sym2 and the unrestricted doubles update (doubles_layouts: antisymmetrise_doubles, which zeroes repeats or keeps
// what the difference leaves, as each did), the steepest descent of rci_T1it, rci_T2it and rci_T2it_n, the vo x vo
// packing of rci_H12T2_mm and the product rows of sci_H22T22 (a table of factor, operands and letters); the products
// through Fvo, Rvooo and Rvvvo into doubles and into triples, kernels of one parameter list, are declared together
// (fvo_vooo_vvvo_products.hpp). Loop nests that look alike and are not one computation stay apart: the
// two-accumulator passes of rci_H12T2_mm and rci_H2T12 (both contract a singles vector with either leading slot of a
// vvvo block, but each stores its two sums in its own layouts and order of the outer indices, one of them negated: a
// shared loop would take all of that as arguments).
#pragma once

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quadruples_update.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_energy.hpp"
#include "correlation/amplitude_terms/triples_fifth_order.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/amplitude_terms/virtual_block_analyses.hpp"

// Amplitude updates T += G / D (amplitude_updates):
//   sci_T1, rci_T1, uci_T1    singles
//   sci_T2                    spin-orbital doubles: canonical elements, zeros on repeats, signed copies
//   rci_T2                    restricted doubles, every element
//   uci_T2                    unrestricted doubles, then the same-spin blocks projected antisymmetric
//   sci_T3                    spin-orbital triples: canonical elements, 36 signed copies
//   rci_T3                    restricted aab triples, then the partial aab projection
//   uci_T3                    the four unrestricted triples blocks
//   sci_T4                    spin-orbital quadruples: canonical elements, 576 signed copies (quadruples_update)
// Scalars (scalar_products):
//   rci_S1, rci_S2, rci_S3    restricted scalar products (the spin-orbital products they stand for)
//   sci_asym2                 largest antisymmetry violation of a spin-orbital doubles array (returned)
//   rci_Avvoo                 sum of X(a,a,i,i) / (Foo(i,i) - Fvv(a,a))
// Doubles layouts (doubles_layouts):
//   sci_sym2                  antisymmetric projection in place
//   rci_sym2                  electron-exchange symmetrisation in place
//   rci_move_uuoo             adds doubles between a virtual space and its leading part
//   rci_Raaii                 sets D(a,i) = X(a,a,i,i)
//   rci_pvopvo                sets the union-domain product mask of every pair
//   rci_X2vovo, rci_X2vvoo    doubles to the packed vo x vo matrix and back (set)
// Singles into singles (singles_terms):
//   sci_H1T1, rci_H1T1, uci_H1T1   Fock and integral terms
//   rci_h11T                  the restricted Fock part alone
//   oci_H1T1                  open-shell Fock singles (closed, open, virtual orbitals)
// Singles and doubles (gen/singles_doubles_terms):
//   sci_H2T1, rci_H2T1, uci_H2T1   singles into doubles; rci_H2T1c without the Fock term
//   sci_H1T2, rci_H1T2, uci_H1T2   doubles into singles; rci_H1T2c without the Fock term
// Doubles into doubles (gen/doubles_terms; Fock-only terms gen/doubles_fock_terms, matrix products
// doubles_fock_terms):
//   sci_H2T2, rci_H2T2, uci_H2T2   Fock, ladder and ring terms
//   uci_H2T2ab                the alpha-beta block alone, without same-spin amplitudes
//                             (generated from its term table with the block of uci_H2T2,
//                             gen/unrestricted_doubles_terms.cpp)
//   sci_F2T2, rci_F2T2        the Fock terms alone (restricted with a factor)
//   rci_F2T2_n                the Fock operator in a virtual basis with overlap Svv
//   rci_H2T2_mm               rci_H2T2 by matrix products
// Doubles-doubles products into doubles (doubles_products):
//   sci_H2T22, rci_H2T22, uci_H2T22   x K(X2, Y2; V2): the doubles projection of H T2^2 / 2 for
//                             X2 = Y2 = T2, V2 = Rvvoo (unlinked E T2 included)
//   rci_H2T22_mm              rci_H2T22 by matrix products (pair-symmetric X2, Y2)
// Solvers of A(T) + G = 0 with full Fock blocks (doubles_solvers):
//   rci_T1it, rci_T2it        steepest descent (sets T)
//   rci_T2n                   the exact solution in the Fock eigenbases (sets T)
//   rci_T2C                   four-index transformation of a restricted doubles array in place
//   rci_T2_n                  pair-domain preconditioned update
//   rci_T2it_n                pair-domain iteration, one printed line per step (sets T)
// CIS matrices, packed (gen/cis_matrices; all set their output):
//   sci_H11, uci_Hm11, uci_H11, rci_H11   the matrix over single excitations
//   rci_fH11                  off-diagonal sum of squares of the restricted matrix
//   rci_H11vo                 normal equations of the one-particle fit of its two-electron part
//   sci_H_CIS2                second-order matrix over the reference and the singles
// Quadratic singles into doubles (quadratic_singles_terms):
//   sci_H2T11                 Foo, Fvv, Roooo, Rvovo, Rvvvv on X1 Y1: H T1^2 / 2 for x = 1/2
// Quartic singles into doubles (quartic_singles_terms):
//   sci_H2T1111, rci_H2T1111, uci_H2T1111   Rvvoo-type V2 on X1 X1 X1 Y1: H T1^4 / 4! for x = 1/24
// Singles-doubles products (fvo_vooo_vvvo_products.hpp: singles_doubles_products, gen/singles_doubles_singles):
//   sci_H2T12, rci_H2T12, uci_H2T12   the Fvo, Rvooo, Rvvvo terms bilinear in X1 and X2: H T1 T2 into doubles
//   sci_H1T12, rci_H1T12, uci_H1T12   the Rvvoo terms: H T1 T2 into singles (T1 E2 included)
//   sci_H12T1, rci_H12T1      their transposes with a singles de-excitation Z1: the T1 and T2 derivatives
//   sci_S12T12, rci_S12T12, uci_S12T12   X2 and X1 as de-excitations on T1 T2, no Hamiltonian: the
//                             overlap terms (gen/singles_doubles_overlaps; null outputs skip a half)
//   sci_H12T12, rci_H12T12, uci_H12T12   the same through Foo, Fvv, oooo, vovo, vvvv (rci, uci: and vvoo):
//                             <X| H T1 T2 |0>
//                             (gen/hamiltonian_overlaps;
//                             null Fock blocks of sci, rci read as zeros)
//   sci_H12T2, rci_H12T2      X2 Y2 into singles and X1 Y2 into doubles through Fvo, Rvooo, Rvvvo:
//                             <Y2| H X |.> (singles_doubles_bilinear_terms)
//   rci_H12T2_mm              rci_H12T2 by matrix products
//   sci_H2T112                K(P, T2) + K(T2, P) through Rvvoo, P the product of U1 and V1: H T1^2 T2 / 2
//                             for U1 = V1 = T1, x = 1/2 (gen/singles_singles_doubles_terms)
//   rci_H112T2c               restricted singles and doubles halves of the gradients of a T1^2 T2^2 scalar
//   sci_H2T13, sci_H2T13_n8   X1 T3 through Rvvoo into canonical doubles with signed copies: H T1 T3;
//                             the second element by element (gen/singles_triples_products)
//   sci_H2T111                U1 T1 T1 through Fvo, Rvooo, Rvvvo: H T1^3 / 6 into doubles for U1 = T1,
//                             x = 1/6 (gen/cubic_singles_doubles)
// Explicit products and their contractions, no integrals (gen/explicit_products):
//   sci_S2T11, uci_S2T11, rci_S2T11   two singles into doubles
//   sci_S11T2, rci_S11T2      doubles contracted with singles into singles
//   sci_T12, rci_T12          singles times doubles into triples (sci: 36 signed copies)
//   sci_S21T3                 triples contracted with singles into doubles (4 signed copies)
//   sci_S12T3, rci_S12T3      triples contracted with doubles into singles
// Products of singles (gen/singles_products):
//   sci_H0T11                 energy term quadratic in the singles
//   sci_H1T11, sci_H1T111     singles terms quadratic and cubic in the singles
//   sci_H1111T2, rci_H1111T2  singles cubic in the singles joining two doubles arrays (gen/cubic_singles_terms)
// Triples (gen/triples_energy, triples_singles_terms):
//   sci_E3, uci_E3, rci_E3    triples part of the fourth-order energy (sets e; uci, rci print parts)
//   sci_H3T1, uci_H3T1, rci_H3T1   singles into triples through vvoo
//   sci_H1T3, uci_H1T3, rci_H1T3   triples into singles through vvoo
//   sci_H3T2, uci_H3T2, rci_H3T2   doubles into triples through Fvo, vooo, vvvo (triples_doubles_terms)
//   sci_H2T3, uci_H2T3, rci_H2T3   triples into doubles through Fvo, vooo, vvvo
//   sci_H3T3, uci_H3T3, rci_H3T3   triples into triples: Fock, ladders, rings (gen/triples_triples_terms)
//   sci_h33T                  the spin-orbital Fock part alone
//   sci_H2T4                  quadruples into doubles through vvoo
// Products into triples, canonical elements with 36 signed copies (fvo_vooo_vvvo_products.hpp,
// gen/triples_products):
//   sci_H3T22                 K(X2, Y2) through Fvo, vooo, vvvo: H T2^2 / 2 for X2 = Y2 = T2, x = 1/2
//   sci_H3T13                 Fvo, vooo, vvvo on X1 X3: H T1 T3
//   sci_H3T23                 vvoo on X2 X3: H T2 T3 (no scale factor)
// The same on matrix products (triples_matrix_products.hpp; their rows gen/triples_product_rows):
//   sci_H3T3_mm, sci_H3T22_mm, sci_H3T13_mm, sci_H3T23_mm, sci_H2T3_mm, sci_H2T13_mm   the same terms
//   sci_H2T22_mm, sci_H1T3_mm   sci_H2T22 of an antisymmetric Y2, sci_H1T3 of antisymmetric triples
//   sci_H2T2_mm               sci_H2T2 of antisymmetric doubles and integrals
//   sci_T12_spread, sci_H3T1_spread, sci_H3T2_spread, sci_T3_spread   their loops, copies by one sweep
//   sci_T3_copies, sci_T3_canonical, sci_T3_canonical_add, sci_T3_canonical_dot   the sweep, and the
//                             canonical elements set, added, summed; all over the spin blocks of a SpinSplit
// The closed-shell ones on matrix products (restricted_triples_products.hpp):
//   rci_H3T3_mm, rci_H3T2_mm, rci_H2T3_mm   the same terms for any blocks, up to the part the two below remove
//   rci_G3_antisymmetric, rci_G2_symmetric  the closed-shell images of a sigma vector made equal to the bit
// Factorised triples of the MP4 triples driver (gen/factorised_triples):
//   sci_T3vooo, sci_T3vvvo    T3(A) (or W4 from Rvooo, Rvvvo) from T2 and the vooo, vvvo intermediates
//   sci_G3vooo, sci_G3vvvo    their transposes onto the vooo, vvvo (and vvoo) shapes (set)
//   sci_G32TA, sci_G32TA_n7   G[W4] without W4, and element by element (gen/triples_source_terms)
//   sci_F33TA                 G[F3 T3(X)]: the Fock coupling of the intermediates, no triples array
//                             (gen/triples_fock_coupling)
//   sci_F330                  its diagonal on the unit pairs (set; triples_fock_coupling)
//   sci_H3T3A_oooo, sci_H3T3A_vvvv, sci_H3T3A_vovo   the fifth-order triples-triples terms projected onto
//                             the vooo, vvvo shapes, no stored triples (triples_fifth_order)
// Quadruples (quadruples_terms, quadruples_products; sci_S22T4 gen/quadruples_products):
//   sci_T22                   x times the antisymmetrised product of two doubles into quadruples
//                             (the quadruples of T2^2 / 2 for X = Y, x = 1/2), 576 signed copies
//   sci_T1T3                  x times the antisymmetrised product of singles and triples into quadruples
//                             (the quadruples of T1 T3), every element rewritten
//   sci_S22T22                L2 projection of X2 ^ Y2 without the quadruples (gen/factorised_quadruples_terms)
//   sci_H22T3                 L2 projection of the quadruples Fvo, vooo, vvvo make from X3, likewise
//   sci_H22T22                L2 projection of the quadruples Foo, Fvv, oooo, vovo, vvvv make from X2 ^ Y2
//                             (factorised_quadruples_terms, by hand: matrix products)
//   sci_S22T4                 doubles contracted with quadruples into canonical doubles, signed copies
//   sci_H4T2                  doubles into quadruples through vvoo, 576 signed copies
//   sci_H4T4                  quadruples into quadruples: Fock, ladders, ring
//   sci_H4T3, sci_H3T4        triples into quadruples and back through Fvo, vooo, vvvo
//   sci_E4                    MP4 quadruples energy from the same elements, no quadruples array (sets E)
// Densities bilinear in two vectors X, Y, added into the blocks (density_terms):
//   sci_D1T1, uci_D11, rci_D11     singles with singles: Doo, Dvv, Pvovo (u, r: Pvvoo ab)
//   sci_D1T2, uci_D12, rci_D12     singles X1 with doubles Y2: Dvo, Pvooo, Pvvvo (one cross term)
//   sci_D2T2, uci_D22, rci_D22     doubles with doubles: Doo, Dvv, Poooo, Pvovo, Pvvvv (u, r: Pvvoo ab)
//   rci_D10, rci_D20          reference terms into Dvo and Pvvoo
//   rci_d22                   the one-particle blocks of rci_D22, scaled
// Densities trilinear in a multiplier, T1 and T2 (density_products):
//   sci_D1T12, rci_D1T12      Z1 T1 T2 into Pvvoo
//   sci_D2T12, rci_D2T12      Z2 T1 T2 into Dvo, Pvooo, Pvvvo
// Per-occupied virtual-space analyses, printed (virtual_block_analyses):
//   rci_Bvvo                  diagonal-pair natural orbitals, kept counts, canonical kept and dropped sets
//   rci_Dvvo                  eigenvalues of each occupied orbital's virtual density
