// The unrestricted singles-doubles driver: the "ci." records of both spins,
// the unrestricted transformation, the method, the release of every record
// in reverse order.
#pragma once

namespace qv {

// 1 for the words with an unrestricted gradient: those of the profile table
// that leave their relaxed density.
int usd_word_gradient(const char* word);

// The words of the profile table, the words the driver runs: up to size of
// them into words, in the table's order; returns how many it has.
int usd_profile_words(const char** words, int size);

// The caller's records: ints the AO integrals ("VNNNN"), Fa, Fb the AO Fock
// matrices, Ca, Cb the orbitals (core, occupied, virtual columns of each
// spin), ea, eb their energies; Da, Db, D, W receive the relaxed spin
// densities, their sum and the energy-weighted density of a gradient;
// eemin the orbital-energy difference below which two orbitals count as
// degenerate in the response inside a space (CCD4S).
struct UsdReference {
  const char *ints, *Fa, *Fb, *Ca, *Cb, *ea, *eb, *Da, *Db, *D, *W;
  double eemin;
};

// Collective. eref[0] the SCF energy; E[0] receives the total energy
// (master). Nc frozen orbitals of each spin, Noa, Nob correlated occupied,
// Nva, Nvb virtual, N functions. conv[1] the amplitude threshold, conv[0]
// that of the orbital response. v4 != 0 stores the four-virtual integrals;
// with 0 the ladder of CID, CCD and CCSD goes through the AO basis (MP3 and
// CISD store them always). The triples words
// print their parts and add them to E[0]: CCSD4T the doubles and singles
// parts over the connected doubles T - t t (CCSD(T)), CCSD4T#2 the doubles
// part over them (CCSD[T]), CCSD4T#1 the doubles part over T. The words of
// usd_word_gradient go on with the multipliers, the density, its
// back-transformation and the orbital response: the relaxed densities in
// Da, Db, D, W; with gradient != 0 also the AO two-particle density over
// ints. Energies in Eh.
void usd_Energy(const UsdReference& ref, const double* eref, double* E, const char* word, int Nc, int Noa, int Nob,
                int Nva, int Nvb, int N, int gradient, int niter, int v4, const double* conv);

}  // namespace qv
