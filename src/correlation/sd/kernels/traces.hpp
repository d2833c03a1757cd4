// One-operand kernels: partial traces and diagonals of four-index records
// into two-index records on the master, small master records, and the
// orbital and pair domains of the local methods.
#pragma once
#include <cstdint>

namespace qv {

// R_ai = sum_j (2 X_ajij - X_ajji), X vooo [a, j, i, k] sliced over k.
void rsd_Xajij(const char* X, const char* R, int No, int Nv);
// R_ai = e R_ai + c sum_j X_ajij, X extents (Na, Nj, Ni, Nj).
void usd_Xajij(const char* X, const char* R, int Ni, int Nj, int Na, double c, double e);
// mode -1: R_ik = sum_l (2 X_lilk - X_likl); else R_ik = sum_l (2 X_ilkl - X_illk); X oooo.
void rsd_Xilkl(const char* X, const char* R, int No, int mode);
// R_ik = e R_ik + c sum_l X_ilkl, X extents (Ni, Nl, Ni, Nl).
void usd_Xilkl(const char* X, const char* R, int Ni, int Nl, double c, double e);
// R_ik = e R_ik + c sum_l X_lilk, X extents (Nl, Ni, Nl, Ni).
void usd_Xlilk(const char* X, const char* R, int Nl, int Ni, double c, double e);
// R_ab = e R_ab + c sum_i X[a, b, i, i] (mode -1: X[b, a, i, i]), X vvoo.
void rsd_Xaibi(const char* X, const char* R, int No, int Nv, int mode, double c, double e);
// R_ij = e R_ij + c sum_a X[a, a, i, j] (mode -1: X[a, a, j, i]).
void rsd_Xaiaj(const char* X, const char* R, int No, int Nv, int mode, double c, double e);
namespace sd {
// D[a + Nv i] = X[a, a, i, i] of a vvoo record, summed onto the master (other
// processes: zero). Collective.
void vvoo_diagonal(const char* X, double* D, int No, int Nv);
}  // namespace sd
// R_ai = X[a, a, i, i], written and printed by the master.
void rsd_Xaiai(const char* X, const char* R, int No, int Nv);
// The diagonal X[a, a, i, i], each column sorted in decreasing order, printed
// under the title; nothing written.
void rsd_Xaaii(const char* X, const char* title, int No, int Nv);
// *value = sum_i X_ii of the master's n x n record, on every process.
void rsd_Xii(const char* X, double* value, int n);
// X = (X + X^T) / 2 on the master.
void rsd_Xji(const char* X, int n);
// Orbital domains from X_ai: E_ai = X_ai^2 / (ev_a - eo_i); virtual a is kept
// for i unless threshold > E_ai (a NaN is kept). Record K: No counts, then
// No lists of Nv ints (ascending, -1 after the last when short, then 0).
void rsd_Kvo(const char* X, const char* eo, const char* ev, const char* K, int No, int Nv, double threshold);
// Pair domains: list (i, j) the union of lists i and j (No^2 counts, then
// No^2 lists of Nv ints, 0 after the last).
void rsd_Kvoo(const char* Kpair, const char* K, int No, int Nv);
// qsort comparison into decreasing order, NaN first.
int acomp(const void* p, const void* q);

}  // namespace qv
