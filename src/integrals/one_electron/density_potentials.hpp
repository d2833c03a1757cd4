// The Coulomb potential of an electron density and of point charges.
//   VrbbNN     out (npts blocks of h3(L), added to, on the master) += the
//              derivatives by the point C, degrees 0 .. L in monomial order,
//              of Phi(C) = int rho(r)/|r - C| dr, rho = sum D(mu nu) mu nu
//              (D packed on the master); collective, points on the master
//   VrbbNN_1p  the same on the calling process alone (no messages)
//   VbbqlDNN   the same at the nuclei of the molecule, each with its
//              Gaussian charge when its exponent is not 0; collective
//   VbbrNN     V (packed, master) += -sum_k q_k int mu nu/|r - C_k|;
//              collective, charges and points on the master
//   V4bbqlDNN  VbbqlDNN with the scalar four-component density: the
//              small-component gradient products at weight 1/4 added
// four != 0 adds the same small-component term (VrbbNN, VrbbNN_1p) or the
// potential between the small-component gradients at weight 1/4 (VbbrNN).
// thr: the primitive-pair threshold. The collective forms return their timer reading
// ("One-Electron Integrals"). Bohr, hartree.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

double VrbbNN(double* out, const double* points, const double* D, const BasisBlock* basis, int L, int npts, double thr,
              int four);
void VrbbNN_1p(double* out, const double* points, const double* D, const BasisBlock* basis, int L, int npts,
               double thr, int four);
double VbbqlDNN(const MoleculeBlock* molecule, const BasisBlock* basis, const double* D, double* out, int L);
double V4bbqlDNN(const MoleculeBlock* molecule, const BasisBlock* basis, const double* D, double* out, int L);
double VbbrNN(double* V, const double* q, const double* points, const BasisBlock* basis, int npts, int four, double thr);

}  // namespace qv
