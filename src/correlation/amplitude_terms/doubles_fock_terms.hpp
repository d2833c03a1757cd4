// Fock-only doubles terms and the restricted doubles term by matrix products.
#pragma once

namespace qv {

void sci_F2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, int No, int Nv);
void rci_F2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, double factor, int No, int Nv);
void rci_F2T2_n(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Svv, int No,
                int Nv);  // virtual basis with overlap Svv
void rci_H2T2_mm(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);

}  // namespace qv
