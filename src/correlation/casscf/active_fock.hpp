// The inactive Fock matrix and the integrals with two active indices of a
// CASSCF iteration, in one pass over the stored AO integrals. Collective:
// each process streams its own integral block record; the master reads the
// inputs and receives the sums.
#pragma once

#include <cstdint>

namespace qv {

// The matrices of these builds are held in shell-pair blocks (the order of
// nnind): with off the first function of every shell (nsh + 1), sz the shell
// sizes and table the block offsets, element (m, n), m in shell x, n in shell
// y, is number table[x + nsh y] + (m - off[x]) + sz[x] (n - off[y]); with s
// matrices interleaved, slot t of that element lies at s times it plus t.
struct PairBlocks {
  int nsh;
  const int32_t* off;    // nsh + 1
  const int32_t* sz;     // nsh
  const int32_t* table;  // nsh nsh + 1
  const int32_t* shell;  // the shell of every function (off[nsh] entries)
};
inline int64_t block_element(const PairBlocks& b, int m, int n) {
  const int x = b.shell[m], y = b.shell[n];
  return b.table[x + int64_t{b.nsh} * y] + (m - b.off[x]) + int64_t{b.sz[x]} * (n - b.off[y]);
}

// The layout of N = first[nsh] functions in nsh shells (first: nsh + 1
// starts); its tables are taken from the arena (freed with what precedes them).
PairBlocks pair_blocks(const int32_t* first, int nsh);

// Pair densities of the na active orbitals (Ca: N x na, orbital t at t N)
// into the blocked array B (slot stride `stride`), pair tu = t(t+1)/2 + u
// (t >= u) at slot s0 + tu: mode 0 P^tu_mn = (C_mt C_nu + C_mu C_nt)/2,
// mode 1 Q^tu_mn = C_mu C_nt.
void nnomat(const double* Ca, double* B, const PairBlocks& blocks, int na, int64_t stride, int64_t s0, int mode);

// One stored block (AB|CD) of values v (a function of A slowest, D fastest;
// shell sizes ni, nj, nk, nl): every value x at (mn|ls) adds
//   slot 0:  G_mn += 4x D_ls, G_ls += 4x D_mn, G_ml -= x D_ns, G_nl -= x D_ms, G_ms -= x D_nl, G_ns -= x D_ml,
//   slots 1 .. npair:  J_mn += x P_ls, J_ls += x P_mn,
//   slots npair+1 .. 2 npair:  K_ml += x Q_ns, K_lm += x Q_sn, K_nl += x Q_ms, K_ln += x Q_sm,
//                              K_ms += x Q_nl, K_sm += x Q_ln, K_ns += x Q_ml, K_sn += x Q_lm
// to the results Y from the inputs X (D, P^tu, Q^tu in the same slots), both
// blocked with 2 npair + 1 interleaved slots. at: the element offsets of the
// ten blocks AB, CD, AC, CA, BC, CB, AD, DA, BD, DB (block_element of their
// first element).
void mFJKmc(const double* v, const double* X, double* Y, const int64_t* at, int ni, int nj, int nk, int nl,
            int64_t npair);

// The two-particle density g at every position (mn|ls) of one block (AB|CD)
// (the order of the stored values), from X blocked with 2 npair + 4 slots
// (A, B, A', B', the P^tu, the G^tu; formula at DJKmcI). at: the element
// offsets of the six blocks AB, CD, AC, BD, BC, AD.
void mDJKmc(double* g, const double* X, const int64_t* at, int ni, int nj, int nk, int nl, int64_t npair);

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
