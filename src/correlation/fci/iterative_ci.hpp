// Iterative full CI of an active space over the complete layout: subspace
// eigen steps on H c products, never the matrix. Collective.
#pragma once

namespace qv {

// m lowest states: energies (with *Ecore) to ERec, vectors to CRec (m NE;
// restart != 0 starts from them), D1, D2 of the weighted states or, w null,
// of the transition sA, sB. Several states: those of spin S = |Na - Nb| / 2
// first, then the others, each spin in ascending energy; every state of
// weight (or sA, sB) and the one above the last is of spin S. print > 0:
// the leading determinants and the magnitude table; print >= 0 the
// iterations and each state's <S^2>; -1 nothing. One state with Na = Nb
// (restart = 0) is the lowest of either spin-flip parity.
void EFCIN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
           const char* CRec, double thr, const double* Ecore, const double* w, int Na, int Nb, int n, int m, int sA,
           int sB, int restart, int print);

}  // namespace qv
