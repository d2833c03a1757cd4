// Nuclear derivatives of the nuclear attraction, shared by all processes in
// sweeps of atom rows (all call together; results added on the master).
// Densities packed symmetric (read on the master); gradients 3N, Hessians
// packed over 3N coordinates; thr as in nuclear_attraction.hpp.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// gradient += sum P dV/dR (all terms); nuclear gradient += the terms from
// moving the nuclei only (timer "One-Electron Gradient").
void VbbqxDNN(double* gradient, double* nuclear_gradient, const double* density, const BasisBlock* basis,
              const MoleculeBlock* molecule, double thr);
// Hessian += sum P d2V/dR dR (timer "One-Electron 2nd Derivatives").
void VbbqxyDNN(double* hessian, const double* density, const BasisBlock* basis, const MoleculeBlock* molecule,
               double thr);
// out[3k + d] += dV/dR of coordinate d of atom first + k, 3 count packed
// matrices (timer "One-Electron 1st Derivatives").
void VbbqxNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, int first, int count, double thr);

}  // namespace qv
