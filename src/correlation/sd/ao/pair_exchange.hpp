// Exchange-type contractions of pair matrices with the stored AO integrals.
//
// Pair-matrix records: N x N matrices (first index fastest) of occupied
// pairs (k, l), sliced over l: pair (k, l) on process l mod Nproc at local
// offset ((l div Nproc) nk + k) N^2 doubles. Pair lists: symmetric, k <= l <
// nk (l outer); full, k < nk, l < nl (l outer).
#pragma once

namespace qv {

// R_kl(mu, nu) = sum_ls (mu la|nu si) X_kl(la, si) over this process's
// integral record V, summed onto the owners; sym != 0 the symmetric list
// (R_lk = R_kl^T written too; nl ignored), 0 the full one. Collective.
void FKnnooI(const char* R, const char* X, const char* V, int nk, int nl, int sym);

// Density record G (the layout of the integral record) += for every pair
// the eight products P'(p, r) Q'(q, s) of each stored (pq|rs), P' = f P
// (mode 2: 2P - P^T), Q' = Q (doubled off the diagonal k != l in modes 1,
// 2); mode 0 the full pair list, 1 and 2 the symmetric one. Collective.
void DKnnooI(const char* P, const char* Q, const char* G, int nk, int nl, int mode, double f);

// The stored integrals of this process as two symmetric matrices over
// function pairs, for the symmetric pair list of FKnnooI by products:
// plus((mu nu), (la si)) = (mu la|nu si) + (mu si|nu la) over mu <= nu,
// la <= si, and minus = (mu la|nu si) - (mu si|nu la) over mu < nu, la < si;
// each a packed triangle (the pair (mu, nu) at nu (nu +- 1) / 2 + mu) in the
// arena, minus above plus.
struct PairCombinations {
  double* plus = nullptr;
  double* minus = nullptr;
  int n = 0;
  bool ready() const { return plus != nullptr; }
};

// The combinations of record V (N functions) when both take at most half of
// the free arena on every process, else none (the caller keeps FKnnooI).
// Collective; free with pair_combinations_close.
PairCombinations VnnPMI(const char* V, int N);
void pair_combinations_close(PairCombinations& W);

// FKnnooI over the symmetric list (sym 1) by the combinations: X_kl into
// its symmetric and antisymmetric parts over the pairs, one product each
// per batch of pairs. Collective.
void FKnnooPM(const char* R, const char* X, const PairCombinations& W, int nk);

}  // namespace qv
