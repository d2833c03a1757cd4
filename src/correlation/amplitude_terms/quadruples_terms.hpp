// Couplings into spin-orbital quadruples: canonical elements updated and
// written on all 576 signed copies, zero on repeats.
#pragma once

namespace qv {

// R4 += P(ab/cd) P(ij/kl) T2(a,b,i,j) Rvvoo(c,d,k,l): the 36 pair-split products.
void sci_H4T2(double* R4, const double* T2, const double* Rvvoo, int No, int Nv);

// R4 += H T4 over the quadruples: Fock terms, vvvv and oooo ladders (1/2)
// and the vovo ring, on the canonical elements with distinct indices only;
// elements with a repeated index are neither read nor written.
void sci_H4T4(double* R4, const double* T4, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv);

// R4 += triples into quadruples through Fvo, Rvooo, Rvvvo, on the canonical
// elements with distinct indices only.
void sci_H4T3(double* R4, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
// R3 += quadruples into triples through Fvo, Rvooo, Rvvvo; canonical
// elements, zero on repeats, all 36 signed copies written.
void sci_H3T4(double* R3, const double* T4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);

// *E = 1/576 sum over all index tuples of W^2 / D, W the H4T2 element built
// afresh and D the quadruples denominator: the MP4 quadruples energy without
// a quadruples array.
void sci_E4(const double* T2, const double* Rvvoo, const double* Foo, const double* Fvv, double* E, int No, int Nv);

}  // namespace qv
