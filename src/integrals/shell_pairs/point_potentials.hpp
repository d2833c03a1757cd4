// Potential of a unit point charge over the function products of a shell
// pair: the positive integral of 1/|r - point| over each product (hartree
// per unit charge), from a class list of plain or first-derivative form.
// Cores screen (result 1, nothing written) when threshold >= sqrt(p) K/pi^(3/2).
// Blocks zeroed then summed: out[c_B][c_A][mab] (add_VqLL, add_V0LL, the
// same computation) and out[c_B][c_A][comp][mab] (add_VqLLx: value, then
// d/dA x, y, z, d/dB x, y, z of the pair's centres).
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

int Vqkaiaj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold);
int V0kaiaj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold);
int Vqkaiaxj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold);

void add_VqLL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb);
void add_V0LL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb);
void add_VqLLx(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb);

}  // namespace qv
