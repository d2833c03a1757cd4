// MMP2: the occupied block of a one-particle zeroth-order operator V
// optimised so that the first-order doubles of V make the linear doubles
// functional stationary; V is left in the records for PT4(SDQ).
#pragma once

namespace qv {

// Reads Voo (the start) and Vvv, writes the optimised Voo and Vvv back;
// prints the iterations; E is not written.
void r_EMMP2(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Voo, const char* Vvv, double* E, int No, int Nv);
// The functional E = 2 <R|T> + <T|H T> of T = S_V(R) and, with Goo given,
// its gradient by Voo and Vvv (arrays in memory).
void r_EMMP2_g1(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo, const double* Rvovo,
                const double* Rvvvv, const double* Voo, const double* Vvv, double* Goo, double* Gvv, double* E, int No,
                int Nv);
// The derivative of that gradient along the direction (Xoo, Xvv).
void r_EMMP2_gx1(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo,
                 const double* Rvovo, const double* Rvvvv, const double* Voo, const double* Vvv, const double* Xoo,
                 const double* Xvv, double* HXoo, double* HXvv, int No, int Nv);

}  // namespace qv
