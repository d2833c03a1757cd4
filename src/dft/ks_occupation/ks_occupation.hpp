// Kohn-Sham occupation models beside the aufbau SCF: the entry points of the
// folder.
//
// The folder holds Kohn-Sham occupation models beside the aufbau SCF: theory OSDFT, the open-shell singlet model E =
// 2 E[M] - E[T] of the fitted density with its quasi-Newton rotation SCF and gradient (`OSDFT`, `df_Energy` calls
// it; `EOSDFa`, `ExOSDFa`) the closed-shell fractional-occupation SCF of a non-zero "$scf ttype"
// (`FractionalOccupation`, `EfoDF`: smeared or fixed occupations, fitted Coulomb, grid exchange-correlation and
// exact exchange of the fitted three-index integrals, DIIS in the start orbitals), the atom-blocked single pass of
// ttype -4, the pair-density response matrices of the molecular-basis-function analysis (`V2foDF`, `scfCniCnj`) and
// the "mbf>" block of the tasks MBF, MBF2, VXC, VC and ETEST after the fractional SCF and theories DFT and RIDFT,
// and of task MBF after DFT_N4 (`mbf_block`, `df_Energy` calls it for negative levels).
#pragma once

#include "dft/ks_occupation/fractional_occupation.hpp"  // FractionalOccupation, EfoDF: fractional occupations (hartree)
#include "dft/ks_occupation/mbf_block.hpp"  // mbf_block: the "mbf>" block of the tasks MBF, MBF2, VXC, VC, ETEST
#include "dft/ks_occupation/open_shell_singlet.hpp"  // OSDFT, EOSDFa, ExOSDFa: open-shell singlet energy and gradient
#include "dft/ks_occupation/pair_density_response.hpp"  // V2foDF, scfCniCnj: pair-density response matrices
#include "dft/ks_occupation/records.hpp"            // record names of the occupation models
