// What a density fit over the functions of "Basis2" needs, left in records:
// the Coulomb metric and overlap of the fit functions, the projections of
// density matrices on them, their charge and dipole integrals (print key
// DFIT), and the task D1FIT (the density and its field derivatives, fitted).
#pragma once

namespace qv {

// Collective. Drec: c packed densities over basis. Writes Arec = [V, S]
// (packed, Coulomb metric then overlap), vrec = c vectors v_a = sum (a|bb') D,
// srec = the integrals of each fit function with 1, x, y, z; Qrec the
// nuclear charges, qrec and lrec (with lrec) radial values and labels, when
// named. x (or null) receives 1/2 tr(J D) of the first density (hartree);
// four != 0: v and J both scalar four-component (J from four-index
// integrals stored for this call alone).
void fit_Dnn(const char* molecule, const char* basis, const char* fitbasis, const char* Drec, const char* Arec,
             const char* vrec, const char* srec, const char* Qrec, const char* qrec, const char* lrec, double* x, int c,
             int four);

}  // namespace qv

namespace qv {

// The uncoupled response of the closed-shell density 2 Co Co^T (Crec, erec,
// no doubly occupied orbitals) to the potential of each fit function and to
// uniform fields: Arec = V, srec as for fit_Dnn, vrec = [v_0, the three field
// responses' projections], Wrec = W (packed), W_ab = (a | D1(b)) (collective).
void D2F1(const char* molecule, const char* basis, const char* fitbasis, const char* Crec, const char* erec,
          const char* Arec, const char* vrec, const char* srec, const char* Wrec, int no, int four);

}  // namespace qv
