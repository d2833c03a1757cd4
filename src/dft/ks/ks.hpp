// Kohn-Sham DFT: the entry points of the folder.
#pragma once

#include "dft/ks/fitted_equations.hpp"  // dfeqn: the fit equations with the factorised metric
#include "dft/ks/fitted_gradient.hpp"   // DFEx: the nuclear gradient of the fitted model (hartree/bohr)
#include "dft/ks/fitted_scf.hpp"        // DFSCF: the Kohn-Sham SCF of the fitted density (hartree)
#include "dft/ks/n4_coulomb_exchange.hpp"  // dfn4_FJ, dfn4_ExJ, dfn4_ExyJ, dfn4_FxJ, dfn4_FK, dfn4_ExK, dfn4_ExyK, dfn4_FxK: four-index Coulomb and exchange and their derivatives
#include "dft/ks/n4_checks.hpp"  // dfn4_ExyJ_test, dfn4_ExyK_test, dfn4_FxJ_test, dfn4_FxK_test, dfn4_FxSTV_test, dfn4_ExyXC_test, dfn4_FxXC_test, dfn4_ExyC6_test, dfn4_FxC6_test, dfn4_FC6_test, dfn4_ExC6_test, dfn4_F1C6_test: finite-difference checks of the derivative builders
#include "dft/ks/n4_c6_prints.hpp"  // dfn4_C6_print, print_C6p, dfn4_C6p: molecular C6 coefficients (print keys C6D, C6P)
#include "dft/ks/n4_dispersion.hpp"  // dfn4_FC6, dfn4_F1C6, dfn4_ExC6: nonlocal C6 dispersion over grid-point pairs
#include "dft/ks/n4_dispersion_derivatives.hpp"  // dfn4_ExyC6, dfn4_FxC6: its second derivatives and derivative matrices
#include "dft/ks/n4_energy.hpp"       // dfn4_Energy: the DFT_N4 energy and gradient (hartree, hartree/bohr)
#include "dft/ks/n4_hessian.hpp"      // dfn4_Hessian: the DFT_N4 second derivatives, dipole derivatives and polarisability
#include "dft/ks/n4_exchange_correlation.hpp"  // dfn4_FXC, dfn4_ExXC, dfn4_ExyXC, dfn4_FxXC: grid exchange-correlation of orbital densities and derivatives
#include "dft/ks/n4_two_body_energy.hpp"  // dfn4_E2B: the two-body valence model of DF1_N4, DF2_N4, DF2_E_N4
#include "dft/ks/n4_two_body_model.hpp"  // n4_FJ, n4_FK, n4_VJ_VK, n4_EFR: the two-body valence model and its SCF
#include "dft/ks/records.hpp"
#include "dft/ks/ridft_energy.hpp"    // ridf_Energy: theory RIDFT, energy (hartree)           // record names of the Kohn-Sham drivers

namespace qv {

// DFT driver for DFT, TDDFT, RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT and LEDFT.
void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level);
// The two-body valence model of levels -8 (DF1_N4) and -9 (DF2_N4) on the
// driver's records.
void two_body_model(const unsigned char* scf, const FunctionalDescriptor& functional, int level);
// The analytic second derivatives of theory DFT sit above this folder: the
// program registers them once at start-up (without, level 2 refuses).
using KsSecondDerivatives = void (*)(const FittedScfRecords& r, const unsigned char* scf,
                                     const FunctionalDescriptor& functional, int hamiltonian);
void set_ks_second_derivatives(KsSecondDerivatives run);
// Theory OSDFT, registered the same way (without, it refuses).
using KsOpenShellSinglet = void (*)(const FittedScfRecords& r, const unsigned char* scf,
                                    const FunctionalDescriptor& functional, const char* save, const char* print_keys,
                                    int hamiltonian, int level, int grid_adapt);
void set_ks_open_shell_singlet(KsOpenShellSinglet run);
// The fractional-occupation SCF ("$scf ttype" not 0), registered the same way.
using KsFractional = void (*)(const unsigned char* scf, const FunctionalDescriptor& functional, int hamiltonian,
                              int level, int grid_adapt);
void set_ks_fractional(KsFractional run);
// The molecular-basis-function block of the negative levels after the
// aufbau SCF of theory DFT, registered the same way (without, they refuse).
using KsMbfBlock = void (*)(const unsigned char* scf, const FunctionalDescriptor& functional, int hamiltonian,
                            int level, const int* fractional);
void set_ks_mbf_block(KsMbfBlock run);
// Theory TDDFT's excitation energies after the SCF, registered the same way
// (without, it refuses): *w the chosen state's excitation energy (hartree).
using KsTddft = void (*)(const FittedScfRecords& r, const unsigned char* scf, const FunctionalDescriptor& functional,
                         const double* energies, double* w, int nstates, int state, int hamiltonian, int gradient);
void set_ks_tddft(KsTddft run);
// The gradient and dipole of the TDDFT state after a run with gradient != 0.
using KsTddftGradient = void (*)(const FittedScfRecords& r, const char* gradient, const char* dipole,
                                 const double* field, const FunctionalDescriptor& functional, int hamiltonian,
                                 int closed, double cut, int invert, double shift);
void set_ks_tddft_gradient(KsTddftGradient run);
// Task POLARIZABILITY after a closed-shell non-relativistic SCF, registered
// the same way (without, it refuses): wave the photon energies (hartree).
using KsPolariz = void (*)(const FittedScfRecords& r, const unsigned char* scf, const FunctionalDescriptor& functional,
                           const double* wave, int nwave);
void set_ks_polariz(KsPolariz run);
// The NMR shieldings after a closed-shell non-relativistic SCF (task NMR),
// registered the same way (without, they refuse).
using KsNmr = void (*)(const char* molecule, const char* basis, const char* fit, const char* Ca, const char* ea,
                       const char* fa, const unsigned char* scf);
void set_ks_nmr(KsNmr run);
// Theory DFCIS's states after a closed-shell SCF with the plain metric
// inverse, registered the same way (without, it refuses): Enuc the nuclear
// energy, Escf the ground-state energy, E (nstates, master) the state
// energies; thr_ints the integral screening, thr the convergence.
using KsDfcis = void (*)(const FittedScfRecords& r, const FunctionalDescriptor& functional, double Enuc, double Escf,
                         double* E, double thr_ints, int nstates, int Na, int N, int iterations, double thr);
void set_ks_dfcis(KsDfcis run);

}  // namespace qv
