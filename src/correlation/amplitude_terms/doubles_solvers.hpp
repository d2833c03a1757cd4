// Restricted first-order amplitude equations A(T) + G = 0 with full
// (non-diagonal) Fock blocks: iterative, direct canonical and pair-domain
// solvers.
#pragma once

namespace qv {

void rci_T1it(double* T1, const double* G1, const double* Foo, const double* Fvv, int No, int Nv);
void rci_T2it(double* T2, const double* G2, const double* Foo, const double* Fvv, int No, int Nv);
void rci_T2n(double* T2, const double* G2, const double* Foo, const double* Fvv, int No, int Nv);
void rci_T2C(double* T2, const double* Uo, const double* Uv, int No, int Nv, int direction);  // +1 into the eigenbasis
void rci_T2_n(double* T2, const double* G2, const double* W, const double* Foo, const double* Fvv, const double* Svv,
              int No, int Nv);  // T2 += pair-domain preconditioned G2
void rci_T2it_n(double* T2, const double* G2, const double* Foo, const double* Fvv, const double* Svv,
                const double* W, int No, int Nv);  // prints one line per step

}  // namespace qv
