// sci_H12T12 on the fixed T1, T2 of a run in its two calls per sigma
// vector, the images of T1 and T2 formed once: the same bits as
// sci_H12T12 (hamiltonian_overlaps.hpp) on the same arguments.
#pragma once

#include <cstdint>

namespace qv {

// The elements of the block of sci_H12T12_fixed.
int64_t sci_H12T12_fixed_size(int No, int Nv);
// F = the images of T1 and T2 (a null Foo or Fvv is read as zeros).
void sci_H12T12_fixed(double* F, const double* T1, const double* T2, const double* Foo, const double* Fvv,
                      const double* Roooo, const double* Rvovo, const double* Rvvvv, int No, int Nv);
// As sci_H12T12(Y1, Y2, T1, T2, T1, X2, Foo, ...) on the F of T1, T2.
void sci_H12T12_T1X2(double* Y1, double* Y2, const double* X2, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv);
// As sci_H12T12(Y1, Y2, T1, T2, X1, T2, Foo, ...) on the F of T1, T2.
void sci_H12T12_X1T2(double* Y1, double* Y2, const double* X1, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv);

}  // namespace qv
