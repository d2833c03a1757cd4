// Nuclear magnetic shielding of a closed-shell Kohn-Sham reference of the
// fitted model with London orbitals: diamagnetic and paramagnetic tensors at
// the nuclei and at the points of group "nmr", their sum, isotropic and
// principal values, and shifts against the group's reference values (ppm).
#pragma once

#include <cstdint>

#include "runtime/records.hpp"

namespace qv {

// Collective. Records: molecule, orbital basis, fit basis, the orbitals Ca,
// their energies ea and the potential fit fa of the SCF; scf the SCF
// settings record.
void DFNMR(const char* molecule, const char* basis, const char* fit, const char* Ca, const char* ea, const char* fa,
           const rec::ScfSettings& scf);

// Master only. Per point: the tensor (9 doubles, element 3b + m for field b
// and moment m) scaled by 1e6/c^2, its isotropic value (into iso) and the
// principal values and axes of its symmetric part, printed for the nuclei
// (atomic numbers z, N of them) and then the further points (M in all).
void prnmr(const double* tensors, double* iso, const int32_t* z, int N, int M, double c);
// Master only. " Atom ...: isotropic= shift=" per nucleus, shift =
// reference[Z] - isotropic; sort != 0: headed "sort:" and ordered by nmr_cmp.
void prnmr1(const double* iso, const double* reference, const int32_t* z, int N, int sort);
// Atomic number ascending, then shift ascending: -1, 0 or 1. Each argument
// points at (shift, Z) as two doubles.
int nmr_cmp(const double* a, const double* b);
// Master only. A "$molecule" group (bohr) whose type labels are the shifts
// formatted by label.
void prnmr1m(const double* iso, const double* reference, const double* xyz, const int32_t* z, const char* label, int N);

}  // namespace qv
