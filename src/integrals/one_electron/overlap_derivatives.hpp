// Nuclear derivatives of the overlap, kinetic-energy and dipole integrals,
// as matrices per nuclear coordinate or contracted with packed densities.
// Master only; the other processes pass the timers and leave their outputs
// untouched. Gradients: 3 doubles per atom; Hessians: packed lower triangle
// over the 3N coordinates. thr as in overlap_matrices.hpp.
#pragma once

namespace qv {

struct BasisBlock;

// 3 count packed matrices (cleared): matrix 3k + d = dS/dR of coordinate d
// of atom first + k (timer "One-Electron 1st Derivatives").
void SbbxNN(double* out, const BasisBlock* basis, int first, int count, double thr);
void TbbxNN(double* out, const BasisBlock* basis, int first, int count, double thr);
// gradient += sum P dS/dR, sum P dT/dR (timer "One-Electron Gradient").
void SbbxDNN(double* gradient, const double* density, const BasisBlock* basis, double thr);
void TbbxDNN(double* gradient, const double* density, const BasisBlock* basis, double thr);
// Hessian += sum P d2S/dR dR, d2T (timer "One-Electron 2nd Derivatives").
void SbbxyDNN(double* hessian, const double* density, const BasisBlock* basis, double thr);
void TbbxyDNN(double* hessian, const double* density, const BasisBlock* basis, double thr);
// out (9N, cleared): out[c 3N + 3A + d] = sum P d<mu|r_c|nu>/dR_A,d, r about
// the origin (timer "One-Electron 2nd Derivatives").
void SbbxrDNN(double* out, const double* density, const BasisBlock* basis, double thr);
// out[3A + d] += sum over c of sum P^(c) d<mu|r_c|nu>/dR_A,d with three
// densities P^(x), P^(y), P^(z) one after another.
void SbbxrDNN3(double* out, const double* densities, const BasisBlock* basis, double thr);

}  // namespace qv
