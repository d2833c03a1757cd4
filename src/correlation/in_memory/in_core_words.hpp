// The theory words of the in-memory path and their classification.
#pragma once

namespace qv {

enum class InCoreWord {
  kNone,            // a word the path does not run
  kMalformed,       // "CI(" or "UCI(" not followed by the digits of K and ")" ending the word
  kHartreeFock,     // exactly "HF": plain in-memory Hartree-Fock
  kFittedHF,        // exactly "RIHF"
  kFittedMP2,       // exactly "RIMP2"
  kUnrestrictedCI,  // "UCI(K)": CI up to level K over alpha and beta strings
  kSpinOrbitalCI,   // "CI(K)": CI up to level K over spin orbitals
  kCIS,
  kCID,
  kCCD,
  kCISD,
  kCISDT,
};

struct InCoreMethod {
  InCoreWord word;
  int level;  // K of "CI(K)" and "UCI(K)", else 0
};

// The method a theory word selects on the in-memory path.
InCoreMethod in_core_method(const char* theory);
// The spin-orbital family (needs an unrestricted reference).
bool in_core_spin_orbital(InCoreWord w);
// The words whose "$control state" chooses the root the path follows.
bool in_core_follows_states(InCoreWord w);

}  // namespace qv
