// The CI step of a CASSCF iteration: inactive density and Fock matrix with
// the inactive energy, the active integrals, the CI of the active space,
// the active Fock matrix and the half-transformed generalized Fock matrix.
// Matrices over the N basis functions are packed (M = N(N+1)/2) unless said;
// active pairs t >= u at t(t+1)/2 + u (Y of them). Term routines: master only.
#pragma once

#include <vector>

#include "correlation/determinant_ci/ci_drivers.hpp"

namespace qv {

// E += tr(h Dc) + tr((h + G) Dc); the Fock record (G(Dc) on entry) becomes
// h + G; Hoo = C_A^T F C_A (packed no x no). C: orbitals, orbital k at k N.
void mcHoo(const char* Hoo, const char* h, const char* FI, const char* Dc, const char* C, double* E, int N, int nc,
           int no);
// R_tu[m, v] = sum_n (mn|tu) C_nv for every pair, N x no per pair (column v contiguous).
void mcRnooo(const char* R, const char* Jt, const char* C, int N, int nc, int no);
// (tu|vw) = sum_m C_mv R_tu[m, w], packed over the pairs.
void mcRoooo(const char* Roooo, const char* R, const char* C, int N, int nc, int no);
// F^A = sum_{t>=u} d_tu [(mn|tu) - sym((mt|nu))/2], d_tu = D_tu (t = u), 2 D_tu (t > u).
void mcFnnoo(const char* FA, const char* Jt, const char* Kt, const char* D, int N, int no);
// One-electron part of G (N x (nc+no), column j at j N): F C_i for the
// inactive columns (F = F^A + F^I, written back, for one state; F^A alone
// for a transition), (F^I C_A D)/2 for the active ones.
void mcGno(const char* G, const char* FA, const char* FI, const char* C, const char* D, int N, int nc, int no,
           int same_state);
// G[m, nc+w] += (2 - delta_tu) sum_v R_tu[m, v] P[(tu), (vw)].
void mcGnooo(const char* G, const char* R, const char* P, int N, int nc, int no);

// The n lowest roots of the string CI over the active integrals Hoo and
// Roooo (as GCASSCF makes them) from its own start vectors, to the residual
// threshold, relative to the inactive energy, on the master (collective):
// what an average of fewer states leaves above its last. With even (its
// arrays on the master) the n lowest of the even spin-flip parity, the CI
// solving for twice the roots until it holds n of them (fewer where the
// whole space holds fewer). With penalty (ci_spin_penalty) the n lowest of
// the deck's spin, as an average of several states holds them.
std::vector<double> string_roots(const char* Hoo, const char* Roooo, double threshold, int na, int nb, int no, int K,
                                 int n, const CiFlip* even = nullptr, const CiPenalty* penalty = nullptr);

// The roots the check of an average of m in a space of NT carries from one
// iteration to the next: the m and guard roots above them (guard_start_count);
// the record kCheckCarry holds n + n NT doubles for n of them.
int check_roots(int m, int64_t NT);

// The whole step (collective); records as named by the caller. The CI runs
// by the explicit matrix (explicit flag: over the level layout to level K
// with the restricted flag, else the complete one), else by the string CI
// (restricted flag), else by the iterative full CI. With lowest the string
// CI restarted from the CI record is checked against a CI of more roots,
// whose roots it takes where they lie lower: kLowestFinal from its own start
// vectors at the CI's own threshold (the last orbitals); before them at a
// looser one, converged further only where it finds a lower root,
// kLowestScreened from the start vectors (the first check of a run, whose
// roots go to kCheckCarry), kLowestCarried from the roots of kCheckCarry,
// and from the start vectors again where its roots moved too far.
// With even the string CI keeps to the even spin-flip parity (ECInI); else
// several states (states_of_one_spin) carry the spin penalty
// (ci_spin_penalty) and are of the deck's spin S = |na - nb| / 2, as on the
// complete-space routes. With
// held (the master's; one state of the string CI, restarted) the state of
// the last iteration carried to these orbitals: a CI that converged to
// another state runs again from it, and the lower of the two stands.
constexpr int kLowestFinal = 1;
constexpr int kLowestScreened = 2;
constexpr int kLowestCarried = 3;
void GCASSCF(const char* h, const char* V, const char* C, const char* G, const char* Hoo, const char* Roooo,
             double Enuc, double threshold, const char* D, const char* P, const char* TCI, const char* ECI,
             const char* FI, const char* FA, const char* Dc, const char* Jt, const char* Kt, const char* R,
             const double* weights, int N, int nc, int no, int na, int nb, int K, int m, int sA, int sB,
             int restricted, int explicit_ci, int restart, int print, int lowest = 0,
             const CiFlip* even = nullptr, const std::vector<double>* held = nullptr);

}  // namespace qv
