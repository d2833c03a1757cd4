// Contraction of the AO integrals with a two-particle density back-
// transformed in three of its four indices, one orbital per slice:
// R_mu,p += sum_nu,la,si (mu nu|la si) G^(p)_nu,la si.
//
// Input P: a sliced record of ns slices (slice s for orbital off + s), each N
// packed symmetric matrices over (la si), matrix nu at nu N(N+1)/2. Output R:
// N x M on the master (first index fastest), column off + s accumulated.
#pragma once

namespace qv {

// Collective; V is this process's integral record.
void YnnnoI(const char* P, const char* V, const char* R, int N, int off, int ns);

// One stored quartet (AB|CD), values with a function of A fastest, then B,
// C, D: R_B += x K_A,CD; R_A += x K_B,CD; R_D += x K_C,AB; R_C += x K_D,AB
// over the u slots of a batch. R_S: the result rows of the functions of S
// (u slots each); K_S,PQ: the blocked input of shell S and the pair PQ
// (element s + |S| (q + |Q| p), s in S, q in the lower shell, p in the
// higher, u slots each).
void mVPo(const double* v, double* RA, double* RB, double* RC, double* RD, const double* KA, const double* KB,
          const double* KC, const double* KD, int nA, int nB, int nC, int nD, int u);

}  // namespace qv
