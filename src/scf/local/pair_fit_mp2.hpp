// Closed-shell MP2 over the pair-atomic fit: plain, (ai|bj) = B_i^T V B_j
// with B the pair-fitted (m|a i), and robust, (ai|bj) = X_i^T Z_j + Z_i^T
// X_j - X_i^T V X_j with Z the exact (m|a i), whose error is second order in
// the fit's. V is the plain metric (slot 2). Collective; energies (hartree)
// on the master.
#pragma once

namespace qv {

// Pair energies over the orbital-distributed (m|a i) B (slices of nvirt x M
// for the nocc = ncore + nact orbitals): *E = sum_ij sum_ab (ai|bj) [2
// (ai|bj) - (bi|aj)] / D over the active pairs; the diagonals of the
// occupied and virtual MP2 density blocks into diag (from ncore); Y
// (created) the intermediate V 4 sum_i B_i W(ij) (zero core slices), G
// (packed, master) = 1/2 sum_i Y_i B_i^T before the metric; T a scratch
// record created and freed here. eps: the orbital energies.
void le_E2mvoc(const char* B, const char* Y, const char* T, const char* metric, const char* G, const char* eps,
               const char* diag, double* E, int ncore, int nact, int nvirt, int M);
// The robust form over Z (exact) and X (pair-fitted): Y1 = 4 sum X_i W,
// Y2 = 4 sum T_i W - V Y1 / 2 with T_i = Z_i - V X_i / 2; G = -1/2 sum Y1_i
// X_i^T.
void le2_E2mvoc(const char* Z, const char* X, const char* Y1, const char* Y2, const char* T, const char* metric,
                const char* G, const char* eps, const char* diag, double* E, int ncore, int nact, int nvirt, int M);

// Record names and counts of one pair-fit MP2 (records.hpp).
struct PairFitMp2 {
  const char *pair_index, *pair_blocks, *index, *values, *metric, *PMM, *Ca, *ea, *Da, *D, *W;
  double* energy;  // E(SCF) on entry; the master adds E2
  double convergence;  // residual threshold of the response equations
  int ncore, nact, n, nfit;
  int gradient;  // leave the gradient densities in PMM and over the pair-fit block record
};

// The MP2 energy of the closed-shell pair-fit reference (LEMP2_N3,
// LE2MP2_N3); the master prints E2 and E. The plain form goes on to the
// orbital-relaxed density: Da, D and W (AO) hold the relaxed MP2 densities
// afterwards, PMM the two-index fit density.
void le_EMP2_n3(const PairFitMp2& p);
void le2_EMP2_n3(const PairFitMp2& p);

}  // namespace qv

namespace qv {

// The exchange part of the response product: F (N x nocc, orbital-major,
// master) = -sum_i sum_mn [x(m|mu i) V y(n|i j) + y(m|mu i) V x(n|i j)], X
// the atom-blocked half transform of the occupied orbitals, Y that of the
// trial density's columns, C the occupied orbitals.
void le_F1Kno(const char* F, const char* C, const char* X, const char* Y, const char* metric, int nocc);
// The exchange-type densities of the separable part with the AO density s D:
// P (atom-blocked, created) = -V sum_nu x(n|nu i) D(nu, mu) on mu's atom's
// neighbourhood, G (packed, master) += -1/2 sum x(m|mu i) D(nu, mu) x(n|nu i).
void le_PKmon(const char* P, const char* X, const char* G, const char* metric, const char* D, int nocc, double s);
// Robust forms: R and Q the raw half transforms (shell-blocked) of the
// occupied orbitals and of the trial density, X and Y the pair-fitted ones.
void le2_F1Kno(const char* F, const char* C, const char* R, const char* Q, const char* X, const char* Y,
               const char* metric, int nocc);
// P1 (shell-blocked, created) the raw three-index density, P2 (atom-blocked,
// created) that of the fit coefficients; G += 1/2 sum x D x.
void le2_PKmon(const char* P1, const char* P2, const char* R, const char* X, const char* G, const char* metric,
               double s, const char* D, int nocc);
// The Coulomb-type three-index density over the stored values (replacing
// the integrals): K = 1 d_1(m) D_1(nu, mu), K = 2 [d_1 D_2 + d_2 D_1] / 2,
// from K packed densities and K fit vectors (master).
void riDmDnn(const char* index, const char* values, const char* D, const char* d, int K);

}  // namespace qv
