// Second-order correction from single excitations out of the occupied
// orbitals of a fixed orbital basis: every occupied-virtual element F_ai =
// c_a' F c_i of a Fock matrix F contributes -F_ai^2 / (e_a - e_i), the
// orbital energies the diagonals of the occupied and virtual blocks of G.
// Outputs: E2 (hartree), D1 = dE2/dF and D2 = dE2/dG (packed, dE2 = tr(D1
// dF) + tr(D2 dG)), and the coefficient gradients of the energy that stays
// invariant under rotations within each set. Orbitals are stored orbital
// after orbital with n coefficients each; matrices packed over n. A pair of
// equal orbital energies is skipped, counted and the count printed once.
#pragma once

namespace qv {

// One occupied set (Co, eo: o orbitals) and one virtual set (Cv, ev: v
// orbitals), canonical; E2, D1, D2 and the gradients Wo (o orbitals), Wv
// (v orbitals) are overwritten.
void qm_E2vo1_1p(double* E2, double* D1, double* D2, double* Wo, double* Wv, const double* F, const double* G,
                 const double* Co, const double* Cv, const double* eo, const double* ev, int o, int v, int n);
// The restricted open-shell orbital set C (closed nc, open ns, virtual;
// energies e) with the Fock pair (Fc, Fs): alpha Fock Fc + Fs, beta Fc - Fs.
// form != 0 restricted (closed->virtual with Fc doubled, open->virtual
// with the alpha and closed->open with the beta Fock), form == 0
// unrestricted (alpha: closed+open -> virtual, beta: closed -> open+virtual).
// E2 overwritten; added to: P1 = dE2/dFc, P1s = dE2/dFs, P2 = dE2/dG and W
// (n x n, layout of C) = 1/2 dE2/dC.
void qm_E2vo_1p(double* E2, double* P1, double* P1s, double* P2, double* W, const double* Fc, const double* Fs,
                const double* G, const double* C, const double* e, int nc, int ns, int n, int form);
// Non-canonical orbitals: the first o of C occupied, the other n - o
// virtual; each space is made canonical in G first. W (n x n) receives
// dE2/dC of all n orbitals; E2, D1, D2, W overwritten.
void qm_E2vo1B_1p(double* E2, double* D1, double* D2, double* W, const double* F, const double* G, const double* C,
                  int o, int n);
// Prints qm_E2vo1B_1p's derivatives beside central differences (step
// 2^-16) of its energy for every element of F, G and C, with the largest
// difference of each.
void qm_E2vo1B_test_1p(const double* F, const double* G, const double* C, int o, int n);

// First-order changes of the outputs for K perturbations, each a change
// Fx, Gx (packed, stride n(n+1)/2) and orbital changes Cxo, Cxv (stride n
// n, the k-th orbital's change its k-th group of n); the orbital energies
// held fixed, their change entering through the blocks of G. Overwritten:
// D1x, D2x (stride n(n+1)/2), Wxo, Wxv (stride n n).
void qm_E2vo1x_1p(double* D1x, double* D2x, double* Wxo, double* Wxv, const double* Fx, const double* Gx,
                  const double* Cxo, const double* Cxv, const double* F, const double* G, const double* Co,
                  const double* Cv, const double* eo, const double* ev, int o, int v, int n, int K);
// The changes of qm_E2vo_1p's four matrix outputs, added to P1x, P1sx, P2x
// (stride n(n+1)/2) and Wx (stride n n), for K changes Fcx, Fsx, Gx of the
// pair and of G and Cx of all n orbitals.
void qm_E2vox_1p(double* P1x, double* P1sx, double* P2x, double* Wx, const double* Fcx, const double* Fsx,
                 const double* Gx, const double* Cx, const double* Fc, const double* Fs, const double* G,
                 const double* C, const double* e, int nc, int ns, int n, int K, int form);
// One perturbation (Fx, Gx, Cx) of qm_E2vo1B_1p; overwrites D1x, D2x, Wx.
void qm_E2vo1xB_1p(double* D1x, double* D2x, double* Wx, const double* Fx, const double* Gx, const double* Cx,
                   const double* F, const double* G, const double* C, int o, int n);
// Prints qm_E2vo1xB_1p beside central differences of qm_E2vo1B_1p for a
// unit change of every element of F, G and C.
void qm_E2vo1xB_test_1p(const double* F, const double* G, const double* C, int o, int n);

}  // namespace qv
