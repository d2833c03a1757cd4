// The theory words of the in-memory path and their classification.
#pragma once

namespace qv {

enum class InCoreWord {
  kHartreeFock,     // any word not below: plain in-memory Hartree-Fock
  kFittedHF,        // exactly "RIHF"
  kFittedMP2,       // exactly "RIMP2"
  kUnrestrictedCI,  // contains "UCI(": CI up to level K over alpha and beta strings
  kSpinOrbitalCI,   // begins "CI(": CI up to level K over spin orbitals
  kCIS,
  kCID,
  kCCD,
  kCISD,
  kCISDT,
};

struct InCoreMethod {
  InCoreWord word;
  int level;  // K of "CI(K)" and "UCI(K)" (0 when no digits follow), else 0
};

// The method a theory word selects on the in-memory path.
InCoreMethod in_core_method(const char* theory);
// The spin-orbital family (needs an unrestricted reference).
bool in_core_spin_orbital(InCoreWord w);

}  // namespace qv
