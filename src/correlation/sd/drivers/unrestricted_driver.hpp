// The unrestricted singles-doubles driver: the "ci." records of both spins,
// the unrestricted transformation, the method, the release of every record
// in reverse order.
#pragma once

namespace qv {

// 1 for the words whose unrestricted method runs today ("MP3", "CID",
// "CCD", "CCD4S", "CCD4ST", "CISD", "CCSD", "CCSD4T", "CCSD4T#1",
// "CCSD4T#2", energies only); the others stop before the SCF.
int usd_word_built(const char* word);

// Collective. Record names: ints the AO integrals ("VNNNN"), Fa, Fb the AO
// Fock matrices, Ca, Cb the orbitals (core, occupied, virtual columns of
// each spin); eref[0] the SCF energy; E[0] receives the total energy
// (master). Nc frozen orbitals of each spin, Noa, Nob correlated occupied,
// Nva, Nvb virtual, N functions. conv[1] the amplitude threshold. v4 != 0
// stores the four-virtual integrals; with 0 the ladder of CID, CCD and CCSD
// goes through the AO basis (MP3 and CISD store them always). The triples words print their parts
// and add them to E[0]: CCSD4T the doubles and singles parts over the
// connected doubles T - t t (CCSD(T)), CCSD4T#2 the doubles part over them
// (CCSD[T]), CCSD4T#1 the doubles part over T. Energies in Eh.
void usd_Energy(const char* ints, const char* Fa, const char* Fb, const char* Ca, const char* Cb, const double* eref,
                double* E, const char* word, int Nc, int Noa, int Nob, int Nva, int Nvb, int N, int niter, int v4,
                const double* conv);

}  // namespace qv
