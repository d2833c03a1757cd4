// Kohn-Sham DFT: the entry points of the folder.
//
// The folder holds the DFT driver (`df_Energy`) with its one-line refusals, over the fitted SCF of dft/ks_scf:
// theory DFT with the response, second-derivative and occupation models of dft/tddft, dft/ks_hessian and
// dft/ks_occupation, the four-index model DFT_N4 (`dfn4_Energy` with the direct Coulomb and exchange builders
// `dfn4_FJ`, `dfn4_FK`, the grid builders `dfn4_FXC` and the first-order `dfn4_F1XC`, the nonlocal C6 dispersion
// `dfn4_FC6` and the gradient terms `dfn4_ExJ`, `dfn4_ExK`, `dfn4_ExXC`, `dfn4_ExC6`, the fixed-density second
// derivatives `dfn4_ExyJ`, `dfn4_ExyK`, `dfn4_ExyXC` and derivative matrices `dfn4_FxJ`, `dfn4_FxK`, `dfn4_FxXC`),
// the RIDFT driver (`ridf_Energy`, with the range-separated exchange metric and the fitted C6 term of model 4), the
// C6 dispersion builders of DFT_N4 (`dfn4_FC6`, its response `dfn4_F1C6`, the gradient `dfn4_ExC6`), the developer
// finite-difference checks of the DFT_N4 builders (`dfn4_ExyJ_test`, `dfn4_ExyK_test`, `dfn4_ExyXC_test`,
// `dfn4_ExyC6_test`, `dfn4_FxJ_test`, `dfn4_FxSTV_test`, `dfn4_FxK_test`, `dfn4_FxXC_test`, `dfn4_FxC6_test`,
// `dfn4_FC6_test`, `dfn4_ExC6_test`, `dfn4_F1C6_test`), the two-body valence model of the tasks DF1_N4, DF2_N4 and
// DF2_E_N4 (`dfn4_E2B`) with its kernel contractions and SCF (`n4_FJ`, `n4_FK`, `n4_VJ_VK`, `n4_EFR`) (with the
// scalar-relativistic Hamiltonian the fitted SCF, its gradient, DFT_N4 and RIDFT with its gradient; pending: the C6
// second-derivative builders, the DFT_N4 Hessian's response step and driver, the other C6 models under RIDFT, the
// response and four-component models).
#pragma once

#include "dft/ks/n4_coulomb_exchange.hpp"  // dfn4_FJ, dfn4_ExJ, dfn4_ExyJ, dfn4_FxJ, dfn4_FK, dfn4_ExK, dfn4_ExyK, dfn4_FxK: four-index Coulomb and exchange and their derivatives
#include "dft/ks/n4_checks.hpp"  // dfn4_ExyJ_test, dfn4_ExyK_test, dfn4_FxJ_test, dfn4_FxK_test, dfn4_FxSTV_test, dfn4_ExyXC_test, dfn4_FxXC_test, dfn4_ExyC6_test, dfn4_FxC6_test, dfn4_FC6_test, dfn4_ExC6_test, dfn4_F1C6_test: finite-difference checks of the derivative builders
#include "dft/ks/n4_dispersion.hpp"  // dfn4_FC6, dfn4_F1C6, dfn4_ExC6: nonlocal C6 dispersion over grid-point pairs
#include "dft/ks/n4_dispersion_derivatives.hpp"  // dfn4_ExyC6, dfn4_FxC6: its second derivatives and derivative matrices
#include "dft/ks/n4_energy.hpp"       // dfn4_Energy: the DFT_N4 energy and gradient (hartree, hartree/bohr)
#include "dft/ks/n4_hessian.hpp"      // dfn4_Hessian: the DFT_N4 second derivatives, dipole derivatives and polarisability
#include "dft/ks/n4_exchange_correlation.hpp"  // dfn4_FXC, dfn4_ExXC, dfn4_ExyXC, dfn4_FxXC: grid exchange-correlation of orbital densities and derivatives
#include "dft/ks/n4_two_body_energy.hpp"  // dfn4_E2B: the two-body valence model of DF1_N4, DF2_N4, DF2_E_N4
#include "dft/ks/n4_two_body_model.hpp"  // n4_FJ, n4_FK, n4_VJ_VK, n4_EFR: the two-body valence model and its SCF
#include "dft/ks/records.hpp"        // record names of the Kohn-Sham drivers
#include "dft/ks/ridft_energy.hpp"    // ridf_Energy: theory RIDFT, energy (hartree)
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// DFT driver for DFT, TDDFT, RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT and LEDFT:
// over the fitted SCF of dft/ks_scf, it runs the response, second-derivative
// and occupation models of dft/tddft, dft/ks_hessian and dft/ks_occupation.
void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level);
// The two-body valence model of levels -8 (DF1_N4) and -9 (DF2_N4) on the
// driver's records.
void two_body_model(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int level);

}  // namespace qv
