// The inactive Fock matrix and the integrals with two active indices of a
// CASSCF iteration, in one pass over the stored AO integrals. Collective:
// each process streams its own integral block record; the master reads the
// inputs and receives the sums.
#pragma once

namespace qv {

// F = G(D) (packed): G_mn = sum_ls D_ls [2 (mn|ls) - (ml|ns)], D the packed
// density record; for the na active orbitals Ni .. Ni+na-1 of the orbital
// record C (N x N, orbital k at k N) and each pair tu (t >= u, tu = t(t+1)/2 + u):
// matrix tu of Jt = (mn|tu) (packed, at tu N(N+1)/2) and of Kt = (mu|nt)
// (full, element (m, n) at n N + m, m fastest; at tu N^2). V: the integral
// block record. With na = 0 only F is written.
void FJKmcI(const char* F, const char* Jt, const char* Kt, const char* D, const char* C, const char* V, int N, int Ni,
            int na);

}  // namespace qv
