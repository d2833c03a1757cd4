// The blocks of the ionised-state Hamiltonian that reach the 4h3p level
// X4(a,b,c;i,j,k,l) (a + Nv (b + Nv (c + Nv (i + No (j + No (k + No l)))))),
// spin orbitals only, antisymmetric in (a,b,c) and in (i,j,k,l), and its
// update. Stored whole, the kernels that write R4 (sci_HI4T2, sci_TI4 X4)
// read it at its canonical elements (a <= b <= c, i <= j <= k <= l) and
// write all 144 signed images, zero where an index repeats; sci_HI2T4 reads
// X4 whole. The others work on the block packed.
#pragma once

#include <cstdint>

namespace qv {

void sci_HI4T2(double* R4, const double* X2, const double* Rvvoo, int No, int Nv);
void sci_HI2T4(double* R2, const double* X4, const double* Rvvoo, int No, int Nv);
// Over the packed 4h3p vector and accumulator (P4, Q4: the distinct
// elements of sci_packI4, 1/144 of the block stored whole), with the
// couplings to and from the 3h2p block (HI4T3, HI3T4) and within the 4h3p
// block (HI4T4): sci_HI4T2_packed the sums of sci_HI4T2 in their order,
// sci_HI2T4_packed those of sci_HI2T4 in another (dot products over
// contiguous runs), the others checked against element-by-element sums
// over the block stored whole in their test.
void sci_HI4T2_packed(double* P4, const double* X2, const double* Rvvoo, int No, int Nv);
void sci_HI2T4_packed(double* R2, const double* P4, const double* Rvvoo, int No, int Nv);
void sci_HI4T3_packed(double* P4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv);
void sci_HI3T4_packed(double* R3, const double* P4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv);
void sci_HI4T4_packed(double* P4, const double* Q4, const double* Foo, const double* Fvv, const double* Roooo,
                      const double* Rvovo, const double* Rvvvv, int No, int Nv);
// X4 += R4 / (the four hole minus the three particle orbital energies + shift).
void sci_TI4(double* X4, const double* R4, const double* Foo, const double* Fvv, int No, int Nv, double shift);

// The distinct elements of the 4h3p block, (a<b<c;i<j<k<l) in the order l,
// k, j, i, c, b, a, packed and unpacked as those of the 3h2p block.
int64_t sci_sizeI4(int No, int Nv);
void sci_packI4(double* P4, const double* X4, int No, int Nv);
void sci_unpackI4(double* X4, const double* P4, int No, int Nv);

}  // namespace qv
