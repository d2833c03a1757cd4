// Radial functions of one atom's basis block, the sign convention and
// expectation values of radial orbitals, and the sorting of basis functions
// into core, valence and virtual lists.
//
// "Per l" arguments are arrays of lmax + 1 pointers, entry l holding n_l
// values (n_l the block's shells of l); radial orbitals of l are runs of n_l
// coefficients, orbital k at k n_l.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_block.hpp"

namespace qv {

// Value and d/dr at r of every radial function (sum over primitives of
// c1 r^l exp(-a r^2)); primitives with a r^2 > 40 are left out.
void atbfval(const AtomicBasisBlock* block, double* const* value, double* const* deriv, double r);
// The values alone.
void atbfval0(double* const* value, const AtomicBasisBlock* block, double r);
// The s shells of a fit block (the fit functions of the atomic code); 0 for
// none or no block.
inline int fit_s_count(const AtomicBasisBlock* fit) {
  return fit != nullptr && fit->lmax >= 0 && fit->ns > 0 ? fit->nsl[0] : 0;
}
// Value and d/dr at r of every s shell of a fit block, in shell order.
void atafval(const AtomicBasisBlock* fit, double* value, double* deriv, double r);

// Makes each radial orbital positive where r times its value is largest in
// magnitude on 51 radii from 0.005 to 10 bohr. norb: orbitals per l.
void atfsign(double* const* C, const AtomicBasisBlock* block, const int32_t* norb, int lmax);
// result[l][k] = <r^p> of orbital k of l.
void atffr(double* const* result, double* const* C, const AtomicBasisBlock* block, const int32_t* norb, int p,
           int lmax);
// Writes the block's function indices (first + position) to the core,
// valence and virtual lists from the pointers given; returns nothing, the
// counts follow from the block (ncore, nmin - ncore, nf - nmin).
void aticov(int32_t* core, int32_t* valence, int32_t* virt, const AtomicBasisBlock* block, int32_t first);
// The same over the atoms with running offsets.
void bficov(int32_t* core, int32_t* valence, int32_t* virt, AtomicBasisBlock* const* blocks, int natom);
// Default occupation per component of every function of the block.
void ato1n(double* occ, const AtomicBasisBlock* block);
void bfo1n(double* occ, AtomicBasisBlock* const* blocks, int natom);

}  // namespace qv
