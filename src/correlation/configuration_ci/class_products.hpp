// Integral-driven products HT = H T of the configuration-list Hamiltonian (E0
// not included) with one vector, class pair by class pair, never storing H.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Vector vout of record HT becomes H times vector vin of record T (vectors of
// NT doubles, the amplitude blocks of integral_blocks.hpp), from the active
// integrals h, R and the o+f list K (strings of sa + sb ints) on the master;
// Ni = No + Nf. Collective; returns what the timer "H" reports on stopping.
double gci2_HTn(const char* HT, const char* T, const char* h, const char* R, const char* K, const int32_t* NTo,
                const ExcitationClass* classes, int Nm, int sa, int sb, int Ni, int count, int vout, int vin);
// The spin-orbital twin over ms spin orbitals, ni internal ones, strings of s ints.
double gsci2_HTn(const char* HT, const char* T, const char* h, const char* R, const char* K, const int32_t* NTo,
                 const SpinExcitationClass* classes, int count, int ms, int ni, int s, int vout, int vin);

}  // namespace qv
