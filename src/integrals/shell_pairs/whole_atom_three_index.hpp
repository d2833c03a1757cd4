// Three-index Coulomb blocks over whole atoms: every fit function of one
// atom against every product of a basis function of atom A and one of atom
// B, contracted here with the three blocks' coefficients, and the
// derivatives of a weighted sum of such a block in the fit exponents and
// fit coefficients.
//   fits   one-centre list of the fit atom (prodb, one record per primitive)
//   pairs  pair list of A (first) and B (second) from prodbb
//   Vakbbij    out[((j nA) + i) nK + k] = (k | i j), j of B, i of A, k of the
//              fit atom (hartree); zeroed first
//   Va1kbbijD  expgrad[p] += d/d(exponent p) and coefgrad[p ns + s] +=
//              d/d(coefficient of p in shell s) of sum dblock (k | i j), both
//              of the fit atom, dblock in the layout of Vakbbij
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

void Vakbbij(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, int32_t npairs,
             const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB);
void Va1kbbijD(double* expgrad, double* coefgrad, const double* dblock, const PrimitivePair* fits,
               const PrimitivePair* pairs, int32_t npairs, const AtomicBasisBlock* basK, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB);

}  // namespace qv
