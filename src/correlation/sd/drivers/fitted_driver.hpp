// The closed-shell singles-doubles methods over density-fitted integrals:
// the blocks come from the three-index records of the fitted HF driver, the
// virtual ladder is always stored, no density follows.
#pragma once

namespace qv {

// 1 for the method names (the theory word without its "RI") run here: those
// the closed-shell profile table marks fitted.
int rsd_ri_word_built(const char* word);

// Collective. Record names: index, values the per-process three-index
// records (m|nn), metric ("VMM"), fock ("Fa"), cmo (core, occupied, virtual
// columns); eref[0] the SCF energy; E[0] receives the total energy (master;
// CCSDSD: E[0] the CCSD energy, E[1 ..] the CIS excitation energies of the
// nstates - 1 excited states, E[state] the chosen state's total energy,
// 1 <= state < nstates); M fit functions; conv[0] the threshold of the CIS
// roots, conv[1] that of the amplitudes. Every iteration has the fixed limit
// 64 and 5 DIIS slots. Energies in Eh.
void rsd_ri_Energy(const char* index, const char* values, const char* metric, const char* fock, const char* cmo,
                   const double* eref, double* E, const char* word, int Nc, int No, int Nv, int N, int nstates,
                   int state, int M, const double* conv);

}  // namespace qv
