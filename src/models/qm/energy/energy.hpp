// Energies of the QM model: the entry points of the folder.
#pragma once

#include <cstdint>

#include "models/qm/energy/cell_division.hpp"            // qm_mcell, qm_mcell_n: compact cells by annealing
#include "models/qm/energy/density_maxima.hpp"            // qm_Dnnmax: density block maxima by distance
#include "models/qm/energy/n2_core.hpp"                   // qm_n2_core: QM_N2 core Fock matrix and core energy
#include "models/qm/energy/n2_driver.hpp"                 // qm_n2_energy: the QM_N2 energy on all processes
#include "models/qm/energy/n2_energy.hpp"                 // qm_n2_EF: QM_N2 energy and Fock matrix of one evaluation
#include "models/qm/energy/n2_gradient.hpp"               // qm_n2_gradient: the QM_N2 nuclear gradient
#include "models/qm/energy/n2_newton_model.hpp"           // qm_n2_Z, invr2: QM_N2 Newton model and preconditioner
#include "models/qm/energy/n2_newton_step.hpp"            // qm_n2_H, qm_n2_X: QM_N2 model operator and Newton step
#include "models/qm/energy/n2_purification.hpp"           // qm_n2_D0: QM_N2 start density by purification
#include "models/qm/energy/n2_scf.hpp"                    // qm_n2_scf, qm_n2_HX: QM_N2 SCF and its exact curvature
#include "models/qm/energy/n2_second_order.hpp"           // qm_n2_F2, qm_n2_F2x: QM_N2 coupling to shell set 1
#include "models/qm/energy/n2_setup.hpp"                  // qm_n2_setup, qm_n2_matrix: QM_N2 lists and owners
#include "models/qm/energy/n2b_cluster_coefficients.hpp"  // qm_n1_BCn, qm_n1_BC1: cluster-orbital coefficient matrices
#include "models/qm/energy/n2b_cluster_second_order.hpp"  // qm_n1_E2nC, qm_n1_E2nC_test: second-order energy of the cluster orbitals
#include "models/qm/energy/n2b_corrections.hpp"           // qm_n2b_corrections: QM_N2B second-order and shell-set-1 corrections
#include "models/qm/energy/n2b_coupling.hpp"              // qm_n1_F2, qm_n1_F2w, qm_n1_F2wx: second-order coupling kernels
#include "models/qm/energy/n2b_gradient.hpp"              // qm_n2b_relaxation, qm_n2b_one_electron_gradient, qm_n2b_two_electron_gradient ...: relaxed-gradient blocks
#include "models/qm/energy/n2b_gradient_stage.hpp"        // qm_n2b_relaxed_gradient: the QM_N2B relaxed gradient and dipole (Eh/bohr, au)
#include "models/qm/energy/n2b_localisation.hpp"          // qm_n1_C4, qm_n1_C4o: fourth-power localisation pass
#include "models/qm/energy/n2b_newton.hpp"               // qm_n2b_X, qm_n2b_Ax: the QM_N2B Newton step and its product
#include "models/qm/energy/n2b_orbital_descent.hpp"       // qm_n1_CH: one descent step of the occupied orbital energies
#include "models/qm/energy/n2b_orthonormalisation.hpp"    // qm_n1_S12, qm_n1_CSo, qm_n1_CS: Loewdin orthonormalisation of sparse rows
#include "models/qm/energy/n2b_purification.hpp"          // qm_n1_D0: closed-shell density by canonical purification
#include "models/qm/energy/n2b_scf.hpp"                  // qm_n2b_scf, qm_n2b_point: the QM_N2B SCF iterations
#include "models/qm/energy/n2b_scf_driver.hpp"           // qm_n2b_energy: the QM_N2B energy, gradient and dipole on all processes
#include "models/qm/energy/n2b_second_order.hpp"          // qm_n1_E2nBC: iterative second-order energy over group pairs
#include "models/qm/energy/n2b_start_orbitals.hpp"        // qm_n1_C0: start orbitals from hybrid clusters
#include "models/qm/energy/n2b_vo_solver.hpp"             // qm_n1_Xvo: virtual-occupied rotations by conjugate gradients
#include "models/qm/energy/n2b3_energy.hpp"              // qm_n2b3_energy: theory QM_N2B3 on all processes
#include "models/qm/energy/n2b3_gradient.hpp"            // qm_n2b3_gradient: its nuclear gradient and dipole
#include "models/qm/energy/n2b3_newton.hpp"              // qm_n2b3_X, qm_n2b3_Ad: its Newton-type step and Hessian product
#include "models/qm/energy/n2b3_scf.hpp"                 // qm_n2b3_point, qm_n2b3_scf: its SCF evaluation and iterations
#include "models/qm/energy/n2b3_setup.hpp"               // qm_n2b3_setup: its set-up and zeroth-order Hamiltonian F0
#include "models/qm/energy/n2f_driver.hpp"                 // qm_n2f_energy: the QM_N2F fragment count
#include "models/qm/energy/n2c_driver.hpp"                // qm_n2c_energy: the QM_N2C energy on localised orbitals
#include "models/qm/energy/n2c_fock.hpp"                  // qm_n2c_fock2: QM_N2C two-electron Fock terms of a density
#include "models/qm/energy/n2c_response.hpp"              // qm_n2c_X: QM_N2C coupled rotation response
#include "models/qm/energy/n2c_scf.hpp"                   // qm_n2c_scf: QM_N2C SCF iterations on localised rows
#include "models/qm/energy/n2c_start_orbitals.hpp"        // qm_n2c_start: QM_N2C start orbitals from hybrid clusters
#include "models/qm/energy/n3_core.hpp"                   // qm_n3_H2, qm_n3_core, qm_n3_field: the QM_N3 core matrix
#include "models/qm/energy/n3_driver.hpp"                 // qm_n3_energy: the QM_N3 energy on all processes
#include "models/qm/energy/n3_kernels.hpp"                // qm_n3_eo, qm_n3_F2, qm_n3_F2w: QM_N3 dense kernels
#include "models/qm/energy/n3_setup.hpp"                  // qm_n3_setup: QM_N3 counts, pair lists and owners
#include "models/qm/energy/n3_start.hpp"                  // qm_n3_start, qm_n3_mixing: QM_N3 starting orbitals and their mixing
#include "models/qm/energy/n3_tensors.hpp"                // qm_n3_tensors: QM_N3 stored two-electron tensors on the k share
#include "models/qm/energy/pair_plots.hpp"                // qm_plot: the pair functions as plot files
#include "models/qm/energy/pair_shares.hpp"               // qm_r0n, qm_kvrrp, qm_bnn, qm_b0nn: pair shares and block sizes
#include "models/qm/energy/parameter_derivatives_1p.hpp"  // qm_gpar_1p: the fit's parameter derivatives
#include "models/qm/energy/variant_rows.hpp"              // QmVariant, QmRun: the variants as rows

namespace qv {

// The QM model's energy for the theory word of row v (variant_rows.hpp) at
// derivative level (0, 1, 2; 2 for QM only) after counter evaluations:
// writes "Energy", "Gradient", "Dipole" (hartree, bohr, atomic units) and,
// for level 2, "Hessian", "DipoleX", "Polariz". The rows whose driver is not
// built stop with one line naming the word.
void QMEnergy(int level, int counter, const QmVariant& v);

}  // namespace qv
