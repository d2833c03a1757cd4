// Kohn-Sham response and excited states: the entry points of the folder.
//
// The folder holds Kohn-Sham response and excited states: theory TDDFT on a closed-shell or separate-spin reference
// of the fitted model (`ETDDFa`, `df_Energy` calls it: Davidson steps of the squared problem, leading excitations,
// spectrum table, "td." records), the fitted Coulomb plus exchange-correlation response matrices of perturbed
// densities and the quadratic exchange-correlation term (`FD1DFa`, `FD2DFa`), the vector transformations and
// transition dipoles (`tdxvo`, `tdyvo`, `tddfXnn`, `tddfYnn`, `tddfTX`, `tddfprn`), task POLARIZABILITY on a closed
// shell (`Polariz`, `df_Energy` calls it: the time-dependent coupled-perturbed equations per frequency, the dipole -
// dipole, dipole - magnetic dipole (London orbitals) and dipole - quadrupole tensors, "Polariz", "pol." records;
// its steps `pol_Yvo`, `DFF1mag`, `pol_Hvo`, `pol_D1`, `pol_F1`, `pol_xy`),
// the excited-state relaxed densities and energy-weighted density (`tddfDoo`, `tddfF3`, `tddfF2`, `tddfF1`,
// `tddfDvo`, `tddfWoo`, `tddfWnn`, `tddfDnn`, the response stage of `ETDDFa`), task GRADIENT on a TDDFT state
// (`ExTDDFa`, `df_Energy` calls it: "Gradient", "Dipole"), the London-orbital shieldings of a closed shell with
// their printers (`DFNMR`, `prnmr`, `prnmr1`, `prnmr1m`, `nmr_cmp`: group "nmr", `df_Energy` calls it for task NMR),
// the frozen-orbital Kohn-Sham energies of configuration densities with their derivative matrices (`FroDFa`) and the
// CIS-DFT states over them (`EDFCIS`, `dfcisDnn`, `dfcisFnn`, "cis." records; `df_Energy` calls it for theory DFCIS)
// (theory DFCIS brings its fit basis, grid, free-atom fitted density and the PBE default, as theory DFT does). Its
// subspace steps are those of correlation/conventional.
#pragma once

#include "dft/tddft/cis_dft.hpp"                 // EDFCIS, dfcisDnn, dfcisFnn: CIS-DFT state energies (hartree)
#include "dft/tddft/configuration_energies.hpp"  // FroDFa: frozen-orbital energies of configuration densities (hartree)
#include "dft/tddft/excited_gradient.hpp"     // ExTDDFa: gradient and dipole of the TDDFT state (hartree/bohr, au)
#include "dft/tddft/excited_densities.hpp"    // tddfDoo, tddfF3, tddfF2, tddfF1, tddfDvo, tddfWoo, tddfWnn, tddfDnn: excited-state densities
#include "dft/tddft/excitation_energies.hpp"  // ETDDFa: TDDFT excitation energies and spectrum (hartree)
#include "dft/tddft/nmr_shielding.hpp"   // DFNMR, prnmr, prnmr1, prnmr1m, nmr_cmp: London-orbital shieldings (ppm)
#include "dft/tddft/polarizability.hpp"  // Polariz, pol_Yvo, DFF1mag, pol_Hvo, pol_D1, pol_F1, pol_xy: dynamic polarisabilities (au)
#include "dft/tddft/records.hpp"         // the "td." and "pol." records
#include "dft/tddft/tddft_vectors.hpp"  // tdxvo, tdyvo, tddfXnn, tddfYnn, tddfTX, tddfprn: vector products, transition dipoles (au)
#include "dft/tddft/xc_response.hpp"    // FD1DFa, FD2DFa: fitted Coulomb and exchange-correlation response matrices
