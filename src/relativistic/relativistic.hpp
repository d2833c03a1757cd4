// Four-component relativistic HF and MP2 (Dirac-Coulomb, "four"=2): the
// index of the folder.
//
// The folder holds Dirac-Coulomb ("four"=2) Hartree-Fock with stored integrals (`Energy_HF4`): the spinor
// one-electron matrices and stored two-spinor integrals (`int4STV`, `int4VI`), the complex SCF by quasi-Newton
// orbital rotations (`rel4_EHF`) with its kernels (`rel4_Dnn`, `rel4_FnnDnn`, `cadd_Xn`, `rel4_orthCno`,
// `rel4_diagFnn`, `rel4_Avo`, `rel4_Gvo`, `rel4_itAX`, `rel4_Xvo`, `rel4_Cnc`) and the Fock build over the record
// (`rel4_VnnnnDnn`, `rel4_mFJK`, `rel4_nnmat`), its nuclear gradient (`rel4_Wnn`, `rel4_DnnDnn`, `rel4_mDJK`,
// `int4STVxD`, `int4VxDI`), MP2 with its relaxed densities and gradient (`rel4_EMP2`, `rel4_E2nnno`, `rel4_E2nnnj`)
// over the first-quarter slices and their adjoint (`rel4_Rnnno`, `rel4_Pnnno`, `rel4_nnnind`, `rel4_nomat`,
// `rel4_nnnmat`, `rel4_mVCo`, `rel4_mDCo`) and the orbital response (`rel4_CnoYno`, `rel4_diveoo`, `rel4_CnoDooCno`,
// `rel4_CnvDvoCno`, `rel4_CnvFnnCno`, `rel4_Dvo`, `rel4_evo`, `rel4_add_vo`, `rel4_dot_vo`, `rel4_Woo`,
// `rel4_addeoo`, `rel4_addeov`), the orbital step both SCFs share (`rel4_scf_begin`, `rel4_scf_step`,
// `rel4_scf_end`), the block walk of the stored record (`rel4_blocks`, `rel4_each_block`), the density-fitted HF
// energy (`Energy_HF4RI`, `int4riV`, `rel4_EriHF` with `rel4_VmnnDnn`, `rel4_VmnnDm`, `rel4_RmnnCno`,
// `rel4_RmonAmmRmon`, the index records read by `read_fit_index`, batches by `fit_batch`), the fitted MP2 of theory
// RIMP2 (`rel4_EriMP2`, `rel4_RmonCnv`, `rel4_AmmRmvo`, `rel4_E2mvo`, `rel4_RmvoPmvo`), the dense integral arrays
// and fitting checks of TEST_VNNNN and TEST_VMNN (`R4nnnnI`, `rel4_Vmnn1`, `test_R4nnnn`, `test_R4mnn`), the
// one-process test bench of the SN_ words (`s4nCItest`: HF, MP2 and CISD from full arrays, `s4nCIInt`, `s4n_EHF`,
// `s4n_E2`, `s4n_ECISD` and the `s4nci_`/`s4ci_` kernels), the refusal of what it does not run (`rel4_refuse`: MP2
// with fitting, the bench on several processes, gradients of other words and of the fitted driver, level 2, the
// words neither driver runs). Its guess is the Hartree-Fock road's four-component start; its fitted driver takes
// the fit metric of scf/ri.
#pragma once
#include "relativistic/ci_test_bench.hpp"     // s4nCItest ...: the SN_ bench of HF, MP2, CISD from full arrays
#include "relativistic/complex_scf.hpp"       // rel4_EHF: the complex SCF over stored integrals
#include "relativistic/dense_integrals.hpp"   // R4nnnnI, rel4_Vmnn1, test_R4mnn, test_R4nnnn: dense arrays, fitting tests
#include "relativistic/fit_index.hpp"         // FitIndex, read_fit_index: the fitted index records
#include "relativistic/fitted_mp2.hpp"        // rel4_EriMP2, rel4_RmonCnv, rel4_AmmRmvo, rel4_E2mvo, rel4_RmvoPmvo: fitted MP2
#include "relativistic/fitted_scf.hpp"        // rel4_EriHF, rel4_VmnnDnn, rel4_VmnnDm, rel4_RmnnCno, rel4_RmonAmmRmon: fitted SCF
#include "relativistic/fock_build.hpp"        // rel4_VnnnnDnn, rel4_mFJK, rel4_nnmat: G(D) = J - K
#include "relativistic/gradient_densities.hpp"  // rel4_Wnn, rel4_DnnDnn, rel4_mDJK: gradient densities
#include "relativistic/mp2_energy.hpp"        // rel4_EMP2, rel4_E2nnno, rel4_E2nnnj: MP2 and its densities
#include "relativistic/mp2_response.hpp"      // rel4_CnoYno ... rel4_addeov: the relaxed density
#include "relativistic/scf_kernels.hpp"       // rel4_Dnn ... rel4_Cnc: densities, traces, rotations, core order
#include "relativistic/spinor_integrals.hpp"  // int4STV, int4VI: one-electron matrices, stored integrals
#include "relativistic/spinor_transformation.hpp"  // rel4_Rnnno ...: integrals to the occupied spinors

namespace qv {

// Stops, on the master with one line naming the word and the Hamiltonian code four, what the
// four-component road does not run (MP2 with a fit basis, the bench words SN_ on several processes,
// gradients of words other than HF and MP2, level 2, and every word its driver does not know:
// stored HF, MP2 and SN_, fitted HF, RIHF, RIMP2 and the two integral tests);
// called before the guess.
void rel4_refuse(const char* theory, int level, int fit, int four);
// The Dirac-Coulomb HF energy with stored integrals; N = n2, Nc = c2,
// O = c2 + active spinors; "Energy" (hartree; with theory MP2 the MP2
// energy), the orbital records and, with level 1, "Gradient" (hartree/bohr).
void Energy_HF4(const char* molecule, const char* basis, const char* orbitals, const char* energies,
                const char* gradient, const char* save, const char* theory, int level, int n2, int c2,
                int active, int iterations, const double* convergence, const double* cutoffs);
void Energy_HF4RI(const char* molecule, const char* basis, const char* fit_basis, const char* orbitals,
                  const char* energies, const char* gradient, const char* save, const char* theory, int level,
                  int n2, int c2, int active, int nfit, int iterations, const double* convergence,
                  const double* cutoffs, double fit_cutoff);

}  // namespace qv
