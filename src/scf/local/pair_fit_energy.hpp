// The energy of the pair-fit words over the fit basis "Basis2": LEHF_N3 and
// the other plain words beginning "LE" (le_EHF_n3), LE2HF_N3 (le2_EHF_n3),
// the MP2 of LEMP2_N3 and LE2MP2_N3; the nuclear gradient at level 1 for the
// four "_N3" words; hartree, hartree/bohr. The words whose method is not built yet stop
// before any integral with one line. A plain word whose SCF ends more than
// 0.19 Eh below the robust energy of its own orbitals stops with one line
// naming both energies and the robust word (its orbitals saved). Collective.
#pragma once

namespace qv {

// How far a plain pair-fit energy (these words, LEDFT, LE1DFT) may lie below
// the robust estimate of its own orbitals (hartree): ten times the largest
// |plain - robust| at convergence over water, ammonia, methane and hydrogen
// fluoride in cc-pVDZ with cc-pVDZ-JKFIT (README). A plain fit that runs
// away sits hartrees below (nitrogen: 5.4).
inline constexpr double kPairFitBound = 0.19;

// The words of road kPairFit (method_rows.cpp).
void Energy_LE(const char* theory, int level);

}  // namespace qv
