// SCF kernels below the solvers: the entry points of the folder.
//
// The folder holds what the SCF solvers and the methods above them share: step kernels, Fock builders from stored
// integrals and direct, direct exchange and the direct gradient, block kernels and block order, diagonalisation,
// DIIS error, the one-electron and four-index integral drivers, response and record kernels, projections, `<S^2>`,
// centroid and population localisation, the records of the SCF road.
#pragma once
#include "scf/kernels/block_index.hpp"            // nnind, nnmat, nnmax: shell-block order of matrices
#include "scf/kernels/block_kernels.hpp"          // mFJKr .. mDKu: Coulomb, exchange and pair-density quartet kernels
#include "scf/kernels/centroid_localisation.hpp"  // local3oo, localCno: centroid localisation of a set of vectors, of orbitals in a record
#include "scf/kernels/diis_error.hpp"             // diis_grad, Fnn_ro: DIIS error vectors, open-shell Fock matrix
#include "scf/kernels/direct_exchange.hpp"        // FKff_L1, ExKff_L1, FxKff_L1, ExyKff_L1: direct exchange by shell-group quartets and its derivatives
#include "scf/kernels/direct_fock.hpp"            // FJKnn: Coulomb and exchange computed directly, with counts
#include "scf/kernels/direct_gradient.hpp"        // EJKbbx, mDJK11r, mDJK11u: the direct two-electron gradient
#include "scf/kernels/fock_diagonalisation.hpp"   // diagFnn, diagFoo, diis_diag, orthCnn, orthCno: orbitals from Fock matrices
#include "scf/kernels/integral_drivers.hpp"       // intSTV, intVq, intVqh, intSproj, intVI: one-electron records (whole, by atom, two bases) and stored four-index integrals
#include "scf/kernels/magnetic_response.hpp"      // CmagHF: the occupied density and magnetic exchange matrices "Fh" of a closed shell
#include "scf/kernels/one_electron_gradient.hpp"  // ExSTV, ExySTV, FxSTV: one-electron derivative records
#include "scf/kernels/population_localisation.hpp"  // localize, prloc: population localisation of orbitals over atom blocks
#include "scf/kernels/projections.hpp"            // diagDnn, diagSnn, tracDnn, sortCnc: natural orbitals, S^(+-1/2), density traces, core first
#include "scf/kernels/record_arithmetic.hpp"      // add_Xn .. scfSCeCS: record arithmetic, energy weights, smeared occupations
#include "scf/kernels/response_kernels.hpp"       // scfF0nnx .. scfDvoxFvoy: perturbation-response kernels for second derivatives
#include "scf/kernels/rotation_response.hpp"      // scfXnn, scfYnn, scfYvo: orbital Hessian products in the rotation layout
#include "scf/kernels/spin_and_lists.hpp"         // spin2nn, print_on, print_eo: <S^2> and orbital lists
#include "scf/kernels/step_kernels.hpp"           // scfDnn .. scfWnn: densities, energies, gradients, steps
#include "scf/kernels/stored_fock.hpp"            // FJKrI .. FK11I, FhJKrI: Coulomb and exchange from stored integrals, batched and magnetic forms
#include "scf/kernels/three_group_kernels.hpp"    // scfFnnCno .. scfY1vo: orbital-response kernels over closed, open and virtual groups
#include "scf/kernels/unconverged_scf.hpp"        // refuse_unconverged_scf: the end of a run whose SCF reached its limit
