// The spin-orbital terms of the several-state drivers over four virtuals
// at a time: the same sums as the generated sci_H2T12, sci_H2T2,
// sci_H2T22, sci_H22T3 and sci_H1T12, every element's terms added in the
// generated loops' order, so the results are the same bits. The target's
// fastest index runs in fixed vectors of four over copies of the operands
// padded in it, whose extra lanes hold zero and are not written back.
#pragma once

namespace qv {

// Y2 += x (Fvo, Rvooo, Rvvvo on T1 T2), as sci_H2T12 (Y2 apart from the inputs).
void sci_H2T12_lanes(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv);
// G2 += the Fock (each block may be null), ladder and ring terms of T2, as sci_H2T2.
void sci_H2T2_lanes(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                    const double* Rvovo, const double* Rvvvv, int No, int Nv);
// R2 += x K(X2, Y2; V2), the quadratic doubles term, as sci_H2T22 (R2 apart from the inputs).
void sci_H2T22_lanes(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv);

// Y1 += x (the singles projection of H T1 T2 through Rvvoo), as sci_H1T12.
void sci_H1T12_lanes(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv);
// R2 += x/4 sum L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), as sci_H22T3: its intermediates
// from X3 over four virtuals at a time, its canonical elements as generated.
void sci_H22T3_lanes(double* R2, const double* L2, const double* X3, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
