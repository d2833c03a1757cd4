// Spin-orbital CCSD over the bench's MO records (antisymmetrised blocks,
// every signed image stored), and its residual kernels over arrays.
#pragma once

namespace qv {

// Amplitudes by the residual of sci_G_CCSD_0 with inner steps on its exact
// Jacobian; writes T1 and T2, *E the correlation energy.
void s_ECCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
             const char* Tvvoo, double* E, int No, int Nv);

// The multipliers Z of L = E + <Z|G> at s_ECCSD's amplitudes (written to
// Zvo, Zvvoo) and the nine density blocks dL/d(block) (D: Doo, Dvo, Dvv,
// Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv); prints " HD=", the trace of the
// blocks with the densities, which is L.
void s_E1CCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, const char* Zvo, const char* Zvvoo, const char* const D[9], int No, int Nv);

// The coefficient form: T1 and C = T2 + P, written in place of T2; ends
// with the check lines "S12T12=" and "E12T12=".
void s_ECCSD_2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
               const char* Tvvoo, double* E, int No, int Nv);
// Its multipliers and densities (Tvvoo holds C), " HD=" as s_E1CCSD.
void s_E1CCSD_2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
                const char* Tvvoo, const char* Zvo, const char* Zvvoo, const char* const D[9], int No, int Nv);

// The check of the coefficient form with explicit triples T1 (C - 2P/3) and
// quadruples C^2/2 - T1^4/12: one amplitude pass from first order (*E its
// Rayleigh quotient), one left-hand pass, and the T1 T2 product densities
// printed from the density kernels and from unit-element probes of the
// residual kernels. D names the density records, which it leaves alone.
void s_ECCSD_n8(const char* const in[9], const char* const D[9], double* E, int No, int Nv);

// *E = <0|H e^T|0>, G = the singles and doubles projection of (H - E) e^T|0>,
// through the combined doubles T2 + P (P = T1 T1 antisymmetrised). Note the
// integral order: Rvovo before Rvvoo.
void sci_G_CCSD_0(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                  const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                  const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv);
// The same term by term, one kernel per power of the singles.
void sci_G_CCSD(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv);
// V = the Jacobian of sci_G_CCSD_0's residual at (T1, T2) applied to (U1, U2).
void sci_GX_CCSD_0(double* V1, double* V2, const double* T1, const double* T2, const double* U1, const double* U2,
                   const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
                   const double* Rvovo, const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No,
                   int Nv);

}  // namespace qv
