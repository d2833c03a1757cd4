// The spin-orbital and unrestricted AO-basis benches (theory words
// "SN_<method>", "UN_<method>"): after the SCF the driver's records are
// copied into full arrays (over 2N spin-orbital functions, or N functions
// with separate alpha and beta orbitals), the method runs on them with the
// orbitals as variables and prints its lines, and the records are freed
// newest first. Neither bench writes a record for the driver.
#pragma once

namespace qv {

// One spin-orbital bench call on the master: " Nc= No= Nv= N=" line in
// spin orbitals, the ci_* records (ci_Cno with them) created and filled by
// snCIInt, snCIEnergy, the records freed. Sfp, Spp are null when M = 0;
// Cb is "Ca" after a restricted SCF. Counts undoubled; the word must be one
// sn_bench_word runs.
void snCItest(const char* S, const char* H, const char* integrals, const char* Sfp, const char* Spp, double enn,
              const char* Ca, const char* Cb, const char* word, int N, int M, int Nc, int Noa, int Nob);
// The method of the word over the spin-orbital records, counts doubled
// (N2 = 2N, M2 = 2M, Nc2 = 2Nc, No = Noa + Nob); E receives its energy.
void snCIEnergy(const char* word, double enn, double* E, int N2, int M2, int Nc2, int No);

// One unrestricted bench call on the master: " Nc= No=a,b Nv=a,b N=" line,
// the ci_* records of the restricted bench without the second basis, filled
// by rnCIInt, unCIEnergy, the records freed.
void unCItest(const char* S, const char* H, const char* integrals, const char* Ca, const char* Cb, double enn,
              const char* word, int N, int Nc, int Noa, int Nob);
// Every word of the unrestricted bench runs its one method, orbital-optimised
// CC02 with a core class.
void unCIEnergy(const char* Ca, const char* Cb, double enn, double* E, int N, int Nc, int Noa, int Nob);

// What a bench does with a method word: the routine that answers it (null
// for a word the spin-orbital bench does not know), and whether it is built.
struct SnVerdict {
  const char* routine;
  bool built;
};
SnVerdict sn_bench_word(const char* word);
SnVerdict un_bench_word(const char* word);

}  // namespace qv
