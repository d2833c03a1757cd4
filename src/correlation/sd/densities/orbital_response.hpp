// The Hartree-Fock orbital response of the closed-shell and unrestricted
// singles-and-doubles densities (layouts in orbital_response.cpp).
#pragma once

namespace qv {

// Collective; records on the master. In: Doo (No x No), Dvv (Nv x Nv), the
// orbital energies e (N), Wno (N x N, AO row, MO column), the orbitals C.
// Out: the relaxed AO density D and energy-weighted density W (packed; the
// reference included when full != 0), D0nn = C_occ C_occ^T, D1nn = D / 2
// (+ D0nn / 2 when full is 0), the work records Xvo (2 vo vectors), Wvo (3),
// F1nn. thr bounds the residual norm of the response equations, maxit their
// iterations; V the stored AO integrals.
void r_D_HF(const char* D, const char* W, const char* Doo, const char* Dvv, const char* e, const char* Xvo, double thr,
            const char* Wvo, const char* Wno, const char* C, const char* D0nn, const char* D1nn, const char* F1nn,
            const char* V, int N, int Nc, int No, int Nv, int full, int maxit);
// The record names of the unrestricted response: the spin densities Da, Db
// and their sum D; the spin energy-weighted densities Wnna, Wnnb and their
// sum W (all packed, MO between stages, AO at the end); per spin the
// correlated blocks Doo, Dvv, the orbital energies e, the work vo vectors
// Xvo (2 slots), Wvo (3 slots; nO x Nv doubles a slot), the Lagrangian Wno
// (N x N, AO row, MO column), the orbitals C, the AO densities D0nn, D1nn
// and G of the last one F1nn; V the stored AO integrals.
struct UsdResponse {
  const char *Da, *Db, *D, *Wnna, *Wnnb, *W;
  const char *Dooa, *Doob, *Dvva, *Dvvb, *ea, *eb;
  const char *Xvoa, *Xvob, *Wvoa, *Wvob, *Wnoa, *Wnob, *Ca, *Cb;
  const char *D0nna, *D0nnb, *D1nna, *D1nnb, *F1nna, *F1nnb, *V;
};

// Collective; records on the master. The unrestricted twin of r_D_HF, with
// Wno = 2 dE/dC of each spin: both spins' response as one conjugate-gradient
// vector over FJKNuI (g = sqrt(2 r.r)); the reference always included: D1nn
// = the relaxed AO density of its spin, D0nn = C_occ C_occ^T.
void u_D_HF(const UsdResponse& n, double thr, int N, int Nc, int Noa, int Nob, int Nva, int Nvb, int maxit);
// Collective; records on the master. The transition density of a vo block
// Dvo (Nv x No, correlated occupied columns) without orbital response: D =
// 2P, P = (C_v Dvo C_o^T + C_o Dvo^T C_v^T) / 4 (packed), W = -C M C^T, M
// the symmetric part of C^T Z, Z's occupied columns F C_v Dvo / 2 + 2 G(P)
// C_occ, its virtual ones F C_o Dvo^T / 2 (F the packed AO Fock matrix);
// D0nn = C_occ C_occ^T, D1nn = P + D0nn / 2, F1nn = G(P). V the stored AO
// integrals.
void r_D0_HF(const char* D, const char* W, const char* Dvo, const char* C, const char* D0nn, const char* D1nn,
             const char* F, const char* F1nn, const char* V, int N, int Nc, int No);
// Master only. The full n x n block D (oo: off = Nc; vv: off = Nc + No) from
// its diagonal d and the Lagrangian W (N x N) over the block's n columns:
// D_pp = d_p, D_pq = -x (X_qp - X_pq) / 2 / (e_q - e_p), X = C^T W, zero
// when |e_q - e_p| <= thr.
void rsd_Doo(const char* D, const char* W, const char* C, const char* d, const char* e, int N, double x, double thr,
             int n, int off);

}  // namespace qv
