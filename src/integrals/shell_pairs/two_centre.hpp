// Two-centre Coulomb integrals (1|2) between the functions of two one-centre
// records or lists (records p = a, prefactor 2 pi^(5/2)/a^(3/2), centre, L = l,
// 2l + 1 blocks of h3(l)), with the Hermite derivatives of the separation
// X = C1 - C2 (the first function's centre): terms (0,0,0); (1,0,0),
// (0,1,0), (0,0,1); (2,0,0), (1,1,0), (0,2,0), (1,0,1), (0,1,1), (0,0,2),
// the first h3(order) of them (order 0, 1 or 2).
//
// Operator by omega2 (omega^2, bohr^-2) and mode: omega2 <= 0, 1/r;
// omega2 > 0 and mode < 0, erfc(omega r)/r; omega2 > 0 and mode >= 0, the
// damped inverse power of F6int with power mode. No screening.
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// out[r nf2 nf1 + i nf1 + k] = term r of (function k of prim1 | function i of prim2).
void Vaiaj(double* out, const PrimitivePair* prim1, const PrimitivePair* prim2, int mode, Omega2 omega2, int order,
           int nf1, int nf2);
// Contracted block, zeroed then summed: out[c2][c1][r][m2][m1] over the
// shells c1 of l1 (bas1, list1 of nrec1 records) and c2 of l2 (bas2, list2).
void add_VLL(double* out, const PrimitivePair* list1, const PrimitivePair* list2, const AtomicBasisBlock* bas1,
             const AtomicBasisBlock* bas2, int mode, Omega2 omega2, int nrec1, int nrec2, int order, int l1, int l2);

}  // namespace qv
