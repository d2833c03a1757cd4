// The inactive Fock matrix and the integrals with two active indices of a
// CASSCF iteration, in one pass over the stored AO integrals. Collective:
// each process streams its own integral block record; the master reads the
// inputs and receives the sums.
#pragma once

#include <cstdint>

namespace qv {

// Pair densities of the na active orbitals (Ca: N x na, orbital t at t N) as
// full N x N matrices, element (m, n) at (m N + n) stride, pair tu = t(t+1)/2 + u
// (t >= u) at slot s0 + tu: mode 0 P^tu_mn = (C_mt C_nu + C_mu C_nt)/2, mode 1
// Q^tu_mn = C_mu C_nt.
void nnomat(const double* Ca, double* B, int N, int na, int64_t stride, int64_t s0, int mode);

// F = G(D) (packed): G_mn = sum_ls D_ls [2 (mn|ls) - (ml|ns)], D the packed
// density record; for the na active orbitals Ni .. Ni+na-1 of the orbital
// record C (N x N, orbital k at k N) and each pair tu (t >= u, tu = t(t+1)/2 + u):
// matrix tu of Jt = (mn|tu) (packed, at tu N(N+1)/2) and of Kt = (mu|nt)
// (full, element (m, n) at n N + m, m fastest; at tu N^2). V: the integral
// block record. With na = 0 only F is written.
void FJKmcI(const char* F, const char* Jt, const char* Kt, const char* D, const char* C, const char* V, int N, int Ni,
            int na);

// Replaces every value of each process's integral block record V by the
// two-particle density at the same position, in the record's layout:
//   G = 4 (A_mn B_ls + A_ls B_mn) - (A_ml B_ns + A_nl B_ms + A_ns B_ml + A_ms B_nl)
//     + the same for A', B' + 4 sum_tu (P^tu_mn G^tu_ls + P^tu_ls G^tu_mn),
// A, A' the two packed matrices of DA, B, B' those of DB, G^tu matrix tu of
// the packed record PG (npair matrices), P^tu the pair densities (nnomat) of
// the na active orbitals Ni .. Ni+na-1 of C. This is the scale of DJKrI (the
// one the gradient contracts) for the two-electron energy
//   sum A B [2 (mn|ls) - (ml|ns)] / 2 + (the same for A', B') + sum_tu (P^tu|G^tu).
// No old value is read.
void DJKmcI(const char* DA, const char* DB, const char* PG, const char* C, const char* V, int N, int Ni, int na);

}  // namespace qv
