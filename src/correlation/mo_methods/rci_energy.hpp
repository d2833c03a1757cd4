// The restricted bench: the bench proper (rCItest) and its dispatcher over
// the method words (rCIEnergy), with the word table the row's checks read.
#pragma once

namespace qv {

// The record names of the restricted set a driver may be handed.
struct RciRecords {
  const char *Foo, *Fvo, *Fvv, *Svv, *ev;
  const char *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv;
  const char *Voo, *Vvv, *Tvo, *Tvvoo;
  const char *Doo, *Dvo, *Dvv;
  const char *Poooo, *Pvooo, *Pvvoo, *Pvovo, *Pvvvo, *Pvvvv;
  const char *Xoo, *Xvv, *Yvo, *Yvvoo;
};

// What the restricted bench knows of a method word: kUnknown names no row,
// kRefused is a word it refuses, kPending a row whose driver is not built
// (driver names it), kRuns a row that runs.
enum class RciWord { kUnknown, kRefused, kPending, kRuns };
RciWord rci_word(const char* method, const char** driver);
// Whether the word's state index counts the excited states from 1 (CIS:
// state 1 is the lowest singlet).
bool rci_state_from_one(const char* method);
// Whether the word solves several states from the reference and the singlet
// CIS vectors (Ns - 1 <= No Nv) and reports one of them (0 <= k < Ns).
bool rci_several_states(const char* method);
// Whether the word solves Ns ionised states from the occupied orbitals
// (1 <= Ns <= No) and reports state k of them (1 <= k <= Ns).
bool rci_hole_states(const char* method);
// Whether the word solves the one ionised state k (1 <= k <= No) from the
// hole block, printing Ns - 1 of its roots (Ns - 1 <= No).
bool rci_one_hole_state(const char* method);
// Whether the word reports root k of the reference and its single
// excitations (0 <= k <= No Nv).
bool rci_cis_space_state(const char* method);

// Runs the drivers of the method word's row on the records; E (Ns + 1
// doubles) receives the correlation (or excitation) energy in E[0]. k is the
// state of interest, Ns the number of states.
void rCIEnergy(const RciRecords& r, const char* method, double* E, int Nat, int No, int Nv, int k, int Ns);

// The bench: allocates the restricted records, prepares the orbital options
// of the word, fills the blocks (rCIInt), runs rCIEnergy, frees every record
// it made newest first and leaves the correlation energy in Eout[0].
// C, e, S, F, V, X, T, J, W: "Ca", "ea", "S", "Fa", "VNNNN", "Sxyz", "T",
// "FJ", "df_Va". One process.
void rCItest(const char* C, const char* e, const char* S, const char* F, const char* V, const char* X, const char* T,
             const char* J, const char* W, const char* method, double* Eout, int Nat, int N, int Nc, int No, int Ns,
             int k);

}  // namespace qv
