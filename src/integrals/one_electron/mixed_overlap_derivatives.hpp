// Nuclear derivatives of the overlap between two bases on the same atoms.
// Master only; the other processes pass the timer and leave their outputs
// untouched. thr as in overlap_matrices.hpp.
#pragma once

namespace qv {

struct BasisBlock;

// gradient (3 doubles per atom) += sum over mu of basis1 and nu of basis2 of
// W[nu N1 + mu] d<mu|nu>/dR, W laid out as the matrix of SabNN (timer
// "One-Electron Gradient").
void SabxDNN(double* gradient, const double* weight, const BasisBlock* basis1, const BasisBlock* basis2, double thr);

}  // namespace qv
