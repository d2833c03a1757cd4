// CIS matrices over single excitations (a,i), compound index a + Nv i,
// packed symmetric (element q <= p at q + p(p+1)/2), hartree. Generated from
// their term table (gen/cis_matrices.cpp).
#pragma once

namespace qv {

void sci_H11(double* H, const double* Foo, const double* Fvv, const double* Rvovo, int No, int Nv);
void uci_Hm11(double* H, const double* Foo, const double* Fvv, const double* Rvovo, int No, int Nv);
void uci_H11(double* H, const double* Fooa, const double* Foob, const double* Fvva, const double* Fvvb,
             const double* Rvovoaa, const double* Rvovobb, const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);
void rci_H11(double* H, const double* Foo, const double* Fvv, const double* Rvovo, const double* Rvvoo, int No,
             int Nv, int flag);  // flag 0 singlet, else triplet
void rci_fH11(double* f, const double* Foo, const double* Fvv, const double* Rvovo, const double* Rvvoo, int No,
              int Nv);  // off-diagonal sum of squares of one triangle
void rci_H11vo(double* f, double* g, double* M, const double* Foo, const double* Fvv, const double* Rvovo,
               const double* Rvvoo, int No, int Nv);  // normal equations of the one-particle fit
void sci_H_CIS2(double* H, const double* Foo, const double* Fvo, const double* Fvv, const double* Rvooo,
                const double* Rvovo, const double* Rvvoo, const double* Rvvvo, int No,
                int Nv);  // second order over the reference and the singles

}  // namespace qv
