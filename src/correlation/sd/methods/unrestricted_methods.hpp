// The unrestricted singles-doubles methods over the spin blocks aa, bb, ab
// (singles a, b): MP3, and the DIIS-accelerated Jacobi iterations of CID,
// CCD, CISD and CCSD. The residuals are unrestricted_residuals.hpp's; the
// four-virtual terms come from the stored "ci.Rvvvv" blocks. Energies in Eh.
#pragma once

#include "correlation/sd/residuals/unrestricted_residuals.hpp"

namespace qv {

// The AO-basis ladder of the iterations (u_H22nn) in place of the stored
// "ci.Rvvvv" blocks: the integral record, the orbitals, the AO pair work
// records aa, bb, ab.
struct UsdLadder {
  const char *ints, *Ca, *Cb;
  const char *Taa, *Tbb, *Tab, *Gaa, *Gbb, *Gab;
  int N, Nc;
};

// The "ci." names of the unrestricted family: integrals and orbital
// energies as usd_Rnnnn leaves them, amplitudes "ci.Tvo{a,b}",
// "ci.Tvvoo{aa,bb,ab,ba}", residuals, intermediates and multipliers.
UsdRecords usd_records();

// Collective. The integral, orbital-energy and amplitude records exist
// (Tba too); each routine creates and frees its residual, intermediate and
// DIIS records. On the master *E = *Eref + Ec after the last step; a run
// that reaches maxit says so in one line and keeps its last amplitudes.
// CID, CCD and CCSD take the ladder through ao when it is given (else from
// "ci.Rvvvv"); MP3 and CISD always from "ci.Rvvvv".
// MP3: first-order doubles in T, E(2) and E(3).
// With P (null for the energy alone) the density: 17 names, Dooa, Doob,
// Dvva, Dvvb (whole), then the oooo (aa, bb, ab), vvoo (aa, bb, ab), vovo
// (aa, bb, ba, ab) and vvvv (aa, bb, ab) blocks, which may be the integral
// records (read for the last time before); "ci.Zvvoo{aa,bb,ab}" receive the
// second-order doubles plus half the first-order ones.
void u_E_MP3(const UsdRecords& r, const double* Eref, double* E, int Noa, int Nob, int Nva, int Nvb,
             const char* const* P = nullptr);
void u_E_cid(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
             int Nvb, int maxit, double thr);
void u_E_CCD(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
             int Nvb, int maxit, double thr);
void u_E_cisd(const UsdRecords& r, const double* Eref, double* E, int Noa, int Nob, int Nva, int Nvb, int maxit,
              double thr);
void u_E_CCSD(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
              int Nvb, int maxit, double thr);

// The CCD and CCSD multipliers Z at converged amplitudes: the solution of
// X + Z A = 0, A the Jacobian of the residual less Ec T (u_TH_ccd,
// u_TH_ccsd), from Z = -X / D by the DIIS-accelerated Jacobi iteration; X
// the source blocks aa, bb, ab (CCSD: a, b, aa, bb, ab), "ci.Rvvoo" (and
// "ci.Fvo") for the plain energy. The multipliers land in "ci.Zvvoo{aa,bb,
// ab}" (and "ci.Zvo{a,b}"), which the caller has created with
// "ci.Zvvooba" and "ci.Rvvooba"; a run that reaches maxit says so in one
// line and keeps its last multipliers. The energy is not changed.
void u_E1_CCD(const UsdRecords& r, const UsdLadder* ao, const char* const X[3], int Noa, int Nob, int Nva, int Nvb,
              int maxit, double thr);
void u_E1_CCSD(const UsdRecords& r, const UsdLadder* ao, const char* const X[5], int Noa, int Nob, int Nva, int Nvb,
               int maxit, double thr);

// The fourth-order singles on converged CCD doubles (Tba rewritten): the
// singles G1 = -1/2 <vo||oo> t2 + 1/2 <vv||vo> t2 per spin, t1 = -G1/d
// into T1a, T1b, and on the master *E4 = <t1|G1> (Eh). Y, when given,
// names three vvoo records (aa, bb, ab) that receive the doubles feedback
// of the multipliers: E4's derivative in the doubles over the block weights
// of the energy (1/4 same-spin, 1 mixed), so that the integrals plus Y are
// the source of the CCD multipliers of the corrected energy.
void u_E_4S(const UsdRecords& r, double* E4, const char* const* Y, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
