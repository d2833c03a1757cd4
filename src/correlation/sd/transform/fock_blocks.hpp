// Fock blocks of the singles-and-doubles records from the AO Fock matrix:
// master only (the other processes return at once), no communication.
#pragma once

namespace qv {

// out[p, x] = sum_q F_pq C_q,first+x, x < count: N x count from the packed
// N(N+1)/2 record `fock` and the coefficient record (N doubles per orbital).
void rsd_FnmCmi(const char* out, const char* fock, const char* orbitals, int N, int first, int count);
// out[x, y] = sum_p C_p,first+x half[p, y], y < m: count x m from the N x m
// record `half`.
void rsd_FmjCmi(const char* out, const char* half, const char* orbitals, int N, int first, int count, int m);
// out[x] = square[x, x], x < n.
void rsd_Fii(const char* out, const char* square, int n);

}  // namespace qv
