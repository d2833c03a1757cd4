// Overlap, kinetic-energy and moment matrices of a basis and their
// magnetic-field derivatives over London orbitals. The master computes; the
// other processes only take part in the timer ("One-Electron Integrals")
// and leave their outputs untouched. Outputs are overwritten: N(N+1)/2
// doubles per matrix (packed symmetric, antisymmetric for the h forms with
// A(mu, nu), mu > nu, stored and zero diagonals), several matrices one after
// another. thr: primitive pairs with ab R^2/p > -ln(kKineticScreen thr) are
// skipped (50 for thr <= 0). Bohr, hartree.
#pragma once

namespace qv {

struct BasisBlock;

// Every matrix here and the nuclear derivatives of the overlap, dipole and
// kinetic matrices keep primitive pairs down to this fraction of the
// threshold they are given (overlap_matrices.cpp says why).
constexpr double kKineticScreen = 1e-4;

void SbbNN(double* out, const BasisBlock* basis, double thr);    // <mu|nu>
// <mu|-1/2 nabla^2|nu>.
void TbbNN(double* out, const BasisBlock* basis, double thr);
// Overlap between basis1 (N1 functions mu) and basis2 (N2, nu) over the same
// atoms: full, out[nu N1 + mu].
void SabNN(const BasisBlock* basis1, const BasisBlock* basis2, double* out, double thr);
// Overlap of the atoms' own atomic orbitals (the first nmin orbitals of each
// atomic block): packed over the basis's nmin orbitals.
void SooNN(const BasisBlock* basis, double* out, double thr);
// Dipole integrals <mu|x|nu>, <mu|y|nu>, <mu|z|nu> about the origin.
void SbbrNN(double* out, const BasisBlock* basis, double thr);
// The same over the atomic orbitals.
void SoorNN(const BasisBlock* basis, double* out, double thr);
// Second moments about the origin: xx, yy, zz, xy, xz, yz.
void SbbrrNN(const BasisBlock* basis, double* out, double thr);
// Field derivatives (x, y, z) of the London overlap, 1/2 <mu|((R_mu - R_nu) x r)_k|nu>.
void SbbhNN(double* out, const BasisBlock* basis, double thr);
// The same for the kinetic-energy operator 1/2 (p + A)^2.
void TbbhNN(double* out, const BasisBlock* basis, double thr);

}  // namespace qv
