// The closed-shell singles-doubles driver: the profile of the theory word,
// the "ci." records, the integral transformation, the method and the
// release of every record in reverse order.
#pragma once

namespace qv {

// What the driver derives once from the word and "v4".
struct SdMethodProfile {
  int singles;      // singles blocks and work records
  int maxvirt;      // most virtual indices of a transformed block: 2, 3, 4
  int aoladder;     // particle-particle ladder over AO pair records
  int aopairs;      // -1 none, 0 first-order, 1 and left-hand, 2 and second state
  int pdensity;     // two-particle densities in separate "ci.P" records
  int fulldensity;  // full oo and vv density blocks (else their diagonals)
};

SdMethodProfile rsd_profile(const char* word, int v4);

// 1 for the words whose relaxed density and gradient run (of the words of
// this folder's closed-shell rows): the closing phase writes dens, wdens and, with
// gradient set, the AO two-particle density over the integral record.
int rsd_word_gradient(const char* word);

// 1 for the words of the profile table the fitted twin (rsd_ri_Energy) runs too.
int rsd_fitted_word(const char* word);

// The words of the profile table, the words the driver runs: up to size of
// them into words, in the table's order; returns how many it has.
int rsd_profile_words(const char** words, int size);

// Collective. Record names: ints the AO integrals ("VNNNN"; null when
// direct), hcore, fock ("Fa"), dens, wdens, cmo ("Ca", core, occupied,
// virtual columns), orben, dipole; eemin the degeneracy threshold; enuc;
// eref[0] the SCF energy; E[0] receives the total energy (master). conv[0]
// the threshold of the orbital response, conv[1] that of the amplitudes.
// Energies in Eh.
void rsd_Energy(const char* ints, const char* hcore, const char* fock, const char* dens, const char* wdens,
                const char* cmo, double eemin, const char* orben, const char* dipole, const double* enuc,
                double* eref, double* E, const char* word, unsigned Nc, unsigned No, unsigned Nv, unsigned N,
                unsigned nstates, int state, int state2, int gradient, unsigned niter, unsigned ndiis, int ndiis2,
                int v4, const double* conv);

}  // namespace qv
