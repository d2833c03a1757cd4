// Small queries over an atomic basis block or a Basis block: exponent
// ranges (bohr^-2), per-l shell offsets, function offsets and labels, radial
// moments, and the restriction of a basis to low angular momenta.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Smallest / largest exponent of the block (0 for a block without primitives).
double amin_b(const AtomicBasisBlock* block);
double amax_b(const AtomicBasisBlock* block);
// Smallest exponent of each atom into out (natom doubles).
void amin_bn(double* out, const BasisBlock* basis);
// Smallest / largest exponent among the primitives whose lowest and highest l
// enclose l; 0 when there is none.
double almin_b(const AtomicBasisBlock* block, int l);
double almax_b(const AtomicBasisBlock* block, int l);
// Number of (block, l) pairs (sum of lmax + 1); with out, the running sums of
// the shells per l over all blocks and l, first 0 (one more than the result).
int bfNl(int32_t* out, const AtomicBasisBlock* const* blocks, int nblocks);
// Total shells of the basis; with out, the running function offsets of all
// shells (2l + 1 per shell), first 0.
int bas_ml(int32_t* out, const BasisBlock* basis);
// Restricts the block in place to angular momenta up to l (only c1 is
// compacted; the block keeps its size and pointers).
void atblmax(AtomicBasisBlock* block, int l);
// Restricts every atom's block to l, printing each before and after, and
// recomputes the Basis tables.
void baslmax(BasisBlock* basis, int l);
// Labels (atom, l, shell within l, component), four 32-bit integers per
// function in function order; values (or null): each function's shell radial
// moment sum_p c1 S1r(2l + 2, a_p).
void bfklnm(int32_t* labels, double* values, const BasisBlock* basis);

}  // namespace qv
