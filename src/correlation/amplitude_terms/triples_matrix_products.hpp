// The spin-orbital CCSDT terms with triples on matrix products: the same sums
// as sci_H3T3, sci_H3T22, sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13, sci_H1T3
// and the doubles terms sci_H2T2, sci_H2T22 (whose generated loops carry the
// equations), each contraction one product over packed pair and triple
// indices, and the signed copies of
// the triples written by one sweep. Inputs antisymmetric as in the CCSDT driver.
#pragma once

namespace qv {

// Spin orbitals with the alpha ones first: occupied 0..oa-1 and virtual
// 0..va-1 alpha, the rest beta. With a split the kernels run only over the
// elements and blocks whose alpha counts balance (the only ones nonzero for
// spin-conserving amplitudes and integrals) and leave the other triples
// elements as they are, which must then hold zero. The default, one spin,
// runs over everything.
struct SpinSplit {
  int oa = -1, va = -1;
};

// Whether a kernel into triples writes the signed copies of the canonical
// elements it sets, or leaves them to one sci_T3_copies sweep after the last
// term of a residual (the canonical elements are the same either way).
enum class Copies { written, left };

// G3 += the Fock, ladder and ring terms of T3, as sci_H3T3.
void sci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvvv, int No, int Nv, Copies copies = Copies::written,
                 SpinSplit spins = {});
// G2 += the Fvo, Rvooo and Rvvvo terms of T3 into doubles, as sci_H2T3.
void sci_H2T3_mm(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv, SpinSplit spins = {});
// R3 += x K(X2, Y2) through Fvo, Rvooo, Rvvvo, as sci_H3T22.
void sci_H3T22_mm(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
                  const double* Rvvvo, double x, int No, int Nv, Copies copies = Copies::written,
                  SpinSplit spins = {});
// R2 += x Proj2(X1 ^ T3) through V = Rvvoo, as sci_H2T13.
void sci_H2T13_mm(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv,
                  SpinSplit spins = {});
// R3 += x Proj3(X1 ^ X3) through Fvo, Rvooo, Rvvvo, as sci_H3T13.
void sci_H3T13_mm(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo,
                  const double* Rvvvo, double x, int No, int Nv, Copies copies = Copies::written,
                  SpinSplit spins = {});
// R3 += 1/4 sum Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m), as sci_H3T23.
void sci_H3T23_mm(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv,
                  Copies copies = Copies::written, SpinSplit spins = {});
// G2 += the Fock (each block may be null), ladder and ring terms of T2, as
// sci_H2T2 (T2, Rvvvv, Roooo antisymmetric).
void sci_H2T2_mm(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvvv, int No, int Nv, SpinSplit spins = {});
// R2 += x K(X2, Y2; V2), the quadratic doubles term, as sci_H2T22 (Y2 antisymmetric).
void sci_H2T22_mm(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv,
                  SpinSplit spins = {});
// G1 += 1/4 T3(a,b,c,i,j,k) Rvvoo(b,c,j,k), as sci_H1T3, over contiguous pairs.
void sci_H1T3_mm(double* G1, const double* T3, const double* Rvvoo, int No, int Nv, SpinSplit spins = {});

// The same sums as sci_T12, sci_H3T1, sci_H3T2 and the update sci_T3, formed
// on the distinct canonical elements in the loops' order and written on the
// signed copies by one sweep (zero on repeated indices, as theirs).
void sci_T12_spread(double* R3, const double* U1, const double* X2, double x, int No, int Nv,
                    Copies copies = Copies::written, SpinSplit spins = {});
void sci_H3T1_spread(double* G3, const double* T1, const double* Rvvoo, int No, int Nv,
                     Copies copies = Copies::written, SpinSplit spins = {});
void sci_H3T2_spread(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo,
                     int No, int Nv, Copies copies = Copies::written, SpinSplit spins = {});
void sci_T3_spread(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, int Nv,
                   SpinSplit spins = {});

// Every element of T3 from its canonical element (a < b < c, i < j < k) with
// the signs of the sorting permutations, zero where an index repeats.
void sci_T3_copies(double* T3, int No, int Nv, SpinSplit spins = {});
// X3 = x T3 on the canonical elements only (the others as they were).
void sci_T3_canonical(double* X3, const double* T3, double x, int No, int Nv, SpinSplit spins = {});
// R3 += x X3 on the canonical elements only; the sum of X3 Y3 over them
// (1/36 of the whole sum where repeated-index elements are zero).
void sci_T3_canonical_add(double* R3, const double* X3, double x, int No, int Nv, SpinSplit spins = {});
double sci_T3_canonical_dot(const double* X3, const double* Y3, int No, int Nv, SpinSplit spins = {});

}  // namespace qv
