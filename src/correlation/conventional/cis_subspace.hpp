// CIS with exchange coupling only, by the subspace eigen solver: excitations
// from the occupied orbitals of one orbital set to the unoccupied ones of
// the other, A(ai, bj) = delta (e_a - e_i) - (ab|ij); for a closed shell
// the triplet CIS states.
#pragma once

namespace qv {

// E[r] = E[0] + omega_r for the nroots lowest roots (master). Records
// created here and freed before the return: eigenvectors, the diagonal,
// the transition densities and exchange matrices of the new trial vectors,
// the trial vectors, their products and the subspace matrix. A subspace
// that fills before the residuals reach tau ends with one line saying so;
// the energies stand. Collective.
void ECISM(const char* integrals, const char* Ca, const char* Cb, const char* ea, const char* eb, double tau,
           const char* DaT, const char* FaT, const char* TCIS, const char* trial, const char* products,
           const char* diagonal, const char* subspace, double* E, int Na, int Nb, int N, int Nstates);

// Delta(i, a) = eps_virt[Nb + a] - eps_occ[i], i < Na, a < N - Nb, at i nv + a. Master only.
void cism_h0(const char* diagonal, const char* eps_occ, const char* eps_virt, int Na, int Nb, int N);
// coulomb[i nv + a] = (aa|ii) and, exchange not null, exchange[i nv + a] =
// (ia|ia) (hartree) of the first Na columns i of Cocc and the columns
// Nb + a of Cvirt, a < nv = N - Nb, from the Coulomb and exchange matrices
// of the occupied orbitals' densities (one pass over the integrals, its
// records made and freed here). Results on the master. Collective.
void cis_pair_integrals(const char* integrals, const char* Cocc, const char* Cvirt, double* coulomb, double* exchange,
                        int Na, int Nb, int N);
// The matrix's own diagonal: diagonal(i, a) -= (aa|ii) (cis_pair_integrals). Collective.
void cism_diagonal(const char* diagonal, const char* integrals, const char* Cocc, const char* Cvirt, int Na, int Nb,
                   int N);
// T_k = C_v t_k C_o^T (N x N) of trial vectors M .. M+K-1 into slots 0 .. K-1 of densities. Master only.
void cism_Tnn(const char* densities, const char* Cocc, const char* Cvirt, const char* trial, int M, int K, int Na,
              int Nb, int N);
// sigma_k = C_v^T F_k C_o + Delta o t_k of the exchange matrices F_k into
// slots M .. M+K-1 of products. Master only.
void cism_Gnn(const char* exchange, const char* Cocc, const char* Cvirt, const char* products, const char* trial,
              const char* eps_occ, const char* eps_virt, int M, int K, int Na, int Nb, int N);

}  // namespace qv
