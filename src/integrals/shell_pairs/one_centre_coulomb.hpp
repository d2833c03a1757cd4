// Coulomb kernels over whole atoms of a one-centre basis (the fit basis),
// from the primitive data of prodb (one record per primitive, prefactor 1,
// arrays carrying a^(-3/2) (2a)^(-d); a primitive serving one degree l has
// 2l + 1 functions, one serving degrees 0..l has (l + 1)^2, degree d at d^2).
// The contraction with the blocks' coefficients happens here. Outputs are
// zeroed then summed except Vbib1jD, which adds. N1, N2, N: function counts.
//   Vbibj    out[f2 N1 + f1] = (f1 | f2), hartree
//   Vbibxyj  out[c][f2][f1]: d2/dX_i dX_j of (f1|f2), X = position of atom 1,
//            c = xx, xy, yy, xz, yz, zz
//   Vbib1jD  gexp[p] += d/d(exponent p of atom 2) and gcoef[p ns2 + q] +=
//            d/d(coefficient of p in shell q of atom 2) of sum dens (f1|f2),
//            dens in the Vbibj layout
//   Vbiqj    out[f] = integral of f(r)/|r - point| (positive)
//   Vbiqxj   out[c N + f]: its derivatives by the atom's position x, y, z
//   Vbqij, Vbqxij  the same building the atom's primitive data at position
#pragma once

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

void Vbibj(double* out, const PrimitivePair* prims1, const PrimitivePair* prims2, const AtomicBasisBlock* bas1,
           const AtomicBasisBlock* bas2);
void Vbibxyj(double* out, const PrimitivePair* prims1, const PrimitivePair* prims2, const AtomicBasisBlock* bas1,
             const AtomicBasisBlock* bas2);
void Vbib1jD(double* gexp, double* gcoef, const double* dens, const PrimitivePair* prims1,
             const PrimitivePair* prims2, const AtomicBasisBlock* bas1, const AtomicBasisBlock* bas2);
void Vbiqj(double* out, const PrimitivePair* prims, const AtomicBasisBlock* bas, const double* point);
void Vbiqxj(double* out, const PrimitivePair* prims, const AtomicBasisBlock* bas, const double* point);
void Vbqij(double* out, const AtomicBasisBlock* bas, const double* position, const double* point);
void Vbqxij(double* out, const AtomicBasisBlock* bas, const double* position, const double* point);

}  // namespace qv
