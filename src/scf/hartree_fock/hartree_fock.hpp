// Hartree-Fock SCF: the entry points of the folder.
#pragma once
#include <cstdint>

#include "scf/hartree_fock/atomic_functions.hpp"      // guess_Cnf, el_move, basCnc, basCnf, orthCnf: atomic functions as molecular orbitals
#include "scf/hartree_fock/atomic_populations.hpp"    // Spop, atD0nn, fragsnn: populations on atoms, free-atom density, sums by fragment
#include "scf/hartree_fock/basis_classes.hpp"          // basicov: core, valence and other basis functions, atomic occupations
#include "scf/hartree_fock/centroid_localisation.hpp"  // local3oo, localCno: centroid localisation of a set of vectors, of orbitals in a record
#include "scf/hartree_fock/correlation_potential.hpp"  // itVcHF: orbitals of a local correlation potential (stored integrals)
#include "scf/hartree_fock/diis_error.hpp"            // diis_grad, Fnn_ro: DIIS error vectors, open-shell Fock matrix
#include "scf/hartree_fock/dipole_coupling.hpp"       // E2dipole, A2xx, E2xxxx, E2r6, print_revo: dipole-coupling analysis
#include "scf/hartree_fock/diis_solver.hpp"           // EHFI_diis: SCF by DIIS extrapolation (hartree)
#include "scf/hartree_fock/direct_fock.hpp"           // FJKnn: Coulomb and exchange computed directly, with counts
#include "scf/hartree_fock/direct_solver.hpp"         // EHF: SCF by orbital rotations with direct Fock builds
#include "scf/hartree_fock/external_correction.hpp"   // scfE2vo, itTvo, test_D_scfE2vo, test_Y_scfE2vo: second-order external correction
#include "scf/hartree_fock/fock_diagonalisation.hpp"  // diagFnn, diagFoo, diis_diag, orthCnn, orthCno: orbitals from Fock matrices
#include "scf/hartree_fock/grid_projected.hpp"       // Energy_ps, ps_grid, grid_np, ps_EHF, ps_FJ, ps_FK: grid-projected Coulomb and exchange energies ("PS_")
#include "scf/hartree_fock/guess.hpp"                 // Guess, guessVnn, guessCnn, guess_F_inp, guessCnf, localize, snnpop: initial orbitals, localisation
#include "scf/hartree_fock/hf_gradient.hpp"           // hf_gradient_check, intVxDI, ExSr, GHF: the nuclear gradient (hartree/bohr)
#include "scf/hartree_fock/integral_drivers.hpp"      // intSTV, intVq, intVqh, intSproj, intVI: one-electron records (whole, by atom, two bases) and stored four-index integrals
#include "scf/hartree_fock/magnetic_response.hpp"     // CmagHF: the occupied density and magnetic exchange matrices "Fh" of a closed shell
#include "scf/hartree_fock/method_dispatch.hpp"       // hf_theory_known, hf_method_check: theory words of the HF road
#include "scf/hartree_fock/minimal_projection.hpp"    // atproj, projCmo: atom-adapted minimal valence orbitals, energies on them
#include "scf/hartree_fock/one_electron_gradient.hpp"  // ExSTV, ExySTV, FxSTV: one-electron derivative records
#include "scf/hartree_fock/orbital_file.hpp"          // saveCnn, inpvec: saved orbitals (file or text groups)
#include "scf/hartree_fock/projections.hpp"           // diagDnn, diagSnn, tracDnn, sortCnc: natural orbitals, S^(+-1/2), density traces, core first
#include "scf/hartree_fock/record_arithmetic.hpp"     // add_Xn .. scfSCeCS: record arithmetic, energy weights, smeared occupations
#include "scf/hartree_fock/response_kernels.hpp"      // scfF0nnx .. scfDvoxFvoy: perturbation-response kernels for second derivatives
#include "scf/hartree_fock/rotation_response.hpp"     // scfXnn, scfYnn, scfYvo: orbital Hessian products in the rotation layout
#include "scf/hartree_fock/rotation_solver.hpp"       // EHFI, rotation_pass, end_scf_pass: SCF by quasi-Newton orbital rotations, the end of a pass
#include "scf/hartree_fock/scf_controls.hpp"          // ScfControl, ScfData, read_scf_controls: the control records of the SCF drivers
#include "scf/hartree_fock/scf_report.hpp"            // scf_report, density_report: the SCF result block and result records
#include "scf/hartree_fock/spin_and_lists.hpp"        // spin2nn, print_on, print_eo: <S^2> and orbital lists
#include "scf/hartree_fock/step_kernels.hpp"          // scfDnn .. scfWnn: densities, energies, gradients, steps
#include "scf/hartree_fock/stored_fock.hpp"           // FJKrI .. FK11I, FhJKrI: Coulomb and exchange from stored integrals, batched and magnetic forms
#include "scf/hartree_fock/text_groups.hpp"           // print_Ann, print_nbf, inp_Dnn: matrices and the basis as input groups, printed and read
#include "scf/hartree_fock/three_group_kernels.hpp"   // scfFnnCno .. scfY1vo: orbital-response kernels over closed, open and virtual groups
#include "scf/hartree_fock/valence_space_solver.hpp"  // EHF2I, bfS12cov, bfWcov: valence-space SCF with second-order correction (HF2)

namespace qv {

// HF-family energy (integrals, SCF, correlated method of the theory word) for the level asked; hartree.
void Energy_HF2(const char* theory, int level);
// Method slot that computes and writes nothing.
void Energy_HF2_M(const char* molecule, const char* basis, const char* orbitals, const char* result,
                  const char* theory, int level);
// Task FRAGMENT_GUESS: the localised atomic-orbital guess, its centres and populations.
void frag_guess();
// The "guess" and "ce" groups (master only).
void inpguess();

}  // namespace qv
