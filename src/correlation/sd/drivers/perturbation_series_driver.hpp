// The fourth-order perturbation series on zeroth-order orbitals: occupied
// orbitals canonical for the SCF Fock matrix plus the functional's
// exchange-correlation matrix, virtual ones for the SCF Fock matrix.
#pragma once

namespace qv {

// 1 for the words whose series runs here ("PT4SDTQ").
int rpt_word_built(const char* word);

// Collective. Record names: molecule, basis, functional, grid, gridw of the
// exchange-correlation matrix; ints the AO integrals ("VNNNN"); fock ("Fa",
// packed); cmo ("Ca") and orben ("ea"), whose correlated columns and entries
// become the zeroth-order orbitals and energies. eref[0] the SCF energy;
// E[0] receives the total energy (master). v4 != 0: the four-virtual
// integrals, else the ladder through the AO integrals. Energies in Eh.
void rpt_Energy(const char* molecule, const char* basis, const char* functional, const char* grid,
                const char* gridw, const char* ints, const char* fock, const char* cmo, const char* orben,
                const double* eref, double* E, const char* word, unsigned Nc, unsigned No, unsigned Nv, unsigned N,
                int v4);

}  // namespace qv
