// Spin-orbital CC2 over the bench's MO records: the ground state and one
// excitation energy of its Jacobian.
#pragma once

namespace qv {

// Ground state: writes T1 and T2, *E the CC2 correlation energy.
void s_ECC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1out,
            const char* T2out, double* E, int No, int Nv);
// Excitation energy of root `root` (from 0) of the CC2 Jacobian at the
// amplitudes T1, T2, started from that CIS root; prints it, stores nothing
// (Xvo, Xvvoo and E are not used).
void s_EXCC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1,
             const char* T2, const char* Xvo, const char* Xvvoo, double* E, int root, int No, int Nv);

// *E and the residual G of the CC2 equations at (T1, T2): the singles the
// coupled-cluster singles equation, the doubles those of e^(-T1) H e^(T1)
// with the Fock operator on T2.
void sci_HT_CC2(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvvoo,
                const double* Rvovo, const double* Rvvvo, const double* Rvvvv, int No, int Nv);
// G = J X, the Jacobian of that residual at (T1, T2) applied to X.
void sci_HX_CC2_n8(double* G1, double* G2, const double* T1, const double* T2, const double* X1, const double* X2,
                   const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
                   const double* Rvvoo, const double* Rvovo, const double* Rvvvo, const double* Rvvvv, int No,
                   int Nv);

}  // namespace qv
