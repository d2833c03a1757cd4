// The blocks of the ionised-state Hamiltonian that reach the 3h2p level
// X3(a,b;i,j,k) (a + Nv (b + Nv (i + No (j + No k)))), spin orbitals only,
// antisymmetric in (a,b) and in (i,j,k) and stored whole. HImTn adds the
// block between levels m and n applied to the level-n vector into the
// level-m accumulator. The kernels that write R3 read it at its canonical
// elements (a <= b, i <= j <= k) and write all twelve signed images, zero
// where an index repeats; sci_HI2T3 does the same for R2 (i <= j), and
// sci_TI3 for X3.
#pragma once

#include <cstdint>

namespace qv {

void sci_HI3T1(double* R3, const double* X1, const double* Rvvoo, int No, int Nv);
void sci_HI1T3(double* R1, const double* X3, const double* Rvvoo, int No, int Nv);
void sci_HI3T2(double* R3, const double* X2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv);
void sci_HI2T3(double* R2, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv);
void sci_HI3T3(double* R3, const double* X3, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvvv, int No, int Nv);
// X3 += R3 / (the three hole minus the two particle orbital energies + shift).
void sci_TI3(double* X3, const double* R3, const double* Foo, const double* Fvv, int No, int Nv, double shift);

// The distinct elements of the 2h1p block, (a;i<j) in the order j, i, a
// (Nv No (No - 1) / 2 of them), and of the 3h2p block, (a<b;i<j<k) in the
// order k, j, i, b, a: pack reads them from the block stored whole, unpack
// writes each with its signed images into a block the caller cleared.
int64_t sci_sizeI2(int No, int Nv);
int64_t sci_sizeI3(int No, int Nv);
void sci_packI2(double* P2, const double* X2, int No, int Nv);
void sci_unpackI2(double* X2, const double* P2, int No, int Nv);
void sci_packI3(double* P3, const double* X3, int No, int Nv);
void sci_unpackI3(double* X3, const double* P3, int No, int Nv);

}  // namespace qv
