// The spin-orbital terms of the several-state drivers over four virtuals
// at a time: the same sums as the generated sci_H2T12, sci_H2T2,
// sci_H2T22, sci_H22T3, sci_H1T12 and sci_H2T1111, every element's terms added in the
// generated loops' order, so the results are the same bits. The target's
// fastest index runs in fixed vectors of four over copies of the operands
// padded in it, whose extra lanes hold zero and are not written back.
#pragma once

#include <vector>

namespace qv {

// The arrays of a product below that one amplitude makes alone (with the
// integrals), kept over calls that change only the other: a state sigma's X2
// beside the ground state's T1, X1 beside its T2, L2 beside its T2. Made by
// the _keep call, read by the _kept call, which forms the other amplitude's
// arrays in the same room and gives the plain call's bits.
struct KeptProduct {
  std::vector<double> room;
  int No = 0, Nv = 0;
  int side = 0;  // 1: the first amplitude's (T1, X2) arrays kept, 2: the second's (T2, Y2)
};

// Y2 += x (Fvo, Rvooo, Rvvvo on T1 T2), as sci_H2T12 (Y2 apart from the inputs).
void sci_H2T12_lanes(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv);
// Keeps in kept the arrays of sci_H2T12_lanes made of T (T1 for side 1, T2 for side 2) and of the integrals.
void sci_H2T12_keep(KeptProduct& kept, int side, const double* T, const double* Fvo, const double* Rvooo,
                    const double* Rvvvo, int No, int Nv);
// sci_H2T12_lanes with the kept side's arrays: the same bits. T1 and T2 both given, the kept one as kept.
void sci_H2T12_kept(double* Y2, KeptProduct& kept, const double* T1, const double* T2, const double* Fvo,
                    const double* Rvooo, const double* Rvvvo, double x);
// G2 += the Fock (each block may be null), ladder and ring terms of T2, as sci_H2T2.
void sci_H2T2_lanes(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                    const double* Rvovo, const double* Rvvvv, int No, int Nv);
// R2 += x K(X2, Y2; V2), the quadratic doubles term, as sci_H2T22 (R2 apart from the inputs).
void sci_H2T22_lanes(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv);
// The same pair for sci_H2T22_lanes: X for X2 (side 1) or Y2 (side 2).
void sci_H2T22_keep(KeptProduct& kept, int side, const double* X, const double* V2, int No, int Nv);
void sci_H2T22_kept(double* R2, KeptProduct& kept, const double* X2, const double* Y2, const double* V2, double x);

// R2 += x (the quartic singles term of V2 on X1 X1 X1 Y1), as sci_H2T1111.
void sci_H2T1111_lanes(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv);
// The same with the arrays of X1 alone (and V2) kept (side 1): the CCSD states' X1 is the ground state's T1.
void sci_H2T1111_keep(KeptProduct& kept, const double* X1, const double* V2, int No, int Nv);
void sci_H2T1111_kept(double* R2, KeptProduct& kept, const double* X1, const double* Y1, double x);

// Y1 += x (the singles projection of H T1 T2 through Rvvoo), as sci_H1T12.
void sci_H1T12_lanes(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv);
// The same pair for sci_H1T12_lanes: T for T1 (side 1) or T2 (side 2).
void sci_H1T12_keep(KeptProduct& kept, int side, const double* T, const double* Rvvoo, int No, int Nv);
void sci_H1T12_kept(double* Y1, KeptProduct& kept, const double* T1, const double* T2, const double* Rvvoo, double x);
// R2 += x/4 sum L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), as sci_H22T3: its intermediates
// from X3 over four virtuals at a time, its canonical elements as generated.
void sci_H22T3_lanes(double* R2, const double* L2, const double* X3, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
