// The left-hand (multiplier) equations of the closed-shell coupled-cluster
// methods at converged amplitudes, for their densities.
#pragma once

namespace qv {

// CCD: Z solves X + Z A(T) - Ec Z = 0 (A the CCD Jacobian, Ec = <T|K>, X the
// right-hand side: "ci.Rvvoo", or "ci.Yvvoo" after a fourth-order step),
// from Z = -X / D by the DIIS-accelerated Jacobi loop (K slots, 1 to 8).
// Rvvvv null with direct != 0: the ladder of Z through the AO basis
// (r_H22Tnn with V, C, Znnoo, Ynnoo, which keep the AO pairs of Z and their
// product). G, the Q records and the ring are created and freed here.
void r_E1_CCD(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
              const char* Rvvvv, double thr, const char* T, const char* Z, const char* X, const char* G,
              const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Znnoo,
              const char* Ynnoo, const char* V, const char* C, int N, int Nc, int No, int Nv, int direct, int maxit,
              int K);
// CCSD: (Z1, Z2) solve X + Z A(T) - E2 Z = 0 (E2 = <K|T2>; X1, X2 "ci.Fvo",
// "ci.Rvvoo" or the "ci.Yvo", "ci.Yvvoo" of a triples step), from T / (1 +
// <T|T>) (guess 0), -X / D (guess 1) or, for a source that adds terms to
// (Fvo, Rvvoo), the converged T plus those terms over D (guess 2:
// T - (X - F) / d, T - (X - K) / D). G1, G2, A, B, the Q records and the
// ring are created and freed here.
void r_E1_CCSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
               double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
               const char* Z1, const char* Z2, const char* X1, const char* X2, const char* G1, const char* G2,
               const char* A, const char* B, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
               const char* Qvo, const char* Qvv, const char* Znnoo, const char* Ynnoo, const char* V, const char* C,
               int N, int Nc, int No, int Nv, int guess, int direct, int maxit, int K);

}  // namespace qv
