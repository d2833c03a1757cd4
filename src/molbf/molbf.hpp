// Molecular basis functions and fragment density fitting.
//
// The folder holds molecular basis functions: the atomic function sets (`MbfAtomSets`, `mbf_nbas`, `mbf_nf`,
// `mbf_nf1`), coefficient blocks (`mbf_clmem`, `mbf_c10`), atomic overlap and model Hamiltonian blocks (`mbf_s0`,
// `mbf_h0`), stored functions and mean radii (`mbf_cbas`, `mbf_frad`), per-atom orthonormalisation and alignment
// (`mbf_invsqrt`, `mbf_atco`, `mbf_atoo`), MBF-space orthonormalisation and orbital energies (`mbf_atCnc`,
// `mbf_atCno`, `mbf_atCnm`, `mbf_En`), the training molecule list and per-element weights (`mbf_list`, `mbf_watm`),
// functions assembled from the blocks and component-averaged atom blocks (`mbf_Cno`, `mbf_wo`, `mbf_addln`), per-l
// block eigenproblems and group rotations and the atoms' natural functions (`mbf_cdiag`, `mbf_c1d`), the readers of
// the training files (`mbf_path`, `mbf_inpatmol`, `mbf_inpfmol`), the coefficient groups, the completion and
// orthonormalisation of read blocks and the block print (`mbf_print_ca`, `mbf_read_ca`, `mbf_cdiag2`, `mbf_corth`,
// `mbf_prm`, `mbf_c0mem`), orbital response and job dealing (`divFSoo`, `cost_opt`), orbital selections (`mbf_Sco`,
// `mbf_ordc`), the products of basis matrices with the functions (`mbf_Cll`, `mbf_Yll`, `mbf_CnoFn` ...
// `mbf_FnnCn0D00`), the orbital-energy functionals (`mbf_Eo`, `mbf_Eco`, `mbf_Ea`, `mbf_E2`), localisation on atoms
// (`mbf_loc`, `mbf_floc`, `mbf_tloc`), the mixing parameters (`mbf_nx`, `mbf_clx`, `mbf_clg`, `mbf_cly`, `mbf_n0x`,
// `mbf_c0x`, `mbf_c0g`), the coefficient optimisation (`mbf_E`, `mbf_c1opt`), populations and bond orders
// (`mbf_pop`, `mbf_bond`, `print_bord`, `mbf_pop2`), the projection of the print keys MBF, MBF0, MBF1, MBF2
// (`mbf_projCnn`), atom-blocked sets (`mbf_atomic`, `mbf_optCno`), the one-process energy of a training molecule
// (`mbf_Dm`, `mbf_E_1p`, `mbf_Eo_1p`, `mbf_Eco_1p`, `mbf_E2v_1p`), the task MOLBF and its optimiser (`MolBFn`,
// `molbf_opt`), the atom-block subspace measure (`mpbf_Es1`, `mpbf_Es`, `mpbf_Esc1`, `mpbf_Esc`, `mpbf_Es1_test`),
// the MoBF functional, its single-level form and the print key MOBF (`mobf_Uo` ... `mobf_Es`, `mobf_Es_test`,
// `mobf_Cx_1`, `mobf_Cg`, `mobf_Cy`, `mobf_opt2`, `mobf_project`), the polarised blocks and the print key MPBF
// (`mbf_cnmem`, `mpbf_nx`, `mpbf_clx`, `mpbf_E`, `mpbf_opt`, `mpbf_E_test`, `mbf_cnl`, `mbf_snl` (per atom `mbf_snl1`, `mbf_print_snl1`), `mpbf_Snc` (per atom `mpbf_Snc1`),
// `mbf_atBnm`, `mpbf_project`), the fixed-function check of the print key M0BF (`mbf_rot1`, `m0bf_project`), the
// blocks those analyses print alike (`mbf_print_dims`, `mbf_h0fun`, `mbf_print_fun`, `mbf_print_Ea`, `mbf_scf_E0`,
// `mbf_print_sets`), the difference checks `mbf_Eo_test`, `mbf_E_test`, the matrix print `mbf_print_amnlk`, the
// bond-frame blocks `mbf_bondm`, the density-fitting functions: charge vectors, orientation and fixed functions
// (`mbf_Sn0`, `rotCnq`, `mbf_so`, `mbf_c0q`, `mdf_c0orth`), reference and contracted fit errors with derivatives
// (`mdf_DJm`, `mdf_EJ_1p`, `mdf_FJ_1p`, `mdf_nq`), starting functions and their optimisation (`mdf_E0`, `mdf_C0`,
// `mdf_C1`, `mdf_opt`), the fitted molecules (`mdf_eval`, `mdf_Vo`, `mdf_Vo_1p`, `mdf_do`, `mdf_do_1p`), the written
// forms: fit report, "$multipole" files, "$mdf" groups and atom fit files, with file-name templates taken as text
// (`mdf_template_check`, `mdf_file_name`, `mdf_print`, `mdf_o_d`, `mdf_sl`, `mdf_o_dV`, `mdf_w_dV`, `mbf_atsave`),
// the response diagnostic `mdf_test_W`, the rotation-invariant distances between fitted atoms (`AtomFitRecord`,
// `atdf_xrot`, `atdf_rot`, `atdf_frot`, `atdf_fopt`, `atdf_foptn`, `atdf_c_1p`, `atdf_cmp`, `atdf_na`, `atdf_daa`;
// its start rules come from dft/grids, its rotation steps from geometry/structures), the task MOLDF (`MolDF`). It
// reads the atomic functions of molecule/atomic and turns harmonics with integrals/auxiliary.
#pragma once

#include "molbf/analysis_blocks.hpp"      // mbf_print_dims, mbf_h0fun, mbf_print_fun, mbf_print_Ea, mbf_scf_E0, mbf_print_sets: the blocks the MBF, MOBF, MPBF and M0BF analyses print alike
#include "molbf/atom_blocked_sets.hpp"    // mbf_atomic, mbf_optCno: atom-blocked orthonormal sets, core-orthogonal localised occupied functions
#include "molbf/atom_fit_rotation.hpp"    // AtomFitRecord, atdf_xrot, atdf_rot, atdf_m0, atdf_frot, atdf_fopt, atdf_foptn, atdf_c_1p, atdf_cmp, atdf_na, atdf_daa: rotation-invariant distances between the atoms' fitted densities
#include "molbf/atom_localisation.hpp"    // mbf_loc, mbf_floc, mbf_tloc, mbf_x0loc: localisation of atom-grouped orbitals by the field functional
#include "molbf/atomic_energy.hpp"       // mbf_Ea, mbf_Ea1: atomic model-Hamiltonian energy term (Eh) with gradient and directional changes
#include "molbf/atomic_integrals.hpp"    // mbf_s0, mbf_h0, mbf_cbas, mbf_frad: atomic overlap, model Hamiltonian, stored functions, <r>
#include "molbf/atomic_orthonormal.hpp"  // mbf_invsqrt, mbf_atco, mbf_atoo: inverse square roots, per-atom orthonormalisation and alignment
#include "molbf/atomic_sets.hpp"         // MbfAtomSets, mbf_nbas, mbf_nf, mbf_nf1, mbf_clmem, mbf_c10: descriptors, counts, blocks
#include "molbf/block_diagonalisation.hpp"  // mbf_cdiag, mbf_c1d: per-l generalised eigenproblems, natural functions, rotations within groups
#include "molbf/bond_blocks.hpp"          // mbf_bondm: density and Fock blocks of atom pairs in the bond frame and their natural combinations
#include "molbf/coefficient_groups.hpp"    // mbf_print_ca, mbf_read_ca, mbf_cdiag2, mbf_corth, mbf_prm, mbf_c0mem: coefficient groups, completion and orthonormalisation of read blocks, block print
#include "molbf/coefficient_parameters.hpp"  // mbf_nx, mbf_clx, mbf_clg, mbf_cly, mbf_n0x, mbf_c0x, mbf_c0g: orthogonal-mixing parameters of the blocks
#include "molbf/derivative_checks.hpp"    // mbf_Eo_test, mbf_E_test: difference checks of the orbital-energy functionals
#include "molbf/fit_errors.hpp"           // mdf_EJ_1p, mdf_FJ_1p, mdf_nq, mdf_Vo_1p: one molecule's charge-constrained fit errors in the contracted functions with first and directional second derivatives, or with the fit coefficients; electrons of the fixed functions; the blocks in the contracted functions
#include "molbf/fit_evaluation.hpp"       // mdf_eval, mdf_Vo, mdf_do_1p, mdf_do: fit errors and coefficients of the training molecules, their blocks in the contracted functions, charge-constrained density coefficients
#include "molbf/fit_functions.hpp"        // mdf_E0, mdf_C0, mdf_C1: reference errors of the training molecules, starting fit functions from the weighted eigenproblem, read functions orthonormalised
#include "molbf/fit_optimiser.hpp"        // mdf_opt: Newton optimisation of the contracted and fixed fit functions over the training molecules
#include "molbf/fit_orientation.hpp"      // mbf_Sn0, rotCnq, mbf_so, mbf_c0q, mdf_c0orth: charge vector of a molecule, canonical orientation of the fit functions, fixed s functions
#include "molbf/fit_output.hpp"         // mdf_template_check, mdf_file_name, mdf_print, mdf_o_d, mdf_sl, mdf_o_dV, mdf_w_dV, mbf_atsave, mdf_test_W: the fit report, "$multipole" files, "$mdf" groups and atom fit files, the response diagnostic
#include "molbf/fit_reference.hpp"        // mdf_DJm: reference fit errors of a molecule and its blocks for the initial fit functions
#include "molbf/fixed_projection.hpp"     // mbf_rot1, m0bf_project: the model-Hamiltonian functions against the SCF spaces (print key M0BF)
#include "molbf/fock_products.hpp"       // mbf_Cll, mbf_Yll, mbf_CnoFn ... mbf_FnnCn0D00: products of basis matrices with the MBF and their gradients
#include "molbf/function_blocks.hpp"     // mbf_addln, mbf_addln1, mbf_addnl1, mbf_Cno, mbf_wo, mbf_on: component-averaged atom blocks and their spread, functions from the blocks, inverse radii, valence occupations
#include "molbf/function_prints.hpp"     // mbf_print_nf, mbf_print_cmm, mbf_print_amnlk: the count table, the functions with energies and radii, matrices over atomic functions
#include "molbf/mbf_populations.hpp"     // mbf_pop, mbf_bond, print_bord, mbf_pop2, mbf_pop1: populations, Mayer bond orders, pair multipoles
#include "molbf/mbf_space.hpp"           // mbf_atCnc, mbf_atCno, mbf_atCnm, mbf_En: MBF-space orthonormalisation and orbital energies (Eh)
#include "molbf/mobf_analysis.hpp"        // mobf_opt2, mobf_project: the MoBF optimiser and the post-SCF analysis (print key MOBF)
#include "molbf/mobf_functional.hpp"      // mobf_Uo ... mobf_Es, mobf_Es_test, mobf_Cx_1, mobf_Cg, mobf_Cy: the MoBF orbital-rotation functional with gradient and Hessian columns, and its single-level form
#include "molbf/molbf_optimiser.hpp"      // MolbfTraining, MolbfElements, molbf_opt: the MOLBF optimiser over the training molecules (Eh)
#include "molbf/molecule_energy.hpp"      // mbf_Dm, mbf_E_1p: one molecule's reference energy and density blocks, its MBF energy with derivatives (Eh)
#include "molbf/molecule_list.hpp"       // MbfMoleculeList, mbf_list, mbf_watm: the training molecules and per-element weights
#include "molbf/orbital_energy.hpp"      // mbf_Eo, mbf_Eco: orbital-energy functionals (Eh) with derivatives and their first-order changes, and their one-process forms mbf_Eo_1p, mbf_Eco_1p
#include "molbf/orbital_response.hpp"    // divFSoo, cost_opt: first-order orbital response, greedy dealing of jobs by cost
#include "molbf/orbital_selection.hpp"   // mbf_Sco, mbf_sco, mbf_ordc: projection norms of orbitals onto a span or onto each atom's leading functions, stable reordering by them
#include "molbf/polarised_analysis.hpp"    // mbf_cnl, mbf_print_cnm, mbf_print_snl(1), mbf_snl(1), mpbf_Cno, mpbf_Snc(1), mbf_atBnm, mpbf_project: the polarised analysis after the SCF (print key MPBF)
#include "molbf/polarised_blocks.hpp"      // mbf_cnmem, mpbf_nf, mpbf_nx, mpbf_clx, mpbf_clg, mpbf_cly, mpbf_CnoFnnCno, mpbf_FnnCnoDoo, mpbf_cdiag, mpbf_E, mpbf_opt, mpbf_E_test: polarised blocks, their orbital-energy functional (Eh) and optimiser
#include "molbf/projection_analysis.hpp"    // mbf_projCnn: the SCF orbitals projected onto the minimal MBF (print keys MBF, MBF0, MBF1, MBF2)
#include "molbf/projection_optimisation.hpp"  // mbf_E, mbf_c1opt: the functional over the blocks (Eh) and its Newton optimisation
#include "molbf/second_order.hpp"        // mbf_E2, mbf_E2o: first-order block energies plus the second-order coupling sums (Eh); mbf_E2v_1p for one molecule over three sets
#include "molbf/subspace_projection.hpp"   // mpbf_Es1, mpbf_Es, mpbf_Esc1, mpbf_Esc, mpbf_Es1_test: how well atomic functions reproduce an atom block, with derivatives
#include "molbf/training_files.hpp"      // MbfMoleculeData, mbf_path, mbf_inpatmol, mbf_inpfmol: element counts, atom sets and matrices of the training files

namespace qv {

void MolBFn();  // task MOLBF: per-element minimal sets fitted to training Fock matrices, printed as "$at_c"
void MolDF();   // task MOLDF: per-element density-fitting functions fitted to training fit data, "$at_d", multipoles and "$mdf" groups

}  // namespace qv
