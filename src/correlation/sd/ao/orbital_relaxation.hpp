// Orbital relaxation of the correlated one-particle densities: the rotations
// within the occupied and within the virtual space, the orbital-response
// (Z-vector) equations and the updates of the AO density D and the
// orbital-basis energy-weighted density W. Records: C N x N coefficients, e N
// orbital energies, Wno the Lagrangian W(mu, p) (N x N), D and F1, D1 packed
// N x N, W packed over orbital indices, vo vectors (a, i) at (a - No) + Nv i.
// Every routine but divoo2 and rsd_W1vo is collective; records are read and
// written by the master only.
#pragma once

namespace qv {

// One diagonal block of n orbitals with energies e and Lagrangian block L
// (n x n): w = -(L + L^T) / 4; z_pq = -(L_pq - L_qp) / (2 (e_p - e_q)) with
// w_pq -= (e_p + e_q) z_pq / 2, z = 0 where |e_p - e_q| <= thr. Memory only.
void divoo2(double* z, double* w, const double* L, const double* e, int n, double thr);
// D += C_o z_oo C_o^T + C_v z_vv C_v^T from L = C^T Wno; W (orbital basis)
// from the w blocks and W_ai = -L_ia / 2; Wvo <- (L_ai - L_ia) / 2.
void rsd_Yno(const char* D, const char* W, const char* Wno, const char* C, const char* Wvo, const char* e, int N,
             int No);
// Wvo_ai += [C^T F1 C]_ai.
void rsd_F1nn(const char* F1, const char* C, const char* Wvo, int N, int No);
// D <- D1(Y) (keep 0) or D += D1(Y), D1(Y) = sum_ai Y_ai (C_a C_i^T + C_i C_a^T),
// Y the vo vector in slot k of record Y.
void rsd_D1vo(const char* D, const char* C, const char* Y, int N, int No, int k, int keep);
// Slot k of record R <- [C^T F1 C]_vo.
void rsd_F1vo(const char* F1, const char* C, const char* R, int N, int No, int k);
// Solves (e_a - e_i) X_ai + [C^T G(D1(X)) C]_ai = -Wvo_ai by preconditioned
// conjugate gradients over the integral record V (one Fock build per
// iteration), converged when thr >= |r|, at most maxit iterations; Z (three
// vo vectors) is the master's work record, created and freed here.
void rsd_Xvo_leq(const char* V, const char* F1, const char* D1, const char* C, const char* e, const char* X, double thr,
                 const char* Wvo, const char* Z, int N, int No, int maxit);
// W_ai -= e_i X_ai in the vo block of W. Master only.
void rsd_W1vo(const char* W, const char* X, const char* e, int N, int No);
// W_ij -= [C^T F1 C]_ij over the oo triangle of W (its first No(No+1)/2 values).
void rsd_W1oo(const char* F1, const char* C, const char* W, int N, int No);

}  // namespace qv
