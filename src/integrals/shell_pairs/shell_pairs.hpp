// Shell-pair integral kernels: the entry points of the folder.
#pragma once

namespace qv {

struct AtomicBasisBlock;
// Fit coefficients of the products of an atom's basis functions over its own
// fit functions: result (fit x basis x basis doubles); values below threshold neglected.
void Cabbii(const double* xyz, const AtomicBasisBlock* basis, const AtomicBasisBlock* fit, double* result,
            double threshold);
// The same for products of a function of atom i and one of j over the fit
// functions of both: result ((fit i + fit j) x basis i x basis j doubles).
void Cabbij(const double* xyz_i, const double* xyz_j, const AtomicBasisBlock* basis_i,
            const AtomicBasisBlock* basis_j, const AtomicBasisBlock* fit_i, const AtomicBasisBlock* fit_j,
            double* result, double threshold);

}  // namespace qv
