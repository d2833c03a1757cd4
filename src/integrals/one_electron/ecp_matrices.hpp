// Core-potential matrices over the basis functions. The semi-local part
// (channels l < Lmax of each atom's ECP) by the centre's own radial rule
// (ecp_grid) and harmonic projections of ecp_projection.hpp, the radial points dealt
// round-robin over the processes; the local part in closed form on primitive pairs, atom rows as the nuclear
// attraction. Packed symmetric matrices, gradients 3 per atom, all added to
// on the master. Collective; ecp: one EcpEntry per atom (record "ECP"),
// identical everywhere; D (packed) needed on the master only. Each returns
// its timer reading. Bohr, hartree.
//   ECPNN    V += semi-local matrix (per_atom != 0: centre C into the
//            packed matrix V + C nbf(nbf+1)/2)
//   ECPxDNN  G += d/dR tr(D V_semi)
//   ECPxyDNN H (packed lower triangle over the 3A coordinates) += the
//            second derivatives of tr(D V_semi)
//   ECLNN    V += local matrix
//   ECLNNM   V + C nbf(nbf+1)/2 += the local matrix of atom C alone, for
//            every atom; thr: the primitive-pair threshold
//   ECLxDNN  G += d/dR tr(D V_loc)
//   ECLxyDNN H += the second derivatives of tr(D V_loc)
//   ECPxNN, ECLxNN  M + 3 (A - first) nbf(nbf+1)/2 += dV/dA_x, dV/dA_y,
//            dV/dA_z for the atoms A = first .. first + count - 1
// Limits (at most 8 terms per part, channels l <= 3, local powers 0, 1 and 2,
// basis degree plus derivative order <= 9) are checked on entry.
#pragma once

namespace qv {

struct BasisBlock;
struct EcpEntry;

double ECPNN(double* V, const BasisBlock* basis, const EcpEntry* ecp, int per_atom);
double ECPxDNN(double* G, const double* D, const BasisBlock* basis, const EcpEntry* ecp);
double ECLNN(double* V, const BasisBlock* basis, const EcpEntry* ecp);
double ECLNNM(double* V, const BasisBlock* basis, const EcpEntry* ecp, double thr);
double ECLxDNN(double* G, const double* D, const BasisBlock* basis, const EcpEntry* ecp);
double ECPxyDNN(double* H, const double* D, const BasisBlock* basis, const EcpEntry* ecp);
double ECLxyDNN(double* H, const double* D, const BasisBlock* basis, const EcpEntry* ecp);
double ECPxNN(double* M, const BasisBlock* basis, const EcpEntry* ecp, int first, int count);
double ECLxNN(double* M, const BasisBlock* basis, const EcpEntry* ecp, int first, int count);

// The kinetic correction T += 1/2 sum_C int grad mu . U_C grad nu over the
// atoms C with kinetic-correction records (kind < 0), U_C their Gaussian
// terms; pairs screened at thr. Sweeps of atom rows, summed on the master.
double TubbNN(double* T, const BasisBlock* basis, const EcpEntry* ecp, double thr);
// G += the gradient of tr(D T_corr), D packed on the master.
double TubbxDNN(double* G, const double* D, const BasisBlock* basis, const EcpEntry* ecp, double thr);
// M += the window derivative matrices (as ECLxNN) of T_corr; H += the
// second derivatives of tr(D T_corr) (packed, as ECLxyDNN).
double TubbxNN(double* M, const BasisBlock* basis, const EcpEntry* ecp, int first, int count, double thr);
double TubbxyDNN(double* H, const double* D, const BasisBlock* basis, const EcpEntry* ecp, double thr);

}  // namespace qv
