// The dominant configurations of the roots: one line per configuration whose
// largest coefficient over the roots reaches thr, " %2d: %7d |picture|" with
// the class, the full-list index and the occupations ('.' empty, '+' alpha,
// '-' beta, '*' both, '|' after o and after f), then the coefficients of
// every root under a header of the root energies. Master only.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Picture of the configuration (alpha list na, beta list nb) into buf (No+Nf+Nv+3 bytes).
void gci_str(char* buf, const int32_t* alpha, const int32_t* beta, int na, int nb, int No, int Nf, int Nv);
// Picture of a spin-orbital configuration of n entries; a = 2No, b = 2Nf, c = 2Nv.
void gsci_str(char* buf, const int32_t* list, int n, int a, int b, int c);

// From vectors, energies and the full list in memory.
void gci_print(const double* vectors, const double* energies, const int32_t* full, const int32_t* NT, int No, int Nf,
               double thr, int Na, int Nb, int Nv, int nclass, int nroots);
// From the records of the vectors, the energies and the o+f list; NT the vector length.
void gci2_print(const char* T, const char* E, const char* Ko, const int32_t* NTo, const ExcitationClass* classes,
                int No, double thr, int Nf, int Na, int Nb, int Nv, int nclass, int64_t NT, int nroots);
// The spin-orbital twin; energies from E, count vectors printed.
void gsci2_print(const char* T, const char* E, const char* Ko, const int32_t* NTo, const SpinExcitationClass* classes,
                 int nclass, double thr, int a, int b, int c, int ne, int64_t NT, int count);
// The same with the count energies given in memory.
void gsci2_print_energies(const char* T, const double* energies, const char* Ko, const int32_t* NTo,
                          const SpinExcitationClass* classes, int nclass, double thr, int a, int b, int c, int ne,
                          int64_t NT, int count);

}  // namespace qv
