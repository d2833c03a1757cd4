// The QM_N2B and QM_N2B3 driver family of the QM model: hybrid clusters, SCF, corrections, gradients.
#pragma once

#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"  // qm_n1_BCn, qm_n1_BC1: cluster-orbital coefficient matrices
#include "models/qm/energy/n2b/n2b_cluster_second_order.hpp"  // qm_n1_E2nC, qm_n1_E2nC_test: second-order energy of the cluster orbitals
#include "models/qm/energy/n2b/n2b_corrections.hpp"           // qm_n2b_corrections: QM_N2B second-order and shell-set-1 corrections
#include "models/qm/energy/n2b/n2b_coupling.hpp"              // qm_n1_F2, qm_n1_F2w, qm_n1_F2wx: second-order coupling kernels
#include "models/qm/energy/n2b/n2b_gradient.hpp"              // qm_n2b_relaxation, qm_n2b_one_electron_gradient, qm_n2b_two_electron_gradient ...: relaxed-gradient blocks
#include "models/qm/energy/n2b/n2b_gradient_stage.hpp"        // qm_n2b_relaxed_gradient: the QM_N2B relaxed gradient and dipole (Eh/bohr, au)
#include "models/qm/energy/n2b/n2b_localisation.hpp"          // qm_n1_C4, qm_n1_C4o: fourth-power localisation pass
#include "models/qm/energy/n2b/n2b_newton.hpp"               // qm_n2b_X, qm_n2b_Ax: the QM_N2B Newton step and its product
#include "models/qm/energy/n2b/n2b_orbital_descent.hpp"       // qm_n1_CH: one descent step of the occupied orbital energies
#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"    // qm_n1_S12, qm_n1_CSo, qm_n1_CS: Loewdin orthonormalisation of sparse rows
#include "models/qm/energy/n2b/n2b_purification.hpp"          // qm_n1_D0: closed-shell density by canonical purification
#include "models/qm/energy/n2b/n2b_scf.hpp"                  // qm_n2b_scf, qm_n2b_point: the QM_N2B SCF iterations
#include "models/qm/energy/n2b/n2b_scf_driver.hpp"           // qm_n2b_energy: the QM_N2B energy, gradient and dipole on all processes
#include "models/qm/energy/n2b/n2b_second_order.hpp"          // qm_n1_E2nBC: iterative second-order energy over group pairs
#include "models/qm/energy/n2b/n2b_start_orbitals.hpp"        // qm_n1_C0: start orbitals from hybrid clusters
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"             // qm_n1_Xvo: virtual-occupied rotations by conjugate gradients
#include "models/qm/energy/n2b/n2b3_energy.hpp"              // qm_n2b3_energy: theory QM_N2B3 on all processes
#include "models/qm/energy/n2b/n2b3_gradient.hpp"            // qm_n2b3_gradient: its nuclear gradient and dipole
#include "models/qm/energy/n2b/n2b3_newton.hpp"              // qm_n2b3_X, qm_n2b3_Ad: its Newton-type step and Hessian product
#include "models/qm/energy/n2b/n2b3_scf.hpp"                 // qm_n2b3_point, qm_n2b3_scf: its SCF evaluation and iterations
#include "models/qm/energy/n2b/n2b3_setup.hpp"               // qm_n2b3_setup: its set-up and zeroth-order Hamiltonian F0
#include "models/qm/energy/n2b/n2b_setup.hpp"                  // qm_n2b_setup, QmN2bSetup: set-up of the hybrid-orbital SCF (counts, lists, owners)
#include "models/qm/energy/n2b/n2b_clusters.hpp"               // qm_n2b_clusters: the hybrid orbitals and clusters on all processes
#include "models/qm/energy/n2b/n2b_arrays.hpp"                 // per-block layouts of the hybrid-orbital drivers
