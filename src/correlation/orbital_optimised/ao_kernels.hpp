// Kernels of the AO-basis benches over full arrays: Coulomb and exchange
// matrices of a density and their two-particle counterparts, the
// transformation of a one-index AO matrix and of the two-electron array to
// orbital blocks, their adjoints (orbital weights back to AO densities) and
// their derivatives with respect to the coefficients.
//
// Layouts: AO matrices N x N, A[p][q] at p N + q; the two-electron array V
// (and two-particle densities) N^4, (pq|rs) at ((p N + q) N + r) N + s with
// all eight equivalent positions filled; coefficients orbital-major, AO m of
// orbital k at m + N k; an orbital block X[i][j] at i nr + j; a four-index
// block X[i][j][k][l] at ((i Nj + j) Nk + k) Nl + l, index i over C4, j over
// C3, k over C2, l over C1. Offsets are 64-bit. Work areas come from the
// arena and are given back before return.
#pragma once

namespace qv {

// Flags of the four-index transformations.
inline constexpr int kAntisymmetrise = 1;  // V'[a][b][c][d] = V[a][b][c][d] - V[a][d][c][b]
inline constexpr int kChemists = 2;        // (ij|kl) in place of <ij|kl> = (ik|jl)

// F[i][j] += x sum_kl D[k][l] V[k][l][i][j].
void rnci_FJ(double* F, const double* D, const double* V, int N, double x);
// F[i][j] -= x sum_kl D[k][l] V[i][l][k][j].
void rnci_FK(double* F, const double* D, const double* V, int N, double x);
// P[k][l][i][j] += x/2 (D1[k][l] D2[i][j] + D1[i][j] D2[k][l]).
void rnci_DJ(const double* D1, const double* D2, double* P, int N, double x);
// P[i][l][k][j] -= x/2 (D1[k][l] D2[i][j] + D1[i][j] D2[k][l]).
void rnci_DK(const double* D1, const double* D2, double* P, int N, double x);

// Out[i][j] (= when accumulate is 0, else +=) sum_pq Cl[p,i] F[p][q] Cr[q,j].
void rnci_Fij(double* Out, const double* F, const double* Cr, const double* Cl, int N, int nr, int nl,
              int accumulate);
// A[p][q] += sum_ij Cl[p,i] X[i][j] Cr[q,j], then the whole A symmetrised.
void rnci_Dij(const double* X, double* A, const double* Cr, const double* Cl, int N, int nr, int nl);
// Yr[m,j] += sum_ip F[p][m] Cl[p,i] X[i][j]; Yl[m,i] += sum_jq F[m][q] Cr[q,j] X[i][j].
void rnci_Yij(const double* X, const double* F, const double* Cr, const double* Cl, double* Yr, double* Yl, int N,
              int nr, int nl);

// Out[i][j][k][l] (= or +=) sum C4[m,i] C3[p,j] C2[q,k] C1[s,l] V'[m][q][p][s]
// (<ij|kl>), with kChemists V'[m][p][q][s] ((ij|kl)).
void rnci_Rijkl(double* Out, const double* V, const double* C1, const double* C2, const double* C3, const double* C4,
                int N, int Nl, int Nk, int Nj, int Ni, int flags, int accumulate);
// P += the adjoint of rnci_Rijkl applied to X, then the whole P given the
// eight-fold symmetry: sum P V = sum X R for every V of that symmetry.
void rnci_Pijkl(const double* X, double* P, const double* C1, const double* C2, const double* C3, const double* C4,
                int N, int Nl, int Nk, int Nj, int Ni, int flags);
// Yk += dE/dCk for E = sum X R(V, C1 .. C4, flags), k = 1 .. 4.
void rnci_Yijkl(const double* X, const double* V, const double* C1, const double* C2, const double* C3,
                const double* C4, double* Y1, double* Y2, double* Y3, double* Y4, int N, int Nl, int Nk, int Nj,
                int Ni, int flags);

// Plane rotations of the pairs (co_i, cv_a) by X[i][a] (virtual index
// fastest), i outer, a inner, each on the orbitals the earlier ones left:
// co_i <- c co_i + s cv_a, cv_a <- c cv_a - s co_i.
void rn_rotvo(double* Co, double* Cv, const double* X, int N, int no, int nv);

}  // namespace qv
