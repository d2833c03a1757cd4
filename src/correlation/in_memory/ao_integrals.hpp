// The atomic-orbital integral sets of the in-memory path.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// Sizes of the sets, in doubles, for n functions: S, T, H (a = n(n+1)/2
// each) and the packed unique list of a(a+1)/2 integrals.
inline int64_t im_integral_count(int64_t n) { return packed_size(packed_size(n)); }

// Enuc (hartree), S, T, H = T + V (packed) and every unique (ij|kl), element
// IJ(IJ+1)/2 + KL for IJ >= KL. One process only.
void STVmem(const MoleculeBlock* molecule, const BasisBlock* basis, double* Enuc, double* S, double* T, double* H,
            double* ERI);

// The fitted set: Enuc, S, T, H as STVmem; factor (c(c+1)/2) the L D L^T
// factor of the Coulomb metric V = (P|Q) of the c fit functions (layout of
// tridec); B (a c) the three-index list in the orthonormal fit basis,
// D^-1/2 L^-1 (P|ij) at IJ c + P, so that the fitted (ij|kl) is the sum
// over P of B[IJ c + P] B[KL c + P]. Prints the extreme metric
// eigenvalues; a metric that is not positive definite stops the run. One
// process only.
void riSTVmem(const MoleculeBlock* molecule, const BasisBlock* basis, const BasisBlock* fitbasis, double* Enuc,
              double* S, double* T, double* H, double* factor, double* B);

}  // namespace qv
