// Kohn-Sham second derivatives of the fitted-density model: the entry points
// of the folder.
//
// The folder holds analytic second derivatives of the fitted-density Kohn-Sham energy over the nuclear coordinates
// and the field, closed shell and separate spins (`DFHessian`, `df_Energy` calls it for level 2): the frame and
// assembly with "Hessian", "DipoleX", "Polariz" (`DFExy0`, `DFExy2`), the explicit fitted Coulomb and
// exchange-correlation terms with the kernel over the fit functions (`ExyDFa`), the first-order matrices and
// overlap-response term (`DFExy1`), the first-order Kohn-Sham matrices of the fitted density (`DFFC1a2`), the
// coupled-perturbed subspace solver (`DFX1SCF`).
#pragma once

#include "dft/ks_hessian/explicit_fitted_hessian.hpp"  // ExyDFa: explicit fitted Coulomb and XC second derivatives
#include "dft/ks_hessian/first_order_matrices.hpp"     // DFExy1: first-order matrices, overlap-response term
#include "dft/ks_hessian/hessian_frame.hpp"            // DFHessian, DFExy0, DFExy2: frame and assembly (hartree/bohr^2)
#include "dft/ks_hessian/hessian_state.hpp"            // HessianState: what the steps share
#include "dft/ks_hessian/records.hpp"                  // record names of the second derivatives
#include "dft/ks_hessian/response_matrices.hpp"        // DFFC1a2: first-order Kohn-Sham matrices of the fitted density
#include "dft/ks_hessian/response_solver.hpp"          // DFX1SCF: coupled-perturbed Kohn-Sham solver
