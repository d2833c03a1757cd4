// The energy of the sparse local words over the fit basis "Basis2": RILHF
// (ri_EHF: plain fitted exchange over localised orbitals), with the nuclear
// gradient at level 1 for closed shells; RILMP2 (ri_EHF, then the local
// MP2 ri_ELMP2r on a closed shell, "Energy" and "Ec" as after RIMP2);
// RILMP2_NO (the same over projected atom domains, ri_ELMP2r_no, with its
// orbital-gradient check, then the result block); the
// robust words beginning LE2 other than the pair-fit ones (le2_EHF: robust
// Coulomb and exchange over the stored integrals and the pair-fit
// coefficients, closed shells); hartree, hartree/bohr. Collective.
#pragma once

namespace qv {

// The words of road kLocalFit (method_rows.cpp).
void Energy_RIL(const char* theory, int level);

}  // namespace qv
