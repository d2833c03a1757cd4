// Diagonals of the configuration-list Hamiltonian over the whole space, one
// double per configuration in the order of the CI vector (E0 not included).
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Into record out (allocated by the caller, NT doubles, written by the master)
// from the records of the active integrals and the o+f list; nov = No + Nf.
// Collective.
void gci2_Hn(const char* out, const char* Fm, const char* Rmm, const char* Ko, const int32_t* NTo,
             const ExcitationClass* classes, int Nm, int La, int Lb, int nov, int nclass);
// The spin-orbital twin over ms spin orbitals, lists of Wn entries; nov = 2No + 2Nf.
void gsci2_Hn(const char* out, const char* H, const char* R, const char* Ko, const int32_t* NTo,
              const SpinExcitationClass* classes, int nclass, int ms, int Wn, int nov);

}  // namespace qv
