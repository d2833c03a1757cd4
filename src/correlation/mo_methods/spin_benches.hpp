// The spin-orbital ("S_") and unrestricted ("U_") benches: the record set of
// the spin case, its preparation, and the dispatch of the method word. Both
// print their methods' lines and hand no energy back. One process.
#pragma once

#include "correlation/mo_methods/rci_energy.hpp"

namespace qv {

// What the benches know of a method word (as rci_word).
RciWord sci_word(const char* method, const char** driver);
RciWord uci_word(const char* method, const char** driver);
// The states the word computes, against which the row checks the states
// it is asked for (IE, NE) before the SCF; Noa, Nob, Nva, Nvb per spin.
struct BenchStates {
  long long index_below;  // IE must be below this (0: no check)
  long long states_upto;  // NE must not exceed this (0: no check)
  bool with_reference = false;  // states_upto counts the reference too
  bool index_of_states = false;  // IE must lie in 0 to NE - 1 (one of the states computed)
  bool holes = false;  // states_upto counts the occupied orbitals (ionised states)
  bool ground_only = false;  // the ground state alone: IE = 0, NE = 1
};
BenchStates sci_states(const char* method, int Noa, int Nob, int Nva, int Nvb);
BenchStates uci_states(const char* method, int Noa, int Nob, int Nva, int Nvb);

// The spin-orbital records, filled by sCIInt, then the method's drivers.
void sCItest(const char* Ca, const char* Cb, const char* Fa, const char* Fb, const char* V, const char* method, int N,
             int Nc, int Noa, int Nob, int NE, int IE);
// The unrestricted records (uCIInt), MP2 and CIS for every word, then the method's drivers.
void uCItest(const char* Ca, const char* Cb, const char* Fa, const char* Fb, const char* V, const char* method, int N,
             int Nc, int Noa, int Nob, int NE, int IE);

}  // namespace qv
