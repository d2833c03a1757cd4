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
// The second functional, over the same arguments: with T = S_V(R), E2 =
// <R|T> and the doubles residual W = R + H T + K(T, T; R) - E2 T, E =
// -<W|S_F(W)> (S_F with the Fock blocks), and with Goo given its gradient.
// The driver does not use it.
void r_EMMP2_g2(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo, const double* Rvovo,
                const double* Rvvvv, const double* Voo, const double* Vvv, double* Goo, double* Gvv, double* E, int No,
                int Nv);
// The derivative of the first gradient along the direction (Xoo, Xvv).
void r_EMMP2_gx1(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo,
                 const double* Rvovo, const double* Rvvvv, const double* Voo, const double* Vvv, const double* Xoo,
                 const double* Xvv, double* HXoo, double* HXvv, int No, int Nv);

}  // namespace qv

namespace qv {

// FMMP2: both zeroth-order blocks H = (Hoo, Hvv) fitted so that the
// first-order doubles T(H) = -F_H^-1 R reproduce the reference one-particle
// density Doo, Dvv (of CCD), by restricted Newton steps; rewrites Voo, Vvv.
void r_FMMP2(const char* Foo, const char* Fvv, const char* Voo, const char* Vvv, const char* Rvvoo, const char* Tvvoo,
             const char* Doo, const char* Dvv, int No, int Nv);
// The density fit f = |D(T, T) - Dref|^2 and its gradient by H (Goo null: the value alone).
void r_DMMP2_g(const double* Doo, const double* Dvv, const double* Hoo, const double* Hvv, const double* R,
               double* Goo, double* Gvv, double* f, int No, int Nv);
// Its Hessian column along X.
void r_DMMP2_gx(const double* Doo, const double* Dvv, const double* Hoo, const double* Hvv, const double* R,
                const double* Xoo, const double* Xvv, double* HXoo, double* HXvv, int No, int Nv);
// The amplitude fit f = <T - Tref, F (T - Tref)> and its gradient.
void r_FMMP2_g(const double* R, const double* Tref, const double* Foo, const double* Fvv, const double* Hoo,
               const double* Hvv, double* Goo, double* Gvv, double* f, int No, int Nv);
// Its Hessian column along X.
void r_FMMP2_gx(const double* R, const double* Tref, const double* Foo, const double* Fvv, const double* Hoo,
                const double* Hvv, const double* Xoo, const double* Xvv, double* HXoo, double* HXvv, int No, int Nv);
// FcMMP2: H = F + sum_p x_p B_p with the directions B_p = (block 2 + p of Voo,
// 0) (block k at k No^2; Vvv read for blocks 0 to 2), the coefficients
// fitting the amplitudes (r_FMMP2_g) by restricted Newton steps, one that
// raises the fit taken back; writes H to block 0 of Voo and Vvv.
void r_FcMMP2(const char* Foo, const char* Fvv, const char* Voo, const char* Vvv, const char* Rvvoo, const char* Tvvoo,
              int No, int Nv);
// Prints the density-fit gradient by central differences beside the analytic one.
void r_FMMP2_g_test(const double* R, const double* Tref, const double* Doo, const double* Dvv, const double* Foo,
                    const double* Fvv, double* Hoo, double* Hvv, double* Goo, double* Gvv, int No, int Nv);

}  // namespace qv
