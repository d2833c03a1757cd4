// Restricted closed-shell CCSD over the bench's MO records: the amplitudes
// in two parametrisations and the left-hand equations with the density
// blocks of the CCSD energy functional. Energies in hartree; thr is the
// convergence threshold on the root of the residual norm.
#pragma once

namespace qv {

// Singles T1 and C = T2 + T1 T1 (the coefficients of e^T on the reference),
// the energy the Rayleigh quotient over (1, T1, C); writes T1 and C; ends
// with the check lines "S12T12=" and "E12T12=".
void r_ECCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
             const char* Tvvoo, double* E, int No, int Nv);
// The cluster amplitudes T1, T2 themselves; writes T1 and T2.
void r_ECCSD_1(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const char* Tvo, const char* Tvvoo, double* E, int No, int Nv);

// The density records, in order: Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv.
struct RciDensities {
  const char* name[9];
};
// The multipliers of r_ECCSD's amplitudes (Tvo, C in Tvvoo) with the
// sources B1, B2 and the energy *ec, and the nine density blocks: flag 0
// starts from Z = T and writes the densities, flag 1 starts from B / D and
// adds to the stored ones.
void r_E1CCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
              const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2,
              const double* ec, int No, int Nv, int flag);
// The same for r_ECCSD_1's amplitudes (T1, T2).
void r_E1CCSD_1(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2, int No,
                int Nv, int flag);

// Closed-shell CC2: the coupled-cluster singles equation; the doubles that
// of e^(-T1) H e^(T1) with the Fock operator on T2. Writes T1 and T2.
void r_ECC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
            const char* Tvvoo, double* E, int No, int Nv);
// Closed-shell QCISD: the linear terms with the products T1 T2 into the
// singles and T2 T2 into the doubles; writes T1 and T2.
void r_EQCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv);
// Its multipliers (sources B1, B2) and the nine density blocks; flag as r_E1CCSD.
void r_E1QCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const RciDensities& D, const char* Tvo, const char* Tvvoo, const char* B1, const char* B2, int No,
               int Nv, int flag);
// The QCISD energy functional made stationary with the multipliers equal to
// the amplitudes.
void r_EVQCISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               const char* Tvo, const char* Tvvoo, double* E, int No, int Nv);

// The CCSD functional E + <T|G> made stationary: its gradient the mean of
// the CCSD residual and of the left-hand residual with Z = T.
void r_EVCCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv);

// A CCSD energy functional built term by term, each with half its gradient
// in the closed-shell metric, made stationary.
void r_ESCCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, double* E, int No, int Nv);

}  // namespace qv
