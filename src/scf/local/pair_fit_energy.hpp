// The energy of the pair-fit words over the fit basis "Basis2": LEHF_N3 and
// the other plain words beginning "LE" (le_EHF_n3), LE2HF_N3 (le2_EHF_n3),
// the MP2 of LEMP2_N3 and LE2MP2_N3; the nuclear gradient at level 1 for the
// four "_N3" words; hartree, hartree/bohr. The words whose method is not built yet stop
// before any integral with one line. A plain word whose SCF ends more than
// 0.15 Eh below the robust energy of its own orbitals stops with one line
// naming both energies and the robust word (its orbitals saved). Collective.
#pragma once

namespace qv {

// True for the words this driver takes.
bool pair_fit_word(const char* theory);
void Energy_LE(const char* theory, int level);

}  // namespace qv
