// In-memory SCF and correlated methods for small systems, and their tasks:
// the entry points of the folder.
//
//   in_core.cpp           InCore: the path of "$integral direct=-2047"
//   in_core_words.cpp     the theory words of the path
//   ao_integrals.cpp      STVmem, riSTVmem: S, T, H and every unique (ij|kl), or
//                         the inverse fit metric and the three-index list
//   fock_builds.cpp       FJKrM, FJKuM: Coulomb and exchange from the list
//   hf_scf.cpp            EHFmem, EHFAmem: closed- and open-shell SCF with DIIS
//   fitted_builds.cpp     riFJKrM, riFJKuM, RmnoM, RmvoM, ErMP2Amem: the fitted path
//   mo_transformation.cpp RnnnoM, sRNNNNmem, uRNNNNmem: the MO integrals
//   fixed_level_blocks.cpp the spin-orbital blocks of levels 0, 1, 2 (sCI..)
//                         and the quadratic CCD terms (sCC22oooo, sCC22ovov)
//   level_listing.cpp     prToovv: the significant elements of a level block
//   amplitude_updates.cpp sT2oovv: denominator updates
//   doubles_drivers.cpp   EsCISmem, EsCIDmem, EsCCDmem
//   string_lists.cpp      string ranks and the change lists of the CI levels
//   general_level_blocks.cpp the spin-orbital blocks of any level (sCI1N..,
//                         sCIN1.., sCI2Noovv, sCIN2oovv, sCINN..), sT1ov, sT2N
//   dense_helpers.cpp     packed products and traces, the one-process check
//   ci_drivers.cpp        EsCISDmem, EsCISDTmem, EsCINmem: CISD, CISDT, CI(K)
//   unrestricted_layout.cpp the unrestricted CI's counts, sub-blocks and walk
//   unrestricted_same_level.cpp uCINNoo, uCINNvv, uCINNoooo, uCINNvvvv, uCINNovov,
//                         uCINNAovov, uCINNBovov
//   unrestricted_singles_blocks.cpp uCI1N.., uCIN1.. (ov, ooov, ovvv of each spin)
//   unrestricted_doubles_blocks.cpp uCI2N.., uCIN2.. (AA, AB, BB) and uCITN
//   unrestricted_ci_driver.cpp EuCINmem: UCI(K)
//   fit_test.cpp          RITest: the fit error of every pair self-repulsion
//   fit_optimisation.cpp  RIOpt (with DmvoM, aarep): the fit-basis optimisation
//   method_rows.cpp       the words CISDT and UCI(K), refused off the path
#pragma once

namespace qv {

// In-memory SCF and correlated method for the theory word, energy only
// (level 0; a gradient is refused). Hartree, writes "Ca", "ea" ("Cb", "eb")
// and "Energy".
void InCore(int level);
// What InCore refuses before the molecule is read: the word, the level, the
// processes (the energy dispatch calls it before the guess).
void InCoreCheck(int level);
void RIOpt();   // task RIOPT
void RITest();  // task RITEST

}  // namespace qv
