// Amplitude updates T += G / D with orbital-energy denominators
// D = sum Foo(i,i) - sum Fvv(a,a) + shift, in spin-orbital (sci_), restricted
// (rci_) and unrestricted (uci_) storage. Fock blocks are full matrices of
// which only the diagonals are read.
#pragma once

namespace qv {

void sci_T1(double* T1, const double* G1, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void rci_T1(double* T1, const double* G1, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void uci_T1(double* T1a, double* T1b, const double* G1a, const double* G1b, const double* Fooa,
            const double* Foob, const double* Fvva, const double* Fvvb, double shift, int Noa, int Nob, int Nva,
            int Nvb);

void sci_T2(double* T2, const double* G2, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void rci_T2(double* T2, const double* G2, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void uci_T2(double* T2aa, double* T2bb, double* T2ab, const double* G2aa, const double* G2bb, const double* G2ab,
            const double* Fooa, const double* Foob, const double* Fvva, const double* Fvvb, double shift, int Noa,
            int Nob, int Nva, int Nvb);

void sci_T3(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void rci_T3(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, int Nv);
void uci_T3(double* T3aaa, double* T3bbb, double* T3aab, double* T3abb, const double* G3aaa,
            const double* G3bbb, const double* G3aab, const double* G3abb, const double* Fooa, const double* Foob,
            const double* Fvva, const double* Fvvb, double shift, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
