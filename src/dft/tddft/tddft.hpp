// Kohn-Sham response and excited states: the entry points of the folder.
#pragma once

#include "dft/tddft/cis_dft.hpp"                 // EDFCIS, dfcisDnn, dfcisFnn: CIS-DFT state energies (hartree)
#include "dft/tddft/configuration_energies.hpp"  // FroDFa: frozen-orbital energies of configuration densities (hartree)
#include "dft/tddft/excited_gradient.hpp"     // ExTDDFa: gradient and dipole of the TDDFT state (hartree/bohr, au)
#include "dft/tddft/excited_densities.hpp"    // tddfDoo, tddfF3, tddfF2, tddfF1, tddfDvo, tddfWoo, tddfWnn, tddfDnn: excited-state densities
#include "dft/tddft/excitation_energies.hpp"  // ETDDFa: TDDFT excitation energies and spectrum (hartree)
#include "dft/tddft/nmr_shielding.hpp"   // DFNMR, prnmr, prnmr1, prnmr1m, nmr_cmp: London-orbital shieldings (ppm)
#include "dft/tddft/polarizability.hpp"  // Polariz: dynamic polarisabilities and the mixed tensors (au)
#include "dft/tddft/records.hpp"         // the "td." and "pol." records
#include "dft/tddft/tddft_vectors.hpp"  // tdxvo, tdyvo, tddfXnn, tddfYnn, tddfTX, tddfprn: vector products, transition dipoles (au)
#include "dft/tddft/xc_response.hpp"    // FD1DFa, FD2DFa: fitted Coulomb and exchange-correlation response matrices
