// CCD in localised occupied and virtual orbitals (theory "LCCD"), then its
// multipliers. Energies in Eh.
#pragma once

namespace qv {

// Foo, Fvv the (non-diagonal) Fock blocks, eo, ev their diagonals (the
// preconditioner); Roooo, Rvvoo, Rvovo, Rvvvv the integrals; T and Z the
// amplitudes and multipliers (caller's records). G, the Q records and the
// DIIS ring (5 slots) are created and freed here. The amplitudes start from
// the first-order doubles of the Fock blocks (r_T2_it); *E = *Eref + Ec on
// the master; each loop at most maxit (>= 1) iterations, and says so in one
// line when it reaches them. Collective.
void r_E_LCCD(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* Roooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvv, const char* T, const char* Z, const char* G,
              const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const double* Eref, double* E,
              int No, int Nv, int maxit);

}  // namespace qv

namespace qv {

// CCD in an inner space of localised orbitals (the first No occupied and Nv
// virtual ones) embedded in MP2 over the whole space (NO, NV) (theory
// "LCCD+MP2"), then its multipliers ZVVOO. FOO, FVV, eo, ev, RVVOO of the
// whole space; Roooo, Rvvoo, Rvovo, Rvvvv of the inner one; TVVOO, ZVVOO
// caller's records; GVVOO, Tvvoo, Zvvoo, Gvvoo and the Q records are
// created (GVVOO, Gvvoo, Q) or used as scratch (Tvvoo, Zvvoo, caller's).
// *E = *Eref + <TVVOO|RVVOO> on the master. Collective.
void r_E_LCCD_MP2(const char* FOO, const char* FVV, const char* eo, const char* ev, const char* RVVOO,
                  const char* Roooo, double thr, const char* Rvvoo, const char* Rvovo, const char* Rvvvv,
                  const char* TVVOO, const char* ZVVOO, const char* GVVOO, const char* Tvvoo, const char* Zvvoo,
                  const char* Gvvoo, const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv,
                  const double* Eref, double* E, int NO, int NV, int No, int Nv, int maxit);

}  // namespace qv
