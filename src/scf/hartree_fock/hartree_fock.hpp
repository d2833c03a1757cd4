// Hartree-Fock SCF solvers, guesses and gradient: the entry points of the folder.
//
// The folder holds the SCF solvers (rotations, DIIS, direct, valence space with its correction, correlation
// potential), the guesses, orbital files and text groups, populations, the nuclear gradient, the grid-projected
// "PS_" energies.
#pragma once
#include <cstdint>

#include "scf/hartree_fock/atomic_functions.hpp"      // guess_Cnf, el_move, basCnc, basCnf, orthCnf: atomic functions as molecular orbitals
#include "scf/hartree_fock/atomic_populations.hpp"    // Spop, atD0nn, fragsnn: populations on atoms, free-atom density, sums by fragment
#include "scf/hartree_fock/basis_classes.hpp"          // basicov: core, valence and other basis functions, atomic occupations
#include "scf/hartree_fock/correlation_potential.hpp"  // itVcHF: orbitals of a local correlation potential (stored integrals)
#include "scf/hartree_fock/dipole_coupling.hpp"       // E2dipole, A2xx, E2xxxx, E2r6, print_revo: dipole-coupling analysis
#include "scf/hartree_fock/diis_solver.hpp"           // EHFI_diis: SCF by DIIS extrapolation (hartree)
#include "scf/hartree_fock/direct_solver.hpp"         // EHF: SCF by orbital rotations with direct Fock builds
#include "scf/hartree_fock/external_correction.hpp"   // scfE2vo, itTvo, test_D_scfE2vo, test_Y_scfE2vo: second-order external correction
#include "scf/hartree_fock/grid_projected.hpp"       // Energy_ps, ps_grid, grid_np, ps_EHF, ps_FJ, ps_FK: grid-projected Coulomb and exchange energies ("PS_")
#include "scf/hartree_fock/guess.hpp"                 // Guess, guessVnn, guessCnn, guess_F_inp, guessCnf, snnpop, field_turned_start: initial orbitals
#include "scf/hartree_fock/hf_gradient.hpp"           // hf_gradient_check, intVxDI, ExSr, GHF: the nuclear gradient (hartree/bohr)
#include "scf/hartree_fock/method_rows.hpp"           // TheoryWord, MethodRow, WordEntry, theory_word, method_rows: the joined method rows of the theory words
#include "scf/hartree_fock/minimal_projection.hpp"    // atproj, projCmo: atom-adapted minimal valence orbitals, energies on them
#include "scf/hartree_fock/orbital_file.hpp"          // saveCnn, inpvec: saved orbitals (file or text groups)
#include "scf/hartree_fock/rotation_solver.hpp"       // EHFI, rotation_pass, end_scf_pass: SCF by quasi-Newton orbital rotations, the end of a pass
#include "scf/hartree_fock/scf_controls.hpp"          // ScfControl, ScfData, read_scf_controls: the control records of the SCF drivers
#include "scf/hartree_fock/scf_report.hpp"            // scf_report, density_report: the SCF result block and result records
#include "scf/hartree_fock/text_groups.hpp"           // print_Ann, print_nbf, inp_Dnn: matrices and the basis as input groups, printed and read
#include "scf/hartree_fock/valence_space_solver.hpp"  // EHF2I, bfS12cov, bfWcov: valence-space SCF with second-order correction (HF2)

namespace qv {

// Task FRAGMENT_GUESS: the localised atomic-orbital guess, its centres and populations.
void frag_guess();
// The "guess" and "ce" groups (master only).
void inpguess();

}  // namespace qv
